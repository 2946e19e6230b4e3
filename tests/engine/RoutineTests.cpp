/*
 * Checks how coroutines, tasks, posted calls and clocks move forward with the frames of a runtime.
 * A routine runs on a host component and stops with it, while a pending task lasts until it ends
 * or the runtime goes. The tests start some work, step a counted number of frames and look at
 * logs, counters or flags that the bodies write through references. Those variables must therefore
 * outlive the work that writes to them.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/engine/Task.h"

#include <atomic>
#include <thread>

using namespace Korvel::Engine;

namespace {

// Members are built in the order written. The host comes last because GameObject::Create needs the
// runtime that the scope has made current.
struct World {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    Component* host = GameObject::Create("host")->AddComponent<EngineTest::Recorder>();
    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
};

// The name is taken by value, so the coroutine's frame keeps a copy across the waits. The log is a
// reference and must outlive the routine.
Routine Journal(std::vector<std::string>& log, std::string name) {
    log.push_back(name + ":begin");
    co_await NextFrame{};
    log.push_back(name + ":next");
    co_await WaitForEndOfFrame{};
    log.push_back(name + ":end-of-frame");
}

// Counts once while it is being started and once in each later frame, so a fresh counter stands at
// 1 before any frame has run.
Routine Counter(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

Routine WaitsSeconds(bool& done, float s) {
    co_await WaitForSeconds{s};
    done = true;
}

Routine WaitsRealtime(bool& done, float s) {
    co_await WaitForSecondsRealtime{s};
    done = true;
}

Routine WaitsUntil(bool& done, std::function<bool()> p) {
    co_await WaitUntil{std::move(p)};
    done = true;
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child:begin");
    co_await NextFrame{};
    log.push_back("child:end");
}

Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent:begin");
    co_await Child(log);
    log.push_back("parent:after-child");
}

struct Guarded {
    bool* cleaned;
    ~Guarded() { *cleaned = true; }
};

// Never ends by itself, so the flag can turn true only when the suspended frame is destroyed.
Routine WithGuard(bool& cleaned) {
    Guarded g{&cleaned};
    for (;;)
        co_await NextFrame{};
}

Routine Throws() {
    // The error comes after a wait, so it arises inside a frame, where the code that started the
    // routine cannot catch it.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

}  // namespace

TEST(Routines, RunSynchronouslyToTheFirstWaitAndSeparateNextFrameFromEndOfFrame) {
    World w;
    std::vector<std::string> log;
    RoutineHandle h = w.host->StartCoroutine(Journal(log, "r"));
    EXPECT_TRUE(h);
    EXPECT_EQ(log, (std::vector<std::string>{"r:begin"}));
    w.Frame();
    // The end-of-frame wait begins when the first wait resumes and is met later in the same frame,
    // so one frame finishes both.
    EXPECT_EQ(log, (std::vector<std::string>{"r:begin", "r:next", "r:end-of-frame"}));
    EXPECT_FALSE(w.runtime.Routines().IsRunning(h));
}

TEST(Routines, WaitsOnScaledAndRealTime) {
    World w;
    bool scaled = false, real = false;
    w.host->StartCoroutine(WaitsSeconds(scaled, 0.5f));
    w.host->StartCoroutine(WaitsRealtime(real, 0.5f));
    Time::SetTimeScale(0);
    // 40 frames of 1/60 s are about 0.67 s, past both waits of 0.5 s, but at scale 0 only the
    // real-time one moves. The second loop gives the scaled wait its own 0.67 s.
    for (int i = 0; i < 40; ++i)
        w.Frame();
    EXPECT_FALSE(scaled) << "scaled time stands still at time scale 0";
    EXPECT_TRUE(real);
    Time::SetTimeScale(1);
    for (int i = 0; i < 40; ++i)
        w.Frame();
    EXPECT_TRUE(scaled);
}

TEST(Routines, ZeroSecondWaitStillWaitsAFrame) {
    World w;
    bool done = false;
    w.host->StartCoroutine(WaitsSeconds(done, 0));
    EXPECT_FALSE(done);
    w.Frame();
    EXPECT_TRUE(done);
}

TEST(Routines, ConditionThatAlreadyHoldsCompletesInsideTheCall) {
    World w;
    bool done = false;
    RoutineHandle h = w.host->StartCoroutine(WaitsUntil(done, [] { return true; }));
    EXPECT_TRUE(done);
    EXPECT_FALSE(h) << "a routine that ended before waiting has no handle";

    bool later = false;
    int polls = 0;
    // The first poll happens inside StartCoroutine and one more in each frame: polls is 1 at the
    // start, 2 after one frame and 3 after the second, which ends the wait.
    w.host->StartCoroutine(WaitsUntil(later, [&] { return ++polls >= 3; }));
    w.Frame();
    EXPECT_FALSE(later);
    w.Frame();
    EXPECT_TRUE(later);
}

TEST(Routines, StopByHandleStopAllAndRestartLeaveTheRightCopies) {
    World w;
    int a = 0, b = 0;
    RoutineHandle ha = w.host->StartCoroutine(Counter(a));
    w.host->StartCoroutine(Counter(b));
    w.Frame();
    w.host->StopCoroutine(ha);
    w.host->StopCoroutine(ha);  // stale handles are ignored
    w.Frame();
    // Both counters were at 1 after starting and at 2 after the first frame; only b went on.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    w.host->StopAllCoroutines();
    w.Frame();
    EXPECT_EQ(b, 3);

    // Restart: stop the stored handle, start anew, store the new one; twice leaves one running copy.
    int c = 0;
    // An empty handle may be stopped, so the first pass of the loop needs no special case.
    RoutineHandle stored{};
    for (int i = 0; i < 2; ++i) {
        w.host->StopCoroutine(stored);
        stored = w.host->StartCoroutine(Counter(c));
    }
    EXPECT_EQ(w.runtime.Routines().RunningCount(), 1u);
    // Starting the copies has already raised the count. From zero, one frame gives 1 for one
    // running copy and would give 2 for two.
    c = 0;
    w.Frame();
    EXPECT_EQ(c, 1);
}

TEST(Routines, DieWithTheirHostsDestructionOrDeactivationAndRunTheirGuards) {
    World w;
    bool cleanedByDestroy = false, cleanedByDeactivate = false;
    w.host->StartCoroutine(WithGuard(cleanedByDestroy));
    auto* other = GameObject::Create("other")->AddComponent<EngineTest::Recorder>();
    other->StartCoroutine(WithGuard(cleanedByDeactivate));

    other->gameObject()->SetActive(false);
    // Deactivation destroys the coroutine's frame inside the call, so the guard has already run
    // without a frame being stepped.
    EXPECT_TRUE(cleanedByDeactivate);
    LogCapture log(w.runtime.Logs());
    // An inactive host refuses the routine with a false handle and an error in the log, not with
    // an exception.
    EXPECT_FALSE(other->StartCoroutine(WithGuard(cleanedByDeactivate)));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "inactive"));

    Object::Destroy(w.host->gameObject());
    w.Frame();
    EXPECT_TRUE(cleanedByDestroy);
    EXPECT_EQ(w.runtime.Routines().RunningCount(), 0u);
}

TEST(Routines, NestedRoutineResumesItsParentWhenItEnds) {
    World w;
    std::vector<std::string> log;
    w.host->StartCoroutine(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent:begin", "child:begin"}));
    w.Frame();
    // The parent goes on in the same frame in which its child ends, so nesting costs no extra
    // frame.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:begin", "child:begin", "child:end", "parent:after-child"}));
}

TEST(Routines, AnErrorEndsTheRoutineAndIsLogged) {
    World w;
    LogCapture log(w.runtime.Logs());
    w.host->StartCoroutine(Throws());
    w.Frame();
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "routine failed"));
    EXPECT_EQ(w.runtime.Routines().RunningCount(), 0u);
}

TEST(Routines, InvokeCallsLaterUnlessCancelled) {
    World w;
    int calls = 0;
    w.host->Invoke([&] { ++calls; }, 0.1f);
    w.host->Invoke([&] { calls += 100; }, 0.1f);
    // Drops both pending calls but not the one made after it. Ten frames are about 0.17 s, past
    // the 0.1 s delay, so a call that escaped would show as 2, 101 or 102.
    w.host->CancelInvoke();
    w.host->Invoke([&] { ++calls; }, 0.1f);
    for (int i = 0; i < 10; ++i)
        w.Frame();
    EXPECT_EQ(calls, 1);
}

namespace {
// The body starts at the call, not when the task is awaited, and each Yield costs one frame:
// AfterFrames(2, 7) is complete after two frames.
Task<int> AfterFrames(int frames, int value) {
    for (int i = 0; i < frames; ++i)
        co_await Yield();
    co_return value;
}
Task<int> Sum() {
    int a = co_await AfterFrames(1, 2);
    int b = co_await AfterFrames(2, 3);
    co_return a + b;
}
Task<> FailsLater() {
    co_await Yield();
    throw std::runtime_error("nobody listened");
}
Task<> Forever(bool& cleaned) {
    Guarded g{&cleaned};
    for (;;)
        co_await Yield();
}
}  // namespace

TEST(Tasks, ResumeOnTheMainThreadOneFrameAfterTheyYield) {
    World w;
    Task<int> t = AfterFrames(2, 7);
    EXPECT_FALSE(t.IsCompleted());
    w.Frame();
    EXPECT_FALSE(t.IsCompleted());
    w.Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 7);

    Task<int> sum = Sum();
    // The awaits follow one another, so their 1 + 2 = 3 frames add up. The bound leaves one to
    // spare and keeps a task that never ends from hanging the test.
    for (int i = 0; i < 4 && !sum.IsCompleted(); ++i)
        w.Frame();
    ASSERT_TRUE(sum.IsCompleted());
    EXPECT_EQ(sum.Result(), 5);
}

TEST(Tasks, AnUnobservedErrorIsLoggedNotFatal) {
    World w;
    LogCapture log(w.runtime.Logs());
    // The returned task is dropped, so no caller is left to receive the error; the body must still
    // live on to be resumed.
    FailsLater();
    w.Frame();
    w.Frame();
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "nobody listened"));
}

TEST(Tasks, CompletionSourceAndDelays) {
    World w;
    TaskCompletionSource<std::string> source;
    std::string got;
    // Coroutine lambdas must outlive their frames: keep them in variables.
    auto waiterBody = [&]() -> Task<> { got = co_await source.GetTask(); };
    auto waiter = waiterBody();
    source.TrySetResult(std::string("ok"));
    // A result can be set once. The second try reports false and leaves the first value, as the
    // check after the frame shows.
    EXPECT_FALSE(source.TrySetResult(std::string("twice")));
    EXPECT_TRUE(got.empty()) << "the continuation runs from the frame, not inside TrySetResult";
    w.Frame();
    EXPECT_EQ(got, "ok");

    bool delayed = false;
    auto delayBody = [&]() -> Task<> {
        co_await Delay(0.5f);
        delayed = true;
    };
    auto d = delayBody();
    // 20 frames are about 0.33 s, short of the 0.5 s delay; with the 20 below it is about 0.67 s.
    for (int i = 0; i < 20; ++i)
        w.Frame();
    EXPECT_FALSE(delayed);
    for (int i = 0; i < 20; ++i)
        w.Frame();
    EXPECT_TRUE(delayed);
}

TEST(Tasks, PendingTasksAreCleanedUpWithTheRuntime) {
    // Declared outside the block, because the guard in the suspended task writes to it while the
    // World is being torn down.
    bool cleaned = false;
    {
        World w;
        Forever(cleaned);
        w.Frame();
    }
    EXPECT_TRUE(cleaned);
}

TEST(Tasks, AwaitingTaskKeepsItsComponentMemoryAndSeesTheDestroy) {
    World w;
    bool sawDestroyed = false;
    auto* host = GameObject::Create("tasker")->AddComponent<EngineTest::Recorder>();
    // The lambda captures nothing and takes its inputs as parameters, which the coroutine's frame
    // holds across the waits.
    auto run = [](EngineTest::Recorder* self, bool& saw) -> Task<> {
        // The first frame's destroy phase would otherwise free the component, and the read after
        // the second Yield would touch freed memory.
        auto keep = self->KeepAlive();
        co_await Yield();
        co_await Yield();
        saw = self->IsDestroyed();
    };
    run(host, sawDestroyed);
    Object::Destroy(host->gameObject());
    w.Frame();
    w.Frame();
    EXPECT_TRUE(sawDestroyed);
}

TEST(Runtimes, SeveralLiveInOneProcessEachWithItsOwnCurrentState) {
    auto clock = std::make_shared<ManualClock>();
    Runtime a(clock, RuntimeOptions{.echoLog = false});
    Runtime b(clock, RuntimeOptions{.echoLog = false});
    struct Registry {
        int value = 0;
    };
    {
        Runtime::Scope s(a);
        a.Extension<Registry>().value = 1;
        GameObject::Create("only-in-a");
    }
    {
        Runtime::Scope s(b);
        // Each runtime has its own Registry, so b sees the initial 0 and not the 1 stored in a.
        EXPECT_EQ(b.Extension<Registry>().value, 0);
        EXPECT_EQ(b.FindGameObject("only-in-a"), nullptr);
    }
    EXPECT_NE(a.FindGameObject("only-in-a"), nullptr);
    int framesSeenInA = 0;
    // No scope is open here or during the steps below. Step itself makes its runtime current for
    // the callbacks, and afterwards there is none again.
    a.AddPhaseCallback(FramePhase::Network, [&] {
        EXPECT_EQ(Runtime::Current(), &a);
        ++framesSeenInA;
    });
    for (int i = 0; i < 3; ++i) {
        // Both runtimes read one clock, and stepping a does not use up the time for b: three
        // advances of 0.1 s bring each of them to 0.3 s.
        clock->Advance(0.1);
        a.Step();
        b.Step();
    }
    EXPECT_EQ(framesSeenInA, 3);
    EXPECT_NEAR(a.Clock().time, 0.3, 1e-9);
    EXPECT_NEAR(b.Clock().time, 0.3, 1e-9);
    EXPECT_EQ(Runtime::Current(), nullptr);
}

TEST(Runtimes, PostedCallsFromOtherThreadsRunOnTheFrame) {
    World w;
    std::atomic<int> calls = 0;
    std::thread t([&] { w.runtime.Post([&] { ++calls; }); });
    // The thread has ended before the count is read, so the 0 shows that the call was queued and
    // not run on that thread.
    t.join();
    EXPECT_EQ(calls, 0);
    w.Frame();
    EXPECT_EQ(calls, 1);
}

TEST(Clock, ScaledUnscaledFixedAndFrameCount) {
    World w;
    Time::SetTimeScale(0.5f);
    // Ten frames of 0.1 s make 1.0 s unscaled; at scale 0.5 that is 0.5 s of game time and a delta
    // of 0.05 s.
    w.runtime.StepFor(10, 0.1);
    EXPECT_EQ(Time::FrameCount(), 10);
    EXPECT_NEAR(Time::time(), 0.5, 1e-5);
    EXPECT_NEAR(Time::UnscaledTime(), 1.0, 1e-5);
    EXPECT_NEAR(Time::DeltaTime(), 0.05, 1e-6);
    EXPECT_NEAR(Time::FixedTime(), 0.5, 1e-5) << "fixed steps follow scaled time";
    w.runtime.StepFor(1, 10.0);
    // The expected value is a cap of 1/3 s times the scale of 0.5, about 0.167 s; without the cap
    // the delta would be 5 s.
    EXPECT_NEAR(Time::DeltaTime(), 0.5 / 3.0, 1e-5) << "a long frame is clamped to the maximum delta";
}
