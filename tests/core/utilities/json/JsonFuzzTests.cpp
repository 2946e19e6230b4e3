/*
 * Feeds broken and extreme JSON text to JsonHelper and checks that a refusal shows up as a false
 * result with one error line, not as a crash. Both tests pass their texts to Feed, which reads
 * each one twice: into a concrete ClueAction and through the reader that picks between two action
 * types. One test walks a fixed list, the other damages a valid document at random. A test keeps
 * one World for its whole run, so Feed has to clear the shared log before it counts.
 */
#include <gtest/gtest.h>

#include <random>

#include "CoreTestSupport.h"
#include "JsonTestRecords.h"
#include "game/core/utilities/JsonHelper.h"

using namespace JsonTest;
using Korvel::Engine::LogSeverity;
using Korvel::Hushling::Utilities::JsonHelper;

namespace {

// Every document either reads or is refused with exactly one error line; nothing crashes (run under the
// sanitizers too).
void Feed(CoreTest::World& world, const std::string& text) {
    // Without this, errors from earlier texts would be counted against this one.
    world.log.Clear();
    ClueAction clue;
    bool read = JsonHelper::TryDeserialize(text, clue);
    EXPECT_EQ(world.log.Count(LogSeverity::Error), read ? 0u : 1u) << text;
    std::unique_ptr<BaseAction> any;
    world.log.Clear();
    read = JsonHelper::TryDeserialize<BaseAction, ClueAction, AssignTeam>(text, any);
    EXPECT_EQ(world.log.Count(LogSeverity::Error), read ? 0u : 1u) << text;
    EXPECT_EQ(any != nullptr, read);
    if (read) {
        std::string again;
        world.log.Clear();
        // Neither the result nor the log is checked here, so the call is made only to run the
        // writer on whatever the first read left in the record.
        JsonHelper::TrySerialize(clue, again);  // whatever was read can be written (or is refused cleanly)
    }
}

TEST(TypedJsonFuzz, HostileDocumentsAreRefusedWithoutCrashing) {
    CoreTest::World world;
    const std::string head = R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame")";
    // The two Mode values lie just outside 64 bits: one below the smallest int64_t, and 2 to the
    // power of 64, one above the largest uint64_t.
    const std::vector<std::string> hostile = {
        std::string(200000, '['),
        std::string(100000, '{'),
        head + R"(,"MarkerDataList":)" + std::string(63, '[') + std::string(63, ']') + "}",
        head + R"(,"OwnerId":")" + std::string(1 << 20, 'a') + "\"}",
        head + R"(,"Mode":-9223372036854775809})",
        head + R"(,"Mode":18446744073709551616})",
        head + R"(,"Timestamp":-1e308})",
        head + R"(,"Timestamp":NaN})",
        head + R"(,"Type":99999999999})",
        head + R"(,"MarkerDataList":{"$type":5,"$values":[]}})",
        head + R"(,"MarkerDataList":{"$values":{"a":1}}})",
        head + R"(,"MarkerDataList":[null,null]})",
        head + R"(,"ID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
        head + R"(,"Time":"9999-12-31T23:59:59.9999999-14:00"})",
        head + R"(,"Time":"0000-01-01T00:00:00+14:00"})",
        head + R"(,"OwnerId":"\ud800"})",
        "\"\\u0000\"",
        "null",
        "{\"$type\":\"" + std::string(10000, 'x') + "\"}",
    };
    for (const auto& text : hostile)
        Feed(world, text);
}

TEST(TypedJsonFuzz, RandomMutationsOfAValidDocumentNeverCrash) {
    CoreTest::World world;
    std::string valid;
    ASSERT_TRUE(JsonHelper::TrySerialize(SampleClue(), valid));
    const std::string alphabet = "{}[]\",:0123456789.eE+-tfnul\\ $abcxyz";
    // The fixed seed makes mt19937 give the same sequence in each run, so a failing round can be
    // repeated.
    std::mt19937 random(20240501u);
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        int edits = 1 + static_cast<int>(random() % 4);
        // An erase or a cut at position 0 can empty the text, and the next edit would then take a
        // remainder by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = random() % text.size();
            switch (random() % 5) {
                case 0:
                    text[at] = alphabet[random() % alphabet.size()];
                    break;
                case 1:
                    text.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                case 2:
                    text.erase(at, 1 + random() % 8);
                    break;
                case 3:
                    text.resize(at);
                    break;  // truncated
                default: {
                    // Copies a piece of 1 to 40 characters, clipped at the end of the text, to a
                    // random place, which yields repeated keys and unbalanced brackets.
                    size_t length = std::min<size_t>(1 + random() % 40, text.size() - at);
                    text.insert(random() % text.size(), text.substr(at, length));
                }
            }
        }
        Feed(world, text);
    }
}

}  // namespace
