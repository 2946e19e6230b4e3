/*
 * Checks which log lines get through the channel and level filters, how faulty filter input is
 * handled, and how a fixed-size ring buffer behaves when full. Each filter case builds its own
 * World, so its captured log starts empty and holds just the lines of that case. A test sets the
 * accepted channels or levels, logs, then looks at the captured lines or the resulting bit masks.
 * The ring tests need no log: they push more items than fit while the counters pass their 32-bit
 * limit.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "CoreTestSupport.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/log/KVLogger.h"

using namespace Korvel::Hushling::Utilities;
using Korvel::Engine::LogSeverity;

namespace {

TEST(DebugLogHelper, ChannelListsGiveTheirBitsOrFallBackWithAnErrorLine) {
    struct Case {
        const char* input;
        int bits;
        const char* errorLine;  // nullptr: none
    };
    // Names add their bits, so development with none gives 9. An empty part between commas is
    // skipped, but a part holding just a space is refused, as is a name in the wrong case. Failing
    // input gives 14 and an error line, while a wholly empty string is valid and gives 1.
    const Case cases[] = {
        {"production, staging", 7, nullptr},
        {"", 1, nullptr},
        {"all", 15, nullptr},
        {"development,,none", 9, nullptr},
        {",,", 14, "[DebugLogHelper] ConvertInputToChannel : input[,,] invalid"},
        {"production,foo", 14, "[DebugLogHelper] ConvertInputToChannel : input[production,foo] format not support"},
        {"Production", 14, "format not support"},
        {"production, ,staging", 14, "format not support"},
    };
    for (const auto& c : cases) {
        CoreTest::World world;
        DebugLogHelper::SetAcceptableChannel(c.input);
        EXPECT_EQ(DebugLogHelper::AcceptableChannel(), c.bits) << c.input;
        // The setter echoes its input as given, even when it then falls back.
        EXPECT_TRUE(world.log.Contains(LogSeverity::Info, std::string("[DebugLogHelper] SetAcceptableChannel : Set "
                                                                      "Acceptable Channel to ") +
                                                              c.input));
        // The log search accepts part of a line, so "= 1" would also be found in "= 14"; the
        // comparison of the mask above pins the exact value.
        EXPECT_TRUE(world.log.Contains(LogSeverity::Info,
                                       "[DebugLogHelper] SetAcceptableChannel : Acceptable "
                                       "Channel = " +
                                           std::to_string(c.bits)));
        // Valid input must write no error at all, not merely lack one certain text.
        if (c.errorLine != nullptr)
            EXPECT_TRUE(world.log.Contains(LogSeverity::Error, c.errorLine)) << c.input;
        else
            EXPECT_EQ(world.log.Count(LogSeverity::Error), 0u) << c.input;
    }
}

TEST(DebugLogHelper, LinesPassOnlyWhenChannelAndLevelBitsMeet) {
    struct Case {
        const char* channels;                 // accepted channel names
        std::vector<const LogLevel*> levels;  // accepted levels; empty: all
        const LogLevel* level;
        const LogChannel* channel;
        bool passes;
    };
    // One shared bit is enough on each side: Staging passes when all channels are accepted, and
    // StagingAndDevelopment passes when only development is. Both sides must meet, so a warning is
    // dropped when only errors are accepted, though its channel fits. With an empty channel list,
    // a line on None passes and one on All does not.
    const Case cases[] = {
        {"production, staging", {}, &LogLevel::Info, &LogChannel::All, true},
        {"production, staging", {}, &LogLevel::Info, &LogChannel::Development, false},
        {"", {}, &LogLevel::Info, &LogChannel::All, false},
        {"", {}, &LogLevel::Info, &LogChannel::None, true},
        {"all", {&LogLevel::Error}, &LogLevel::Warning, &LogChannel::All, false},
        {"all", {&LogLevel::Error, &LogLevel::Warning}, &LogLevel::Warning, &LogChannel::Staging, true},
        {"development", {&LogLevel::Verbose}, &LogLevel::Verbose, &LogChannel::StagingAndDevelopment, true},
    };
    for (const auto& c : cases) {
        CoreTest::World world;
        DebugLogHelper::SetAcceptableChannel(c.channels);
        // An empty list is not passed on, because the setter would treat it as invalid and write
        // an error line.
        if (!c.levels.empty())
            DebugLogHelper::SetAcceptableLevel(c.levels);
        // The setters write lines of their own; clearing leaves just what the Log call adds.
        world.log.Clear();
        DebugLogHelper::Log("the message", *c.level, *c.channel);
        EXPECT_EQ(world.log.Contains("the message"), c.passes)
            << c.channels << " " << c.level->Value() << " on " << c.channel->Value();
    }
}

TEST(DebugLogHelper, SeveritiesMapByLevelAndAllIsNotALevelToLogAt) {
    CoreTest::World world;
    DebugLogHelper::Log("plain");
    DebugLogHelper::Log("verbose", LogLevel::Verbose);
    DebugLogHelper::LogWarning("careful");
    DebugLogHelper::LogError("broken", LogChannel::Production);
    // All is a mask for filtering, so logging at it writes an error line instead of the message.
    DebugLogHelper::Log("never written", LogLevel::All, LogChannel::All);
    std::vector<std::string> expected = {
        "info: plain",
        "info: verbose",
        "warning: careful",
        "error: broken",
        "error: [DebugLogHelper] Log : Level[LogLevel.all] not support to log",
    };
    // Comparing the whole list also proves the order and that no further line was written. Verbose
    // has no severity of its own and comes out as info.
    EXPECT_EQ(world.Lines(), expected);
}

TEST(DebugLogHelper, LevelsCombineAndEmptyFallsBack) {
    CoreTest::World world;
    const LogLevel* two[] = {&LogLevel::Error, &LogLevel::Info};
    DebugLogHelper::SetAcceptableLevel(two);
    // The two level bits are combined into one mask; the log line names both, each followed by a
    // space.
    EXPECT_EQ(DebugLogHelper::AcceptableLevel(), 20);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Info, "Set Acceptable Level to error info "));
    EXPECT_TRUE(world.log.Contains(LogSeverity::Info, "[DebugLogHelper] SetAcceptableLevel : Acceptable Level = 20"));
    // An empty list does not silence the log: it falls back to 30 and reports the input as
    // invalid.
    DebugLogHelper::SetAcceptableLevel({});
    EXPECT_EQ(DebugLogHelper::AcceptableLevel(), 30);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "[DebugLogHelper] ConvertInputToLevel : input[] invalid"));
}

TEST(DebugLogHelper, SelfTestLetsExactlyTheTwoErrorsOnAcceptedChannelsThrough) {
    CoreTest::World world;
    DebugLogHelper::Test();
    std::vector<std::string> testLines;
    for (auto& line : world.Lines()) {
        // Keeps the lines that the self test logs and drops those the helper writes about its own
        // settings, which carry its name.
        if (line.find("Log ") != std::string::npos && line.find("DebugLogHelper") == std::string::npos)
            testLines.push_back(line);
    }
    EXPECT_EQ(testLines, (std::vector<std::string>{"error: Log Error on Staging", "error: Log Error on Production"}));
}

TEST(DebugLogHelper, ClassLoggerUsesItsChannelAndTheUsualFormat) {
    CoreTest::World world;
    static constexpr ClassLogger kLog{"Backend", LogChannel::StagingAndDevelopment};
    // The logger's channel covers staging and development, so accepting production alone drops the
    // line. Accepting staging is then enough, though development stays closed.
    DebugLogHelper::SetAcceptableChannel("production");
    kLog.DebugLogError(kLog.Format("Send", "dropped"));
    DebugLogHelper::SetAcceptableChannel("staging");
    kLog.DebugLogError(kLog.Format("Send", "no token"));
    EXPECT_FALSE(world.log.Contains("dropped"));
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "[Backend] Send : no token"));
}

TEST(KVLogger, WithoutAnInstanceNothingHappensAndTheRingDropsTheOldest) {
    CoreTest::World world;
    // With no instance created, the call returns without writing or failing.
    Korvel::Utilities::Log::KVLogger::Log("nothing", Korvel::Utilities::Log::LogLevel::Error);
    EXPECT_TRUE(world.log.Entries().empty());

    Korvel::Utilities::Log::OverwritableCircularArray<int> ring(3);
    ring.ResetCounters(0xFFFFFFFEu);  // the counters wrap during the test
    for (int i = 1; i <= 5; ++i)
        ring.Enqueue(i);
    // Five items into three places push out 1 and 2, and Dequeue then takes the oldest one left.
    EXPECT_EQ(ring.ToVector(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ring.Dequeue(), 3);
    EXPECT_EQ(ring.Count(), 2u);
}

// The ring against a plain queue while its counters pass the 32-bit wrap, for capacities that do and do not
// divide 2^32.
TEST(KVLogger, TheRingKeepsTheLatestItemsInOrderAcrossTheCounterWrap) {
    for (uint32_t capacity : {1u, 3u, 4u, 5u, 6u, 7u, 10u}) {
        // The starts place the wrap at different points of the run. For capacity 3 the first one
        // lies 7 steps before zero, after the ring has filled, and the last lies a single step
        // before it.
        for (uint32_t start : {0xFFFFFFFFu - 2 * capacity, 0xFFFFFFFFu - 1, 0xFFFFFFFFu}) {
            Korvel::Utilities::Log::OverwritableCircularArray<int> ring(capacity);
            ring.ResetCounters(start);
            std::deque<int> model;
            // Enough items to fill the ring several times over and carry on well past the wrap: 21
            // for capacity 3.
            for (int i = 0; i < 4 * static_cast<int>(capacity) + 9; ++i) {
                ring.Enqueue(i);
                model.push_back(i);
                // The model drops its oldest item by hand, as the ring does when it overwrites.
                if (model.size() > capacity)
                    model.pop_front();
                // Taking one item out after every third mixes removal with overwriting. With
                // capacity 3, items 0 to 2 fill the ring and 0 is taken; 3 refills it, 4 pushes
                // out 1, 5 pushes out 2, and 3 is taken. The model is never empty here, since an
                // item was just added.
                if (i % 3 == 2) {
                    ASSERT_EQ(ring.Dequeue(), model.front()) << "capacity " << capacity << ", item " << i;
                    model.pop_front();
                }
                // Compared after each step, so a failure names the first item at which the two
                // differ. With capacity 1 this also covers a ring just emptied.
                ASSERT_EQ(ring.ToVector(), std::vector<int>(model.begin(), model.end()))
                    << "capacity " << capacity << ", start " << start << ", item " << i;
            }
        }
    }
}

}  // namespace
