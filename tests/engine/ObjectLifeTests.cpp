/*
 * Drives a real runtime frame by frame and compares what it leaves behind, covering object life,
 * events, hierarchy, layers and random values. Recorder components append hook names to the
 * journal held by a World; a test clears it, acts, steps and compares the exact list. Destroying
 * an object kills its handles at once, while its hooks and the freeing of its memory wait for the
 * destroy phase of the next stepped frame. That is why many tests look both before and after
 * StepFor.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using namespace Korvel::Engine;
using EngineTest::Recorder;

namespace {

struct World {
    std::vector<std::string> journal;  // first: the runtime's teardown still writes to it
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    World() { Recorder::defaultJournal = &journal; }
    // This body runs before the members are torn down, so the static pointer never outlives the
    // journal. Recorders made through Add keep writing through their own pointer.
    ~World() { Recorder::defaultJournal = nullptr; }

    Recorder* Add(GameObject* go, std::string label = "") {
        // On an active object, Awake and OnEnable run inside this call, before r->journal is set
        // below. Those first lines reach the journal only through Recorder::defaultJournal.
        auto* r = go->AddComponent<Recorder>();
        r->journal = &journal;
        r->label = std::move(label);
        return r;
    }
};

// Adds a component to another object from inside Update.
class Spawner : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    bool spawned = false;

protected:
    void Update() override {
        if (spawned)
            return;
        // Set before the object is made, so exactly one is created however many frames run.
        spawned = true;
        auto* r = GameObject::Create("late")->AddComponent<Recorder>();
        r->journal = journal;
    }
};

}  // namespace

TEST(Hooks, RunInTheWrittenOrderOverALife) {
    World w;
    GameObject* go = GameObject::Create("a");
    w.journal.clear();
    Recorder* r = w.Add(go);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));

    w.journal.clear();
    w.runtime.StepFor(1, 0.02);  // exactly one fixed step
    // Start waits for the component's first frame, which is why it is here and not in the list
    // above. It comes even before the fixed step.
    EXPECT_EQ(w.journal, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    w.journal.clear();
    r->SetEnabled(false);
    r->SetEnabled(true);
    go->SetActive(false);
    go->SetActive(true);
    // These hooks run inside the calls, with no frame stepped. Switching off the component or its
    // object gives the same pair, and neither Awake nor Start comes again.
    EXPECT_EQ(w.journal, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnEnable"}));

    w.journal.clear();
    w.runtime.SetPaused(true);
    w.runtime.SetPaused(false);
    Object::Destroy(go);
    // Destroy only queues the last two hooks, so a frame is needed to see them. The component is
    // already dead when the frame begins and gets no Update from it.
    w.runtime.StepFor(1, 0.001);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"a.Pause", "a.Resume", "a.OnDisable", "a.OnDestroy"}));
}

TEST(Hooks, InactiveObjectsAwakeWhenFirstActivated) {
    World w;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    parent->SetActive(false);
    // The child's own flag is never touched: an inactive parent is enough to hold back Awake, and
    // frames alone do not release it. Only the activation further down does.
    w.Add(child);
    EXPECT_TRUE(w.journal.empty());
    w.runtime.StepFor(2);
    EXPECT_TRUE(w.journal.empty());
    parent->SetActive(true);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
}

TEST(Hooks, ComponentAddedDuringUpdateStartsNextFrame) {
    World w;
    auto* spawner = GameObject::Create("spawner")->AddComponent<Spawner>();
    spawner->journal = &w.journal;
    w.runtime.StepFor(1, 0.001);
    // Awake and OnEnable ran inside the spawner's Update. LateUpdate is missing although that
    // phase was still to come in this frame: a component made in mid-frame joins no phase before
    // its Start. The 1 ms step is far below the fixed step of 0.02 s, so no FixedUpdate line
    // appears.
    EXPECT_EQ(w.journal, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    w.journal.clear();
    w.runtime.StepFor(1, 0.001);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST(Hooks, UpdatesRunInCreationOrder) {
    World w;
    for (const char* n : {"first", "second", "third"})
        w.Add(GameObject::Create(n));
    // This frame takes up the Start lines, so that the next one holds updates alone.
    w.runtime.StepFor(1, 0.001);
    w.journal.clear();
    w.runtime.StepFor(1, 0.001);
    // A phase runs over all components before the next phase begins, so the last Update still
    // comes before the first LateUpdate.
    EXPECT_EQ(w.journal, (std::vector<std::string>{"first.Update", "second.Update", "third.Update", "first.LateUpdate",
                                                   "second.LateUpdate", "third.LateUpdate"}));
}

TEST(Hooks, QuitReachesEveryAwokenComponent) {
    World w;
    w.Add(GameObject::Create("a"));
    w.journal.clear();
    w.runtime.Quit();
    // Quit calls its hook at once, without a frame, and writes no OnDisable or OnDestroy.
    EXPECT_EQ(w.journal, (std::vector<std::string>{"a.Quit"}));
    EXPECT_FALSE(w.runtime.IsPlaying());
}

TEST(Destroy, RefDiesAtOnceMemoryAtTheEndOfTheFrame) {
    World w;
    GameObject* go = GameObject::Create("doomed");
    Recorder* r = w.Add(go);
    Ref<GameObject> ref(go);
    Ref<Recorder> componentRef(r);
    // Holds the component's memory past the destroy phase. Without it, reading r->updates after
    // the step would touch freed memory.
    auto keep = r->KeepAlive();
    w.journal.clear();

    Object::Destroy(go);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(componentRef);
    EXPECT_TRUE(r->IsDestroyed());
    EXPECT_TRUE(w.journal.empty()) << "hooks wait for the end of the frame";
    Object::Destroy(go);  // twice is harmless

    w.runtime.StepFor(1, 0.001);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"doomed.OnDisable", "doomed.OnDestroy"}));
    EXPECT_EQ(r->updates, 0) << "a destroyed component gets no more frames";
    w.runtime.StepFor(1, 0.001);
    EXPECT_EQ(w.journal.size(), 2u) << "the destroyed hook runs once";
}

TEST(Destroy, ChildrenGoBeforeTheirParentsHooks) {
    World w;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    w.Add(parent);
    w.Add(child);
    w.journal.clear();
    Object::Destroy(parent);
    // The raw pointer is still valid here because memory goes only at the end of the frame, yet a
    // Ref made from it now is dead from the start.
    Ref<GameObject> childRef(child);
    EXPECT_FALSE(childRef) << "destroying a parent kills the handles of its children at once";
    w.runtime.StepFor(1, 0.001);
    // Both hooks of the child finish before the first hook of the parent, so a child can still
    // count on its parent not having been torn down.
    EXPECT_EQ(w.journal,
              (std::vector<std::string>{"child.OnDisable", "child.OnDestroy", "parent.OnDisable", "parent.OnDestroy"}));
}

TEST(Destroy, StaleIdNeverResolvesToTheSlotsNextOwner) {
    World w;
    GameObject* first = GameObject::Create("first");
    ObjectId oldId = first->Id();
    Ref<GameObject> stale(first);
    Object::Destroy(first);
    // Lets the destroy phase free the first object before the second one asks for a slot.
    w.runtime.StepFor(1, 0.001);
    GameObject* second = GameObject::Create("second");
    EXPECT_EQ(second->Id().slot, oldId.slot) << "the test needs the slot reused";
    EXPECT_FALSE(stale);
    // Both objects had the same slot, so an id has to carry more than the slot number for the old
    // one to find nothing here.
    EXPECT_EQ(w.runtime.Objects().Find(oldId), nullptr);
}

TEST(Destroy, DelayedDestroyWaitsForScaledTime) {
    World w;
    GameObject* go = GameObject::Create("later");
    Ref<GameObject> ref(go);
    Object::Destroy(go, 1.0f);
    // 30 frames of 1/60 s make 0.5 s, short of the 1 s delay. The 31 frames below bring the total
    // to 61/60 s, about 1.017 s; the extra frame keeps rounding from deciding the result.
    w.runtime.StepFor(30, 1.0 / 60);
    EXPECT_TRUE(ref);
    w.runtime.StepFor(31, 1.0 / 60);
    EXPECT_FALSE(ref);
}

TEST(Destroy, DestroyedSubscriberIsSkippedDuringAnEmit) {
    World w;
    struct Listener : Component {
        int calls = 0;
        Listener* victim = nullptr;
        void OnPing() {
            ++calls;
            if (victim != nullptr)
                Object::Destroy(victim->gameObject());
        }
    };
    Event<> ping;
    auto* killer = GameObject::Create("killer")->AddComponent<Listener>();
    auto* victim = GameObject::Create("victim")->AddComponent<Listener>();
    killer->victim = victim;
    ping.Subscribe(killer, &Listener::OnPing);
    ping.Subscribe(victim, &Listener::OnPing);
    // The killer is called first and destroys the victim while the list is being walked. The
    // victim's memory is still there, so only its destroyed state can keep the second call from
    // happening.
    ping.Invoke();
    EXPECT_EQ(killer->calls, 1);
    EXPECT_EQ(victim->calls, 0);
}

TEST(Events, ADeadTargetIsNeverCalledWhetherItsMemoryLivesOrNot) {
    struct Listener : Component {
        // Counts through a pointer to the test's own variable, so the number can be read after the
        // listener has been freed.
        int* calls = nullptr;
        void OnPing() { ++*calls; }
    };
    // The three states a dead target can be in: destroyed but its frame not yet ended, torn down
    // with its memory held by a shared pointer, and torn down and freed.
    enum class After { DestroyInTheSameFrame, TeardownWithMemoryKept, TeardownAndFree };
    for (After after : {After::DestroyInTheSameFrame, After::TeardownWithMemoryKept, After::TeardownAndFree}) {
        SCOPED_TRACE(static_cast<int>(after));
        World w;
        int calls = 0;
        Event<> ping;
        auto* listener = GameObject::Create("listener")->AddComponent<Listener>();
        listener->calls = &calls;
        ping.Subscribe(listener, &Listener::OnPing);
        ping.Invoke();
        // The later check for 1 proves nothing unless this first call arrived, so the test stops
        // here if it did not.
        ASSERT_EQ(calls, 1);

        std::shared_ptr<Object> kept;
        if (after == After::TeardownWithMemoryKept)
            kept = listener->KeepAlive();
        Object::Destroy(listener->gameObject());
        if (after != After::DestroyInTheSameFrame)
            w.runtime.StepFor(1);
        ping.Invoke();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(ping.Empty()) << "a dead target's subscription is dropped";
    }
}

TEST(Events, UnsubscribeByIdentityRestoresTheList) {
    World w;
    struct Counter {
        int n = 0;
        void Add(int v) { n += v; }
        void Other(int v) { n -= v; }
    } counter;
    Event<int> changed;
    changed.Subscribe(&counter, &Counter::Add);
    changed.Subscribe(&counter, &Counter::Other);
    // A subscription is identified by object and method together, so Add stays although it belongs
    // to the same object. Had Other stayed too, Invoke(5) would leave n at 5 - 5 = 0.
    changed.Unsubscribe(&counter, &Counter::Other);
    changed.Invoke(5);
    EXPECT_EQ(counter.n, 5);
    changed.Unsubscribe(&counter, &Counter::Add);
    changed.Invoke(5);
    EXPECT_EQ(counter.n, 5);
    EXPECT_TRUE(changed.Empty());

    int viaConnection = 0;
    {
        // The connection unsubscribes in its destructor at the closing brace, so the second
        // Invoke(2) adds nothing and the sum stays at 2 instead of 4.
        auto connection = changed.Connect([&](int v) { viaConnection += v; });
        changed.Invoke(2);
    }
    changed.Invoke(2);
    EXPECT_EQ(viaConnection, 2) << "a connection releases itself";
}

TEST(Events, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    World w;
    LogCapture log(w.runtime.Logs());
    Event<> e;
    int after = 0;
    // The two addresses serve only as the identities of two subscribers. The throwing one is
    // subscribed first, so the counter shows that the walk went on past the error.
    e.Subscribe(&after, [] { throw std::runtime_error("boom"); });
    e.Subscribe(&log, [&] { ++after; });
    e.Invoke();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "boom"));
}

TEST(Hierarchy, FindsComponentsOnObjectsChildrenAndScenes) {
    World w;
    struct Marker : Component {};
    struct Special : Marker {};
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", &root->transform());
    GameObject* b = GameObject::Create("b", &a->transform());
    root->AddComponent<Marker>();
    b->AddComponent<Special>();
    a->SetActive(false);

    // With a inactive, b is inactive in the hierarchy as well, so the plain search sees only the
    // root's Marker. Passing true also counts the Special on b, because it derives from Marker: 1
    // against 2.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_NE(root->GetComponentInChildren<Special>(true), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Special>(), nullptr);
    EXPECT_EQ(w.runtime.FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(w.runtime.FindObjectsOfType<Marker>(true).size(), 2u);
    // The upward search begins at the object itself, so b's own Special answers before the root's
    // Marker, even though b is inactive.
    EXPECT_EQ(b->GetComponentInParent<Marker>(), b->GetComponent<Special>());
    // Find takes a path relative to the root and leaves out the root's own name, while GetPath
    // starts with it.
    EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
    EXPECT_EQ(b->transform().GetPath(), "root/a/b");
}

TEST(Hierarchy, ParentingKeepsTheWorldPoseOnlyWhenAsked) {
    World w;
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition(Vector3(10, 0, 0));
    parent->transform().SetEulerAngles(Vector3(0, 90, 0));
    GameObject* kept = GameObject::Create("kept");
    kept->transform().SetPosition(Vector3(1, 2, 3));
    GameObject* local = GameObject::Create("local");
    local->transform().SetPosition(Vector3(1, 2, 3));

    // True recomputes the local pose so that the object stays where it is in the world. False
    // keeps the local numbers and lets the object move with its new parent.
    kept->transform().SetParent(&parent->transform(), true);
    local->transform().SetParent(&parent->transform(), false);
    EXPECT_NEAR(Vector3::Distance(kept->transform().position(), Vector3(1, 2, 3)), 0, 1e-4);
    // The world position is the parent's position plus the turned offset: (10, 0, 0) + (3, 2, -1)
    // = (13, 2, -1).
    EXPECT_NEAR(Vector3::Distance(local->transform().localPosition(), Vector3(1, 2, 3)), 0, 1e-4);
    // Local (1,2,3) under a parent turned 90 degrees about Y: x <- z, z <- -x.
    EXPECT_NEAR(Vector3::Distance(local->transform().position(), Vector3(13, 2, -1)), 0, 1e-4);
    EXPECT_NEAR(Vector3::Distance(local->transform().forward(), Vector3(1, 0, 0)), 0, 1e-4);

    LogCapture log(w.runtime.Logs());
    // kept is already a child of parent, so this would close a loop. The call logs an error and
    // leaves the old parent, here none, in place.
    parent->transform().SetParent(&kept->transform());
    EXPECT_EQ(parent->transform().parent(), nullptr) << "cycles are refused";
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "cannot parent"));
}

TEST(Layers, NamesAndNumbersBothWays) {
    World w;
    ASSERT_TRUE(w.runtime.Layers().SetName(8, "Player"));
    EXPECT_FALSE(w.runtime.Layers().SetName(9, "Player")) << "a name names one layer";
    // Layers are bits of a 32-bit mask, so the valid numbers run from 0 to 31.
    EXPECT_FALSE(w.runtime.Layers().SetName(32, "TooFar"));
    EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(0), "Default");
    // An unknown name adds no bit: the mask is 1 + 256 = 257.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Player", "Nope"}), (1u << 0) | (1u << 8));
}

TEST(RandomSource, FollowsTheEngineConventions) {
    RandomSource random(42);
    bool sawMin = false;
    // An assertion ends the test at the first bad draw instead of reporting up to 2000. The chance
    // of never seeing a 3 is (2/3) to the power 2000, practically nothing, and the fixed seed
    // makes every run the same.
    for (int i = 0; i < 2000; ++i) {
        int v = random.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6) << "the upper bound of an integer range is excluded";
        sawMin |= v == 3;
        // The floating-point overload may return its upper bound, unlike the integer one.
        float f = random.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        ASSERT_LE(random.InsideUnitCircle().SqrMagnitude(), 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty integer range gives back its bound.
    EXPECT_EQ(random.Range(5, 5), 5);
    RandomSource a(7), b(7);
    EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000)) << "one seed, one sequence";

    std::string guid = NewGuid();
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_TRUE(IsGuid(guid));
    // Comparing the id with its own lowered copy shows that it holds no capital letters.
    EXPECT_EQ(guid, [&] {
        std::string lower = guid;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(c));
        return lower;
    }());
    EXPECT_NE(NewGuid(), guid);
    EXPECT_FALSE(IsGuid("not-a-guid"));
}

TEST(Destroy, AComponentDestroyedBeforeItsStartIsNeverTouchedAgain) {
    World w;
    // Destroyed and freed (end of frame) between its OnEnable and the next frame's Start.
    GameObject* go = GameObject::Create("short-lived");
    w.Add(go);
    Object::Destroy(go);
    w.runtime.StepFor(1, 0.001);  // the destroy phase frees it; its pending Start must be skipped
    // A Start still queued for the freed component would come due here, so one frame would not be
    // enough for this test.
    w.runtime.StepFor(1, 0.001);
    // The journal was never cleared and rightly holds the other hooks; only a Start line would be
    // wrong.
    for (const auto& line : w.journal)
        EXPECT_NE(line, "short-lived.Start");
}
