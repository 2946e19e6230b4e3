/*
 * Drives timers, coroutines, polled waits, path and clipboard helpers, local files and a frame
 * rate sampler in a world whose frames the tests run by hand. A test advances the engine clock
 * with world.Frame or world.Frames, giving the frame length in seconds where it matters, so
 * updates and ticks can be counted exactly. The World comes first in each test because the engine
 * calls after it work on the current runtime.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreTestSupport.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/CountdownTimer.h"
#include "game/core/utilities/INetworkClock.h"
#include "game/core/utilities/LocalFileManager.h"
#include "game/core/utilities/PhotonCountdownTimer.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/StringExtension.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/core/utilities/performance/PerformanceStatsCollector.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/storage/Clipboard.h"

using namespace Korvel::Hushling::Utilities;
using Korvel::Engine::GameObject;
using Korvel::Engine::Routine;

namespace {

// A timer with its events counted.
struct WatchedTimer {
    CountdownTimer* timer;
    int timeUps = 0;
    std::vector<float> updates;
    // Both handlers capture this, so the object must stay where it was built for as long as the
    // timer can raise events; a copy would not receive them.
    explicit WatchedTimer(CountdownTimer* t) : timer(t) {
        timer->TimeUp.Subscribe(this, [this] { ++timeUps; });
        timer->TimeUpdated.Subscribe(this, [this](float remaining) { updates.push_back(remaining); });
    }
};

TEST(CountdownTimer, EdgeCases) {
    CoreTest::World world;
    // Moves the clock far enough that now - 10 below is still a positive time, 5 s.
    world.Frames(60, 0.25);  // 15 s on the clock
    const float now = Korvel::Engine::Time::time();

    // Started 10 s ago for 5 s: TimeUp during SetTimer, never an update.
    WatchedTimer late(CountdownTimer::Create<CountdownTimer>(nullptr));
    late.timer->SetTimer(now - 10, 5);
    EXPECT_EQ(late.timeUps, 1);
    EXPECT_FALSE(late.timer->IsTimerRunning());
    EXPECT_EQ(late.timer->gameObject()->name(), "CountdownTimer:5");

    // Running: an update per frame, then TimeUp once.
    WatchedTimer running(CountdownTimer::Create<CountdownTimer>(nullptr));
    running.timer->SetTimer(now, 0.5f);
    // The first frame leaves 0.25 s, which is the single update. The second reaches zero and
    // raises TimeUp instead of an update, and the last two add nothing.
    world.Frames(4, 0.25);
    EXPECT_EQ(running.updates, (std::vector<float>{0.25f}));
    EXPECT_EQ(running.timeUps, 1);

    // Disposed while running: nothing more.
    WatchedTimer disposed(CountdownTimer::Create<CountdownTimer>(nullptr));
    // The four frames above moved the clock on by 1 s, so the start time is read afresh and not
    // taken from now.
    disposed.timer->SetTimer(Korvel::Engine::Time::time(), 10);
    world.Frame(0.25);
    disposed.timer->Dispose();
    world.Frames(60, 0.25);
    // The one update comes from the frame before Dispose. The 15 s that follow run past the 10 s
    // limit without an update or a TimeUp.
    EXPECT_EQ(disposed.updates.size(), 1u);
    EXPECT_EQ(disposed.timeUps, 0);

    // A fresh timer is elapsed when enabled: whoever is subscribed then hears TimeUp.
    auto* fresh = CountdownTimer::Create<CountdownTimer>(nullptr);
    WatchedTimer watched(fresh);
    // Create returns before anyone can subscribe, so the timer is switched off and on to have it
    // enabled with a listener in place.
    fresh->SetEnabled(false);
    fresh->SetEnabled(true);
    EXPECT_EQ(watched.timeUps, 1);
}

struct FixedClock : INetworkClock {
    // Stands still until a test assigns it, so the time left is exact: 998 + 5 - 1000 = 3.
    double now = 1000.0;
    double GetNetworkTime() const override { return now; }
};

TEST(CountdownTimer, NetworkTimerCountsOnTheRegisteredClock) {
    CoreTest::World world;
    FixedClock clock;
    // The timer gets no clock passed to it; it finds this one in the registry under INetworkClock,
    // so it is added before the timer starts.
    Korvel::Utilities::SharedContext::Add<INetworkClock>(&clock);
    WatchedTimer timer(CountdownTimer::Create<PhotonCountdownTimer>(nullptr));
    timer.timer->SetTimer(998, 5);  // 3 s left on the network clock, whatever the engine clock says
    world.Frame();
    ASSERT_EQ(timer.updates.size(), 1u);
    EXPECT_FLOAT_EQ(timer.updates[0], 3.0f);
    // Exactly the end, 998 + 5: zero seconds left already counts as time up.
    clock.now = 1003.0;
    world.Frame();
    EXPECT_EQ(timer.timeUps, 1);
    EXPECT_EQ(timer.timer->gameObject()->name(), "PhotonCountdownTimer:5");
}

// The counter is held by reference across the waits, so it must outlive the routine. It goes up
// once at the start and once for each frame the routine is resumed.
Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await Korvel::Engine::NextFrame{};
    }
}

TEST(CoroutineHelper, RestartWithTheStoredHandleLeavesOneCopyAndDisposeStopsEverything) {
    CoreTest::World world;
    auto* helper = GameObject::Create("helper")->AddComponent<CoroutineHelper>();
    EXPECT_EQ(CoroutineHelper::Get(), helper);
    int ticks = 0;
    Korvel::Engine::RoutineHandle handle;
    // The handle is still empty, so there is nothing to stop and this only starts a routine.
    handle = helper->Restart(handle, Forever(ticks));
    // Restart stops the routine named by the handle it is given, so each result has to be stored;
    // passing an outdated handle would leave the newer copy running.
    handle = helper->Restart(handle, Forever(ticks));
    handle = helper->Restart(handle, Forever(ticks));
    EXPECT_EQ(ticks, 3);  // each ran to its first wait
    ticks = 0;
    world.Frames(5);
    EXPECT_EQ(ticks, 5) << "one running copy";

    // On another host: ends with that host.
    auto* host = GameObject::Create("host")->AddComponent<CoroutineHelper>();  // a second helper is just a host
    int hosted = 0;
    helper->Play(Forever(hosted), host);
    Korvel::Engine::Object::Destroy(host->gameObject());
    // Read after Destroy, so the tick made when Play started the routine is already included.
    const int beforeDestroy = hosted;
    world.Frames(3);
    EXPECT_EQ(hosted, beforeDestroy) << "not even in the frame of the destroy";

    helper->Dispose();
    ticks = 0;
    world.Frames(2);
    EXPECT_EQ(ticks, 0);
    // A disposed helper refuses even a routine that could run.
    EXPECT_FALSE(helper->Play(Forever(ticks)));
    EXPECT_FALSE(helper->Play(Routine{}));
}

TEST(TaskUtility, WaitsCompleteAtOnceWhenTheirConditionAlreadyHolds) {
    CoreTest::World world;
    EXPECT_TRUE(TaskUtility::WaitUntil([] { return true; }).IsCompleted());
    // The first predicate never holds; the second alone ends the wait.
    EXPECT_TRUE(TaskUtility::WaitUntilWithTimeout([] { return false; }, [] { return true; }).IsCompleted());

    bool ready = false;
    auto waiting = TaskUtility::WaitUntil([&] { return ready; });
    world.Frames(3);
    EXPECT_FALSE(waiting.IsCompleted());
    ready = true;
    world.Frames(2);
    EXPECT_TRUE(waiting.IsCompleted());

    // The predicate is first checked inside the call itself. Its exception does not escape there
    // but is kept in the task and thrown by Result().
    auto faulted = TaskUtility::WaitUntil([]() -> bool { throw std::runtime_error("predicate broke"); });
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_THROW(faulted.Result(), std::runtime_error);

    struct Case {
        float seconds;
        int32_t milliseconds;
    };
    // Fractions round down, below zero too: 1.5 ms gives 1 and -0.5 ms gives -1. As a float, 0.009
    // lies slightly under its decimal value and must still give 9. 1e10 s does not fit an int32_t
    // and stops at its largest value.
    for (auto c : {Case{0.0015f, 1}, Case{0.009f, 9}, Case{2.5f, 2500}, Case{-0.0005f, -1}, Case{1e10f, 2147483647}})
        EXPECT_EQ(TaskUtility::GetDelayDuration(c.seconds), c.milliseconds) << c.seconds;
}

TEST(StringExtension, PathCombineAndClipboard) {
    CoreTest::World world;
    // The first argument only decides whether there is a path at all: empty gives an empty result,
    // and the "x" below does not appear in its own.
    EXPECT_EQ(StringExtension::PathCombine("", {"Character", "Hit", "Spark"}), "");
    EXPECT_EQ(StringExtension::PathCombine("Spark", {"Character", "Hit", "Spark"}), "Character/Hit/Spark");
    // A part that starts at the root discards everything before it, so "a/" and "b" are dropped at
    // "/root" and only "c" is joined on.
    EXPECT_EQ(StringExtension::PathCombine("x", {"a/", "", "b", "/root", "c"}), "/root/c");
    StringExtension::CopyToClipboard("room 1234");
    EXPECT_EQ(StringExtension::Clipboard().GetText(), "room 1234");
    // The clipboard belongs to the runtime, so the text copied in world is not seen from this one.
    Korvel::Engine::Runtime other{nullptr, {.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope(other);
    EXPECT_FALSE(StringExtension::Clipboard().HasText());
}

TEST(LocalFileManager, SavesLoadsAndDeletesUnderThePersistentFolder) {
    CoreTest::World world;
    // The random seed and a stack address go into the name to keep runs apart, since the first
    // load below expects no earlier file.
    auto root = std::filesystem::temp_directory_path() /
                ("hushling-core-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<uintptr_t>(&world)));
    Korvel::Hushling::LocalFile::LocalFileManager::UseFolders(root, "data");
    using Korvel::Hushling::LocalFile::LocalFileManager;
    EXPECT_EQ(LocalFileManager::LoadFromPersistentDataPath("progress.json"), std::nullopt);
    EXPECT_TRUE(LocalFileManager::SaveToLocal("{\"stage\":2}", "", "progress.json"));
    EXPECT_EQ(LocalFileManager::LoadFromPersistentDataPath("progress.json"), "{\"stage\":2}");
    // The "nested" folder does not exist yet; saving creates it.
    EXPECT_TRUE(LocalFileManager::SaveToLocal("x", "nested", "file.txt"));
    EXPECT_EQ(LocalFileManager::LoadFromPersistentDataPath("nested/file.txt"), "x");
    // ".." would lead out of the data folder, so the save is refused and an error is logged.
    EXPECT_FALSE(LocalFileManager::SaveToLocal("x", "..", "escape.txt"));
    EXPECT_TRUE(world.log.Count(Korvel::Engine::LogSeverity::Error) > 0);
    EXPECT_TRUE(LocalFileManager::DeleteLocalFile("progress.json"));
    EXPECT_FALSE(LocalFileManager::DeleteLocalFile("progress.json"));
    std::filesystem::remove_all(root);
}

TEST(PerformanceStats, FpsAveragesOverSamplingIntervals) {
    CoreTest::World world;
    using Korvel::Utilities::Performance::FPSCollector;
    auto* fps = FPSCollector::Create();
    EXPECT_EQ(fps->gameObject()->name(), "FPSCollector");
    fps->StartCounter(0.5f);
    world.Frames(60, 0.1);  // 10 frames per second
    // 60 frames of 0.1 s make 6 s, or about 12 intervals of 0.5 s, so the bound of 5 leaves plenty
    // of room.
    EXPECT_GT(fps->SampleCount(), 5);
    EXPECT_NEAR(fps->Average(), 10.0, 0.5);
    EXPECT_LE(fps->Min(), fps->Max());
}

}  // namespace
