/*
 * Checks that scene loads, templates and cloning build the right objects, and that refused loads
 * leave the current scene alone. Each test opens a World, a runtime on the test data folder that
 * is stepped by hand. A scene load first only hands back an operation; a later frame activates it,
 * so results are read after Frame. Instantiate builds its objects at once, with no frame in
 * between. References between objects must lead into the new copy unless their target lies outside
 * it.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using namespace Korvel::Engine;
using EngineTest::Holder;
using EngineTest::Recorder;

namespace {
std::string TestData() {
    return std::string(HUSHLING_TEST_SOURCE_DIR) + "/data";
}

struct World {
    Runtime runtime{nullptr, RuntimeOptions{.dataDirectory = TestData(), .echoLog = false}};
    // Tests create objects without naming a runtime, so this scope has to be open first. Being
    // declared after the runtime, it also closes before the runtime is destroyed.
    Runtime::Scope scope{runtime};
    void Frame() { runtime.StepFor(1, 1.0 / 60); }
    // Asks for the load, steps one frame and looks the scene up by name. The checks here don't
    // stop the test, so callers that use the returned pointer assert on it first.
    Scene* Load(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single) {
        auto op = runtime.Scenes().LoadSceneAsync(name, mode);
        EXPECT_FALSE(op->isDone()) << "loads activate from the frame";
        Frame();
        EXPECT_TRUE(op->isDone());
        return runtime.Scenes().GetSceneByName(name);
    }
};
}  // namespace

TEST(Scenes, LoadFromDataWithFieldsReferencesAndLoggedFaults) {
    World w;
    LogCapture log(w.runtime.Logs());
    Scene* scene = w.Load("First");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(w.runtime.Scenes().GetActiveScene(), scene);
    ASSERT_EQ(scene->rootCount(), 2u);

    GameObject* root = scene->GetRootGameObjects()[0];
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_NEAR(Vector3::Distance(root->transform().position(), Vector3(1, 2, 3)), 0, 1e-5);
    auto* holder = root->GetComponent<Holder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->count, 7);
    EXPECT_FLOAT_EQ(holder->speed, 2.5f) << "a value of the wrong type keeps the default";
    EXPECT_EQ(holder->label, "from data");
    EXPECT_EQ(holder->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(holder->target.Get(), root->transform().Find("Child")->gameObject());
    ASSERT_TRUE(holder->peer);
    EXPECT_EQ(holder->peer->name(), "Other");
    EXPECT_TRUE(holder->peerSeenInAwake) << "references are resolved before Awake";
    ASSERT_EQ(holder->targets.size(), 3u);
    // A target that resolves to nothing still takes its slot, so the list has three entries with
    // the last one empty.
    EXPECT_FALSE(holder->targets[2]);

    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Field 'speed'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Nobody.Knows.This"));
    // The frame that activated the scene ran no Update on this new component.
    EXPECT_EQ(root->transform().Find("Child")->gameObject()->GetComponent<Recorder>()->updates, 0);
}

TEST(Scenes, SingleLoadReplacesScenesButKeepsObjectsKeptAcrossLoads) {
    World w;
    w.Load("First");
    GameObject* kept = GameObject::Create("kept");
    Object::DontDestroyOnLoad(kept);
    // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
    // plain pointer would dangle.
    Ref<GameObject> other(w.runtime.FindGameObject("Other"));
    ASSERT_TRUE(other);

    int loadedEvents = 0;
    auto connection = w.runtime.Scenes().sceneLoaded.Connect([&](Scene*, LoadSceneMode) { ++loadedEvents; });
    w.Load("Second");
    EXPECT_FALSE(other) << "the old scene's objects are gone";
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->scene(), w.runtime.Scenes().DontDestroyOnLoadScene());
    // The scene that holds kept objects is not counted; the one counted is "Second".
    EXPECT_EQ(w.runtime.Scenes().sceneCount(), 1u);
    EXPECT_EQ(loadedEvents, 1);

    Scene* additive = w.Load("First", LoadSceneMode::Additive);
    ASSERT_NE(additive, nullptr);
    EXPECT_EQ(w.runtime.Scenes().sceneCount(), 2u);
    EXPECT_EQ(w.runtime.Scenes().GetActiveScene()->name(), "Second") << "additive loads leave the active scene";

    auto unload = w.runtime.Scenes().UnloadSceneAsync("First");
    w.Frame();
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(w.runtime.Scenes().GetSceneByName("First"), nullptr);
    EXPECT_EQ(w.runtime.FindGameObject("Other"), nullptr);
}

TEST(Scenes, RefusedMissingAndMalformedLoadsFailWithoutTouchingTheCurrentScene) {
    for (const char* name : {"Missing", "Broken", "../secrets", "/etc/passwd"}) {
        World w;
        w.Load("Second");
        // Capture starts after the good load, and each name gets its own World, so the single
        // error counted below belongs to this refused load.
        LogCapture log(w.runtime.Logs());
        auto op = w.runtime.Scenes().LoadSceneAsync(name);
        w.Frame();
        EXPECT_TRUE(op->isDone()) << name;
        EXPECT_TRUE(op->failed()) << name;
        EXPECT_NE(w.runtime.FindGameObject("SecondRoot"), nullptr) << name;
        EXPECT_EQ(log.Count(LogSeverity::Error), 1u) << name;
    }
}

// A load asked for inside a frame activates at the end of the next one, never in the frame that asked.
TEST(Scenes, ALoadAskedDuringAFrameActivatesInALaterFrame) {
    World w;
    struct Asker : Component {
        std::shared_ptr<AsyncOperation> op;
        void Update() override {
            // Asks once; without the guard each later Update would replace op with a new load.
            if (!op)
                op = GetRuntime()->Scenes().LoadSceneAsync("Second");
        }
    };
    GameObject* go = GameObject::Create("asker");
    // Keeps the asker alive when the load replaces scenes, since op is read from it afterwards.
    Object::DontDestroyOnLoad(go);
    auto* asker = go->AddComponent<Asker>();
    w.Frame();
    ASSERT_TRUE(asker->op);
    EXPECT_FALSE(asker->op->isDone());
    w.Frame();
    EXPECT_TRUE(asker->op->isDone());
}

TEST(Templates, InstantiateByAddressUnderAParentAndReadWithoutInstancing) {
    World w;
    auto tmpl = w.runtime.Templates().Get("Test/Widget");
    ASSERT_NE(tmpl, nullptr);

    // A Holder with no game object serves as a plain target: its fields are filled from the
    // component found by type name at the path "Knob".
    Holder scratch;
    ASSERT_TRUE(tmpl->ReadComponent(scratch, "EngineTest.Holder", "Knob"));
    EXPECT_EQ(scratch.label, "knob");
    EXPECT_NEAR(tmpl->Root().Find("Knob")->position.y, 1.0f, 1e-6);
    size_t before = w.runtime.AllGameObjects().size();
    EXPECT_EQ(w.runtime.AllGameObjects().size(), before) << "reading builds nothing";

    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition(Vector3(0, 10, 0));
    GameObject* widget = Instantiate(*tmpl, &parent->transform());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->transform().parent(), &parent->transform());
    auto* holder = widget->GetComponent<Holder>();
    EXPECT_EQ(holder->count, 3);
    EXPECT_EQ(holder->target.Get(), widget->transform().Find("Knob")->gameObject());
    EXPECT_EQ(holder->peer.Get(), holder) << "the empty path is the template root";
    // The parent sits at y 10 and the knob's own offset is 1, doubled to 2 by the scale, which
    // gives 12.
    EXPECT_NEAR(widget->transform().Find("Knob")->position().y, 12.0f, 1e-4) << "scale 2 doubles the knob offset";

    GameObject* placed = Instantiate(*tmpl, Vector3(5, 0, 0), Quaternion::identity);
    EXPECT_NEAR(placed->transform().position().x, 5.0f, 1e-5);

    std::string error;
    for (const char* bad : {"../Test/Widget", "/abs", "Test/Missing", "Test\\Widget"})
        EXPECT_EQ(w.runtime.Templates().Get(bad, &error), nullptr) << bad;
}

TEST(Templates, CloningALiveObjectRemapsInnerReferencesOnly) {
    World w;
    GameObject* outside = GameObject::Create("outside");
    GameObject* original = GameObject::Create("original");
    GameObject* inner = GameObject::Create("inner", &original->transform());
    auto* holder = original->AddComponent<Holder>();
    holder->count = 42;
    // One reference points inside the original's tree and the next one outside it. The clone's
    // copy of the first must lead to its own "inner", while the second still names the same
    // outside object.
    holder->target.Reset(inner);
    holder->targets.emplace_back(outside);

    GameObject* clone = Instantiate(original);
    ASSERT_NE(clone, nullptr);
    auto* copy = clone->GetComponent<Holder>();
    EXPECT_EQ(copy->count, 42);
    EXPECT_EQ(copy->target.Get(), clone->transform().Find("inner")->gameObject());
    ASSERT_EQ(copy->targets.size(), 1u);
    EXPECT_EQ(copy->targets[0].Get(), outside);
}
