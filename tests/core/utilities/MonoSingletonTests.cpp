/*
 * Pins down the life of a MonoSingleton: how Instance() finds or makes its object, what happens to
 * duplicates, and what each way of destroying it means afterwards. The type keeps, per runtime, a
 * known instance and a quitting flag. Destroy() on the singleton forgets it, so the next
 * Instance() makes a new one; Object::Destroy on the known one sets the flag, and Instance() then
 * returns null until another is created. Destruction completes when a frame runs, so several tests
 * step one before asking again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "game/core/utilities/MonoSingleton.h"
#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Utilities;
using Korvel::Engine::GameObject;
using Korvel::Engine::Object;
using Korvel::Engine::Runtime;

namespace {

struct Widget : MonoSingleton<Widget> {
    int value = 0;
};
struct Gadget : MonoSingleton<Gadget> {};

// Records what the library facade reports, as "Level message".
struct Recorder : Log::IKVLoggerService {
    std::vector<std::string> lines;
    void Log(std::string_view message, Log::LogLevel level, int /*channel*/) override {
        // Only warnings are told apart; any other level is recorded as Info.
        lines.push_back(std::string(level == Log::LogLevel::Warning ? "Warning " : "Info ") + std::string(message));
    }
};

// A runtime with a library logger installed.
struct SingletonWorld : CoreTest::World {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    SingletonWorld() {
        auto instance = std::make_shared<Log::KVLoggerInstance>();
        instance->serviceProviders.push_back(recorder);
        // Replaces the facade's instance, so each world starts with an empty list of lines.
        Log::KVLogger::SetInstance(instance);
    }
};

// Goes round Instance(), which lets tests set up several instances or a late one.
Widget* MakeWidget(const char* name) {
    return GameObject::Create(name)->AddComponent<Widget>();
}

TEST(MonoSingleton, EachPathReportsItsLinesInOrder) {
    struct Case {
        const char* what;
        std::function<void(SingletonWorld&)> run;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"made on first use, then known",
         [](SingletonWorld&) {
             Widget::Instance();
             Widget::Instance();
         },
         {"Info [Widget] Instantiate new instance"}},
        {"one live T is taken silently",
         [](SingletonWorld&) {
             MakeWidget("a");
             Widget::Instance();
         },
         {}},
        {"several live Ts warn",
         [](SingletonWorld&) {
             // Neither destroys the other, because no instance is known yet; the warning comes
             // from Instance() when it finds two.
             MakeWidget("a");
             MakeWidget("b");
             Widget::Instance();
         },
         {"Warning [Widget] More than 1 singleton detected"}},
        {"a second instance while one is known destroys itself",
         [](SingletonWorld& w) {
             Widget::Instance();
             // Creation logs the warning and marks the newcomer for destruction; the frame then
             // removes it, which gives the third line.
             MakeWidget("late");
             w.Frame();
         },
         {"Info [Widget] Instantiate new instance",
          "Warning [Widget] Instance already existed, new instance will be destroyed",
          "Info [Widget] Instance destroyed"}},
        {"a second instance while none is known stays",
         [](SingletonWorld& w) {
             // Duplicates are judged only against a known instance, and Instance() has not been
             // called, so both stay and nothing is logged.
             MakeWidget("a");
             MakeWidget("b");
             w.Frame();
         },
         {}},
        {"Destroy, then a fresh instance",
         [](SingletonWorld& w) {
             Widget::Instance()->Destroy();
             w.Frame();
             Widget::Instance();
         },
         {"Info [Widget] Instantiate new instance", "Info [Widget] Instance destroyed",
          "Info [Widget] Instantiate new instance"}},
        {"the known instance destroyed, then no replacement",
         [](SingletonWorld& w) {
             // Destroyed from outside, the singleton counts as quitting: the last Instance() call
             // makes nothing and so logs nothing. In the case above, Destroy() let it start again.
             Object::Destroy(Widget::Instance()->gameObject());
             w.Frame();
             Widget::Instance();
         },
         {"Info [Widget] Instantiate new instance", "Info [Widget] Instance destroyed"}},
    };
    for (const auto& c : cases) {
        // A fresh world per case, as the known instance and the quitting flag belong to the
        // runtime and would carry over.
        SingletonWorld world;
        c.run(world);
        EXPECT_EQ(world.recorder->lines, c.lines) << c.what;
        EXPECT_TRUE(world.log.Entries().empty()) << c.what << ": the reports go to the library facade only";
    }
}

TEST(MonoSingleton, InstanceIsMadeNamedAfterItsTypeAndKeptAcrossSceneLoads) {
    CoreTest::World world;
    world.runtime.Scenes().SetSceneSource([](std::string_view name) -> std::optional<std::string> {
        return R"({"name": ")" + std::string(name) + R"(", "objects": [{"name": "Floor"}]})";
    });
    EXPECT_FALSE(Widget::HasInstance());
    Widget* widget = Widget::Instance();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(Widget::HasInstance());
    EXPECT_EQ(widget->gameObject()->name(), "Widget");
    EXPECT_TRUE(widget->DestroyOnGameRestart);
    EXPECT_EQ(Widget::Instance(), widget);
    EXPECT_FALSE(Gadget::HasInstance()) << "one known instance per type";

    widget->value = 4;
    world.runtime.Scenes().LoadSceneAsync("Level");
    world.Frames(2);
    ASSERT_NE(world.runtime.Scenes().GetSceneByName("Level"), nullptr);
    EXPECT_FALSE(widget->IsDestroyed());
    // Living in this separate scene is what lets it outlast the load.
    EXPECT_EQ(widget->gameObject()->scene(), world.runtime.Scenes().DontDestroyOnLoadScene());
    EXPECT_EQ(Widget::Instance()->value, 4);
}

TEST(MonoSingleton, FindsTheFirstLiveActiveInstanceBeforeMakingOne) {
    CoreTest::World world;
    Widget* dead = MakeWidget("dead");
    Object::Destroy(dead->gameObject());
    Widget* hidden = MakeWidget("hidden");
    hidden->gameObject()->SetActive(false);
    // Dead and hidden are older but do not qualify: the search passes over destroyed and inactive
    // objects and takes the earliest of the rest.
    Widget* first = MakeWidget("first");
    MakeWidget("second");
    EXPECT_FALSE(Widget::HasInstance()) << "creating a T does not make it the known instance";
    EXPECT_EQ(Widget::Instance(), first);
    EXPECT_EQ(world.runtime.FindObjectsOfType<Widget>().size(), 2u) << "nothing new was made";
}

TEST(MonoSingleton, ALateDuplicateDestroysOnlyItsOwnObject) {
    CoreTest::World world;
    Widget* known = Widget::Instance();
    GameObject* holder = GameObject::Create("holder");
    // The duplicate is marked destroyed before AddComponent returns, though the pointer can be
    // read until the next frame.
    Widget* duplicate = holder->AddComponent<Widget>();
    EXPECT_TRUE(duplicate->IsDestroyed());
    EXPECT_TRUE(holder->IsDestroyed()) << "the duplicate takes its whole object down";
    world.Frame();
    EXPECT_EQ(Widget::Instance(), known);
    EXPECT_TRUE(Widget::HasInstance()) << "a duplicate's destruction does not set the quitting flag";
}

TEST(MonoSingleton, DestroyingTheKnownInstanceQuitsUntilANewOneIsCreated) {
    CoreTest::World world;
    Widget* known = Widget::Instance();
    // The component is destroyed without its own Destroy(), which is the path that sets the
    // quitting flag.
    Object::Destroy(known);
    EXPECT_FALSE(Widget::HasInstance());
    world.Frame();
    EXPECT_EQ(Widget::Instance(), nullptr) << "no replacement while quitting";
    EXPECT_EQ(world.runtime.FindObjectsOfType<Widget>().size(), 0u);

    Widget* fresh = MakeWidget("fresh");  // its creation clears the flag
    EXPECT_FALSE(fresh->IsDestroyed());
    EXPECT_EQ(Widget::Instance(), fresh);
}

TEST(MonoSingleton, DestroyForgetsAtOnceSoTheNextInstanceIsNew) {
    CoreTest::World world;
    Widget* old = Widget::Instance();
    old->Destroy();
    EXPECT_TRUE(old->gameObject()->IsDestroyed());
    EXPECT_FALSE(Widget::HasInstance());
    Widget* fresh = Widget::Instance();
    ASSERT_NE(fresh, nullptr);
    // old is read before the frame below, which finishes its destruction.
    EXPECT_NE(fresh->Id(), old->Id());
    world.Frame();  // the old one's destruction must not set the flag: it was forgotten
    EXPECT_EQ(Widget::Instance(), fresh);
    EXPECT_TRUE(Widget::HasInstance());
}

TEST(MonoSingleton, EachRuntimeKeepsItsOwnInstanceAndQuittingFlag) {
    Runtime first{nullptr, {.echoLog = false}};
    Runtime second{nullptr, {.echoLog = false}};
    Widget* a = nullptr;
    {
        // The scope makes first the current runtime until the brace closes; Instance() looks there
        // for its state.
        Runtime::Scope scope(first);
        a = Widget::Instance();
        a->value = 1;
        Object::Destroy(Widget::Instance());
        first.StepFor(1);
        EXPECT_EQ(Widget::Instance(), nullptr);
    }
    {
        Runtime::Scope scope(second);
        EXPECT_FALSE(Widget::HasInstance());
        Widget* b = Widget::Instance();
        ASSERT_NE(b, nullptr) << "the other runtime is not quitting";
        EXPECT_EQ(b->GetRuntime(), &second);
        EXPECT_EQ(b->value, 0);
    }
    // Back in first, the flag is still set: creating an instance in second did not clear it.
    Runtime::Scope scope(first);
    EXPECT_EQ(Widget::Instance(), nullptr);
}

TEST(MonoSingleton, NeedsACurrentRuntime) {
    // Asking for the instance without a runtime is an error, while HasInstance() merely answers
    // no.
    EXPECT_THROW(Widget::Instance(), std::logic_error);
    EXPECT_FALSE(Widget::HasInstance());
}

TEST(MonoSingleton, ShutdownTearsTheInstanceDownAndMakesNoReplacement) {
    // Destroyed after the singleton (roots go in creation order), it asks for it as shutdown code does.
    struct LateAsker : Korvel::Engine::Component {
        // The results go to locals outside the block, since the asker dies with the runtime.
        bool* asked = nullptr;
        Widget** answer = nullptr;
        void OnDestroy() override {
            *asked = true;
            *answer = Widget::Instance();
        }
    };
    bool asked = false;
    Widget* answer = nullptr;
    {
        Runtime runtime{nullptr, {.echoLog = false}};
        Runtime::Scope scope(runtime);
        Widget::Instance();
        auto* asker = GameObject::Create("asker")->AddComponent<LateAsker>();
        asker->asked = &asked;
        asker->answer = &answer;
        // Puts the asker among the same kept roots as the singleton, so creation order decides
        // which is destroyed first.
        Object::DontDestroyOnLoad(asker);
    }
    // answer starts out null, so without this the next check would pass even if OnDestroy never
    // ran.
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, nullptr);
}

}  // namespace
