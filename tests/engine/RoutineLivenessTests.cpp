/*
 * Checks that a coroutine or delayed call never goes on once its host component is destroyed or
 * inactive, over combinations of wait, kill, way of starting and moment. Check builds a fresh
 * runtime for a case, lets a looping routine run while its host lives, kills the host and steps
 * more frames. The routine, its conditions and a guard in its frame all report to one Probe, which
 * outlives the runtime. It shows late resumes, late condition calls and coroutine frames that were
 * not freed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "platform/engine/Ref.h"

using namespace Korvel::Engine;

namespace {

enum class Wait { Seconds, Realtime, Until, While, NextFrame, EndOfFrame, Nested, Invoke };
enum class Kill { DestroyComponent, DestroyObject, DestroyParent, DelayedDestroy, Deactivate, DeactivateParent };
enum class StartOn { Host, SharedHelper, NestedInAnother };
enum class When { BetweenFrames, InUpdate };

const char* Name(Wait w) {
    // The enum value is the index, so the strings must stand in the order of the enumerators. A
    // new enumerator without a string would read past the end.
    const char* names[] = {"Seconds", "Realtime", "Until", "While", "NextFrame", "EndOfFrame", "Nested", "Invoke"};
    return names[static_cast<int>(w)];
}
const char* Name(Kill k) {
    const char* names[] = {"DestroyComponent", "DestroyObject",    "DestroyParent",
                           "DelayedDestroy",   "Deactivate",       "DeactivateParent"};
    return names[static_cast<int>(k)];
}
const char* Name(StartOn s) {
    const char* names[] = {"Host", "SharedHelper", "NestedInAnother"};
    return names[static_cast<int>(s)];
}
const char* Name(When w) {
    return w == When::BetweenFrames ? "BetweenFrames" : "InUpdate";
}

// What the routine sees each time it runs. Whether its host lives is read through ids only; the host's object is
// looked at only while that id answers.
struct Probe {
    Ref<Component> host;
    int resumes = 0;
    int onDeadHost = 0;  // resumes and condition calls while the host was destroyed or inactive
    bool guardRan = false;

    // activeInHierarchy also covers a host switched off through its parent, which the object's own
    // flag would miss.
    bool HostLives() const { return host && host->gameObject()->activeInHierarchy(); }
    void Resumed() {
        ++resumes;
        if (!HostLives())
            ++onDeadHost;
    }
    // The answer flips with each call, so a condition first waits and then passes. With
    // answerOnEven true the calls give false, true, false, true, as WaitUntil needs; with false
    // they give true, false, true, false, for WaitWhile.
    bool Asked(int& calls, bool answerOnEven) {
        if (!HostLives())
            ++onDeadHost;
        return ((++calls % 2) == 0) == answerOnEven;
    }
};

// A local of the coroutine, so its destructor also runs when a suspended routine is destroyed from
// outside. That is how a test can tell a freed frame from one merely left waiting.
struct Guard {
    Probe* probe;
    ~Guard() { probe->guardRan = true; }
};

// Counts its own resume, so that a nested wait is watched at the inner level as well as in Loop.
Routine Inner(Probe& p) {
    co_await NextFrame{};
    p.Resumed();
}

// Waits in a loop so that it would go on resuming every frame if nothing stopped it.
Routine Loop(Probe& p, Wait wait) {
    Guard guard{&p};
    int calls = 0;
    for (;;) {
        switch (wait) {
            case Wait::Seconds:
                // Even a wait of zero lasts until a later frame; without that this endless loop
                // would never give control back.
                co_await WaitForSeconds{0};
                break;
            case Wait::Realtime:
                co_await WaitForSecondsRealtime{0};
                break;
            case Wait::Until:
                co_await WaitUntil{[&p, &calls] { return p.Asked(calls, true); }};
                break;
            case Wait::While:
                co_await WaitWhile{[&p, &calls] { return p.Asked(calls, false); }};
                break;
            case Wait::NextFrame:
                co_await NextFrame{};
                break;
            case Wait::EndOfFrame:
                co_await WaitForEndOfFrame{};
                break;
            case Wait::Nested:
                co_await Inner(p);
                break;
            // Nothing is awaited here, so the loop would spin forever. Loop must not be started
            // with this value: Check leaves it out for a plain host, and the test skips it for the
            // other ways of starting.
            case Wait::Invoke:
                break;
        }
        p.Resumed();
    }
}

Routine Outer(Probe& p, Wait wait) {
    // Loop never returns by itself, so the line below could be reached only if stopping the inner
    // routine woke the outer one.
    co_await Loop(p, wait);
    p.Resumed();
}

// Runs a kill from inside a frame's Update, before that frame's routines are due.
class Killer : public Component {
public:
    std::function<void()> kill;

protected:
    void Update() override {
        // The function is moved out before it is called, so the kill happens once although Update
        // comes with every frame.
        if (auto k = std::exchange(kill, nullptr))
            k();
    }
};

// Starts routines on a given source component: the shape of a shared routine host used by plain classes.
class SharedHelper : public Component {
public:
    // The routine belongs to the source, not to this helper, so it is the source's death that has
    // to stop it.
    RoutineHandle Play(Routine routine, Component* source) { return source->StartCoroutine(std::move(routine)); }
};

void KillHost(Kill kill, Component* host, GameObject* object, GameObject* parent) {
    switch (kill) {
        case Kill::DestroyComponent:
            Object::Destroy(host);
            break;
        case Kill::DestroyObject:
            Object::Destroy(object);
            break;
        case Kill::DestroyParent:
            Object::Destroy(parent);
            break;
        case Kill::DelayedDestroy:
            // About 8.3 ms, half a frame at 60 frames a second. The object is still alive when
            // this call returns and dies later by the clock.
            Object::Destroy(object, 0.5f / 60);
            break;
        case Kill::Deactivate:
            object->SetActive(false);
            break;
        case Kill::DeactivateParent:
            parent->SetActive(false);
            break;
    }
}

// Its condition, asked by the frame, kills the host and answers "go on" in the same call; the first answer, at
// the await itself, waits.
Routine KilledByItsUntil(Probe& p, std::function<void()> kill) {
    Guard guard{&p};
    int calls = 0;
    co_await WaitUntil{[&calls, &kill] {
        if (++calls == 1)
            return false;
        kill();
        return true;
    }};
    p.Resumed();
}
Routine KilledByItsWhile(Probe& p, std::function<void()> kill) {
    Guard guard{&p};
    int calls = 0;
    // The mirror of the condition above: true means keep waiting, so the answers are reversed.
    co_await WaitWhile{[&calls, &kill] {
        if (++calls == 1)
            return true;
        kill();
        return false;
    }};
    p.Resumed();
}

struct Case {
    Wait wait;
    Kill kill;
    StartOn start;
    When when;
};

void Check(const Case& c) {
    SCOPED_TRACE(std::string(Name(c.wait)) + " / " + Name(c.kill) + " / " + Name(c.start) + " / " + Name(c.when));
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    GameObject* parent = GameObject::Create("parent");
    GameObject* object = GameObject::Create("object", &parent->transform());
    Component* host = object->AddComponent<EngineTest::Recorder>();
    auto* killer = GameObject::Create("killer")->AddComponent<Killer>();
    auto* helper = GameObject::Create("helper")->AddComponent<SharedHelper>();

    Probe probe;
    probe.host.Reset(host);
    if (c.start == StartOn::Host) {
        if (c.wait != Wait::Invoke) {
            // The handle is false for a routine that was refused or has already ended, so this
            // also confirms that the loop is waiting.
            ASSERT_TRUE(host->StartCoroutine(Loop(probe, c.wait)));
        }
    } else if (c.start == StartOn::SharedHelper) {
        ASSERT_TRUE(helper->Play(Loop(probe, c.wait), host));
    } else {
        ASSERT_TRUE(host->StartCoroutine(Outer(probe, c.wait)));
    }
    // One frame is enough for the loop to resume at least once. A condition says wait at the await
    // itself and go on when the frame asks it again.
    runtime.StepFor(1);
    const int resumesWhileAlive = probe.resumes;
    if (c.wait == Wait::Invoke) {
        // Set up only after the live frame, so that its single call is still due when the host is
        // killed. There is no coroutine frame to watch, so guardRan is set by hand.
        host->Invoke([&probe] { probe.Resumed(); }, 0);
        probe.guardRan = true;
    }

    std::function<void()> kill = [&] { KillHost(c.kill, host, object, parent); };
    if (c.when == When::BetweenFrames)
        kill();
    else
        killer->kill = kill;
    // Several frames give a delayed destroy time to come due and a leftover loop repeated chances
    // to resume.
    runtime.StepFor(5);

    // The total number of resumes is not compared, because under a delayed destroy the routine may
    // rightly run on until the host is really dead.
    EXPECT_EQ(probe.onDeadHost, 0) << "resumed or asked its condition on a dead host";
    EXPECT_TRUE(probe.guardRan) << "the routine's frame is gone by the end of the frames";
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
    if (c.wait != Wait::Invoke) {
        EXPECT_GT(resumesWhileAlive, 0) << "it ran while its host lived";
    }
}

}  // namespace

// Seven waits with 6 kills, 3 ways of starting and 2 moments make 252 cases; Invoke adds 6 * 2 =
// 12, for 264 in all.
TEST(RoutineLiveness, NoRoutineResumesOnADestroyedOrDeactivatedHost) {
    for (Wait wait : {Wait::Seconds, Wait::Realtime, Wait::Until, Wait::While, Wait::NextFrame, Wait::EndOfFrame,
                      Wait::Nested, Wait::Invoke})
        for (Kill kill : {Kill::DestroyComponent, Kill::DestroyObject, Kill::DestroyParent, Kill::DelayedDestroy,
                          Kill::Deactivate, Kill::DeactivateParent})
            for (StartOn start : {StartOn::Host, StartOn::SharedHelper, StartOn::NestedInAnother})
                for (When when : {When::BetweenFrames, When::InUpdate}) {
                    if (wait == Wait::Invoke && start != StartOn::Host)
                        continue;  // Invoke is started on its component only
                    Check({wait, kill, start, when});
                }
}

TEST(RoutineLiveness, AConditionThatKillsItsOwnHostDoesNotResumeIt) {
    for (bool untilForm : {true, false})
        for (Kill kill : {Kill::DestroyComponent, Kill::DestroyObject, Kill::DestroyParent, Kill::Deactivate,
                          Kill::DeactivateParent}) {
            SCOPED_TRACE(std::string(untilForm ? "Until" : "While") + " / " + Name(kill));
            Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
            Runtime::Scope scope{runtime};
            GameObject* parent = GameObject::Create("parent");
            GameObject* object = GameObject::Create("object", &parent->transform());
            Component* host = object->AddComponent<EngineTest::Recorder>();
            Probe probe;
            probe.host.Reset(host);
            auto killHost = [=] { KillHost(kill, host, object, parent); };
            ASSERT_TRUE(host->StartCoroutine(untilForm ? KilledByItsUntil(probe, killHost)
                                                       : KilledByItsWhile(probe, killHost)));
            // The condition has just answered that the routine may go on, so asking about the host
            // only before the condition would not be enough. The host's state has to count after
            // it as well.
            runtime.StepFor(3);
            EXPECT_EQ(probe.resumes, 0) << "resumed after its condition killed its host";
            EXPECT_TRUE(probe.guardRan);
            EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
        }
}
