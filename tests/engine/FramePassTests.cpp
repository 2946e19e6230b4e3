// The frame passes call each per-frame hook only on components whose type overrides it, choose their callees by
// the flags kept in the runtime's own lists (live, started and enabled), and teardown takes apart what it destroys
// in one sweep: the order of the hooks and the liveness rule are the same as a component-by-component walk gives.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineTestSupport.h"
#include "platform/engine/Template.h"

using namespace Korvel::Engine;
using EngineTest::Recorder;

namespace {

// The destructor body clears the recorders' fallback first; only then are the members destroyed,
// in reverse order: scope, runtime, journal. Recorder hooks that fire while the runtime is torn
// down therefore reach the journal only through the pointer that Add stored in the recorder.
struct World {
    std::vector<std::string> journal;  // first: the runtime's teardown still writes to it
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    World() { Recorder::defaultJournal = &journal; }
    ~World() { Recorder::defaultJournal = nullptr; }

    // Journal and label are set after AddComponent returns, so Awake and OnEnable are noted
    // through the fallback journal under name(), and later hooks under the label. Three objects
    // named "child" can thus be told apart as child0, child1 and child2.
    Recorder* Add(GameObject* go, std::string label) {
        auto* r = go->AddComponent<Recorder>();
        r->journal = &journal;
        r->label = std::move(label);
        return r;
    }
    // Matches by suffix, so callers pass the dot as well: ".Update" picks "a.Update" but not
    // "a.LateUpdate", whose last seven characters are "eUpdate". Without the dot, FixedUpdate and
    // LateUpdate lines would be counted too.
    std::vector<std::string> Hooks(const std::string& hook) const {
        std::vector<std::string> out;
        for (const std::string& line : journal)
            if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0)
                out.push_back(line);
        return out;
    }
};

class NoHooks : public Component {};

// LateUpdate uses the journal without a null check, so a test has to set it before the first frame
// runs.
class OnlyLate : public Component {
public:
    std::vector<std::string>* journal = nullptr;

protected:
    void LateUpdate() override { journal->push_back("late.LateUpdate"); }
};

// Overrides by inheritance, with the override out of reach of the test (private), and through an overload only.
class RecorderChild : public Recorder {};
class PrivateUpdate : public Component {
    void Update() override {}
};
// Update(int) hides the base hook by name without overriding it. The table below still expects
// UpdateHook for this type: the detection may report a hook too many here, which costs a call to
// the base version.
class OverloadedUpdate : public Component {
public:
    void Update(int) {}
};
class PublicFixed : public Component {
public:
    void FixedUpdate() override {}
};

// Destroys a target at once and then throws, inside Update.
class Wrecker : public Component {
public:
    Component* target = nullptr;
    bool throws = false;

protected:
    // The target is destroyed before the throw, so one call leaves the running pass with both a
    // component gone from its list and an exception to handle. Clearing the pointer keeps a later
    // frame from destroying the same component again.
    void Update() override {
        if (target != nullptr) {
            Runtime::Current()->DestroyImmediate(target);
            target = nullptr;
        }
        if (throws)
            throw std::runtime_error("wrecked");
    }
};

// Reads the step its hooks see; its first fixed step changes the fixed step.
class StepReader : public Component {
public:
    std::vector<float> fixed, frame;

protected:
    // The first fixed step records two values, one before and one after the change, which shows
    // whether a new step length is visible at once inside the step that set it.
    void FixedUpdate() override {
        fixed.push_back(Time::DeltaTime());
        if (fixed.size() == 1) {
            Time::SetFixedDeltaTime(0.025f);
            fixed.push_back(Time::DeltaTime());
        }
    }
    void Update() override { frame.push_back(Time::DeltaTime()); }
};

// The loop never ends by itself, so a routine made from it runs until it is stopped or its host is
// destroyed. The counter is held by reference and must outlive every resume.
Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame{};
    }
}

}  // namespace

TEST(FramePasses, TheHooksATypeOverridesAreFoundWhereverTheOverrideIsDeclared) {
    struct Case {
        const char* type;
        uint8_t hooks;
        uint8_t expected;
    };
    const Case cases[] = {
        {"NoHooks", Component::HooksOf<NoHooks>(), 0},
        {"OnlyLate", Component::HooksOf<OnlyLate>(), Component::LateUpdateHook},
        {"Recorder", Component::HooksOf<Recorder>(), Component::AllHooks},
        {"RecorderChild", Component::HooksOf<RecorderChild>(), Component::AllHooks},
        {"PrivateUpdate", Component::HooksOf<PrivateUpdate>(), Component::UpdateHook},
        {"OverloadedUpdate", Component::HooksOf<OverloadedUpdate>(), Component::UpdateHook},
        {"PublicFixed", Component::HooksOf<PublicFixed>(), Component::FixedUpdateHook},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hooks, c.expected) << c.type;
}

TEST(FramePasses, HooksRunInCreationOrderAcrossTypesThatOverrideDifferentOnes) {
    World w;
    w.Add(GameObject::Create("a"), "a");
    GameObject::Create("none")->AddComponent<NoHooks>();
    auto* late = GameObject::Create("late")->AddComponent<OnlyLate>();
    late->journal = &w.journal;
    w.Add(GameObject::Create("b"), "b");
    // A component handed over as a base pointer has an unknown type: every hook is called, which still works.
    auto generic = std::make_shared<Recorder>();
    generic->journal = &w.journal;
    generic->label = "c";
    GameObject::Create("c")->AddComponent(std::static_pointer_cast<Component>(generic));
    // The first frame takes care of Start; clearing the journal after it leaves exactly one
    // frame's hooks to compare.
    w.runtime.StepFor(1, 1.0 / 60);
    w.journal.clear();
    w.runtime.StepFor(1, 1.0 / 60);
    EXPECT_EQ(w.Hooks(".Update"), (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));
    EXPECT_EQ(w.Hooks(".LateUpdate"),
              (std::vector<std::string>{"a.LateUpdate", "late.LateUpdate", "b.LateUpdate", "c.LateUpdate"}));
}

TEST(FramePasses, DisabledDestroyedAndNotYetStartedComponentsAreSkipped) {
    World w;
    Recorder* a = w.Add(GameObject::Create("a"), "a");
    Recorder* b = w.Add(GameObject::Create("b"), "b");
    Recorder* c = w.Add(GameObject::Create("c"), "c");
    w.runtime.StepFor(1, 1.0 / 60);
    b->SetEnabled(false);
    Object::Destroy(c->gameObject());  // dead at once, taken apart at the end of the frame
    w.Add(GameObject::Create("d"), "d");
    w.journal.clear();
    // Here d gets its first Update in the frame that follows its creation, while b is disabled and
    // c is already dead.
    w.runtime.StepFor(1, 1.0 / 60);
    EXPECT_EQ(w.Hooks(".Update"), (std::vector<std::string>{"a.Update", "d.Update"}));
    b->SetEnabled(true);
    w.journal.clear();
    w.runtime.StepFor(1, 1.0 / 60);
    // Once enabled again, b returns to its place by creation order, between a and d, and is not
    // appended at the end. By now a has been updated in all three frames.
    EXPECT_EQ(w.Hooks(".Update"), (std::vector<std::string>{"a.Update", "b.Update", "d.Update"}));
    EXPECT_EQ(a->updates, 3);
}

TEST(FramePasses, AHookThatDestroysAnotherAndThrowsIsLoggedAndThePassGoesOn) {
    World w;
    LogCapture log(w.runtime.Logs());
    // The wrecker is created first so that its Update runs before the victim's turn. Its first
    // frame does nothing, because target and throws are set only afterwards.
    auto* wrecker = GameObject::Create("wrecker")->AddComponent<Wrecker>();
    Recorder* victim = w.Add(GameObject::Create("victim"), "victim");
    Recorder* after = w.Add(GameObject::Create("after"), "after");
    w.runtime.StepFor(1, 1.0 / 60);
    wrecker->target = victim;
    wrecker->throws = true;
    w.journal.clear();
    w.runtime.StepFor(1, 1.0 / 60);
    // The victim loses its turn in the very pass that destroyed it, and the exception does not
    // cost the next component its own: after reaches 2 updates, one for each frame.
    EXPECT_EQ(w.Hooks(".Update"), (std::vector<std::string>{"after.Update"}));
    EXPECT_EQ(after->updates, 2);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Update of 'wrecker' failed: wrecked"));
}

TEST(Teardown, UnloadingASceneTakesApartEveryObjectInOrderAndLeavesNoRoots) {
    World w;
    Scene* stage = w.runtime.Scenes().LoadSceneNow(SceneData{"Stage", {}}, LoadSceneMode::Single);
    GameObject* parent = GameObject::Create("parent");
    w.Add(parent, "parent");
    for (int i = 0; i < 3; ++i)
        w.Add(GameObject::Create("child", &parent->transform()), "child" + std::to_string(i));
    w.Add(GameObject::Create("root"), "root");
    int ticks = 0;
    RoutineHandle routine = parent->GetComponent<Recorder>()->StartCoroutine(Forever(ticks));
    w.runtime.StepFor(1, 1.0 / 60);
    w.journal.clear();
    // A Single load replaces Stage, and the objects created while it was loaded go with it.
    // Children are taken apart before their parent, in creation order, and the separate root comes
    // last.
    w.runtime.Scenes().LoadSceneNow(SceneData{"Empty", {}}, LoadSceneMode::Single);
    EXPECT_EQ(w.Hooks(".OnDestroy"), (std::vector<std::string>{"child0.OnDestroy", "child1.OnDestroy",
                                                                "child2.OnDestroy", "parent.OnDestroy",
                                                                "root.OnDestroy"}));
    EXPECT_FALSE(w.runtime.Routines().IsRunning(routine));
    EXPECT_EQ(w.runtime.Scenes().GetSceneByName("Stage"), nullptr);
    // Only the pointer value returned by the first load is checked; the scene has been unloaded by
    // now, so it must not be dereferenced.
    EXPECT_NE(stage, nullptr);
    w.runtime.StepFor(2, 1.0 / 60);
    EXPECT_EQ(w.runtime.LiveComponentCount(), 0u);
    EXPECT_TRUE(w.runtime.AllGameObjects().empty());
    // The journal was last cleared before the unload, so this covers the load itself and the two
    // frames after it.
    EXPECT_EQ(w.Hooks(".Update"), std::vector<std::string>{});
}

TEST(Teardown, DestroyingAParentWithManyChildrenLeavesNoChildListedAndKeepsSiblingsApart) {
    World w;
    GameObject* keeper = GameObject::Create("keeper");
    GameObject* parent = GameObject::Create("parent", &keeper->transform());
    for (int i = 0; i < 100; ++i)
        GameObject::Create("child", &parent->transform())->AddComponent<NoHooks>();
    GameObject* sibling = GameObject::Create("sibling", &keeper->transform());
    Object::Destroy(parent);
    // Destroy only marks the parent; the frame has to end before it and its 100 children leave the
    // lists.
    w.runtime.StepFor(1, 1.0 / 60);
    // An ASSERT, because the next line reads index 0. The sibling was the second child and has to
    // move up to that place when the parent is removed.
    ASSERT_EQ(keeper->transform().children().size(), 1u);
    EXPECT_EQ(keeper->transform().children()[0], &sibling->transform());
    EXPECT_EQ(w.runtime.AllGameObjects().size(), 2u);
}

TEST(Teardown, StoppingAHostsRoutinesLeavesOtherHostsAndTheOnesItsGuardsStart) {
    World w;
    Recorder* a = w.Add(GameObject::Create("a"), "a");
    Recorder* b = w.Add(GameObject::Create("b"), "b");
    int ticksA = 0;
    int ticksB = 0;
    for (int i = 0; i < 20; ++i)
        a->StartCoroutine(Forever(ticksA));  // enough to make the host's list prune its finished entries
    RoutineHandle onB = b->StartCoroutine(Forever(ticksB));
    // Stopping covers the 20 routines a has started so far, but must not block the host: the one
    // started next has to run. That leaves two running, onB and again.
    a->StopAllCoroutines();
    RoutineHandle again = a->StartCoroutine(Forever(ticksA));
    w.runtime.StepFor(1, 1.0 / 60);
    EXPECT_TRUE(w.runtime.Routines().IsRunning(onB));
    EXPECT_TRUE(w.runtime.Routines().IsRunning(again));
    EXPECT_EQ(w.runtime.Routines().RunningCount(), 2u);
    Object::Destroy(a->gameObject());
    w.runtime.StepFor(1, 1.0 / 60);
    EXPECT_FALSE(w.runtime.Routines().IsRunning(again));
    EXPECT_TRUE(w.runtime.Routines().IsRunning(onB));
}

TEST(FramePasses, HooksReadTheFixedStepInsideFixedStepsAndTheFrameDeltaElsewhere) {
    World w;
    auto* reader = GameObject::Create("reader")->AddComponent<StepReader>();
    w.runtime.StepFor(1, 0.05);  // two fixed steps of 0.02, then the new step of 0.025 owes none
    // This bypasses Time::SetFixedDeltaTime, so the next fixed step has to pick the value up from
    // the clock itself.
    w.runtime.Clock().fixedDeltaTime = 0.04;  // set directly, between frames
    w.runtime.StepFor(1, 0.05);
    // The first frame gives 0.02, then 0.025 after the change, then 0.025 from its second step;
    // the second frame has room for a single step of 0.04. The vectors compare exactly, so
    // DeltaTime has to return the same floats as these literals.
    EXPECT_EQ(reader->fixed, (std::vector<float>{0.02f, 0.025f, 0.025f, 0.04f}));
    EXPECT_EQ(reader->frame, (std::vector<float>{0.05f, 0.05f}));
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f) << "after the frame, outside any step";
}
