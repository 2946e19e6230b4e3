/*
 * Exercises a registry of raw object pointers keyed by type, together with the per-type
 * singletons. Both belong to the current runtime, so a test opens a World or a Runtime::Scope
 * before using them. Entries come in through Add, which gives nothing back, or through Register,
 * which returns a Registration that can later release just that entry. Lookups give null for an
 * absent key and also for a component that has been destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTestSupport.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/GameObject.h"

using namespace Korvel::Utilities;
using Korvel::Engine::Runtime;

namespace {

struct Service {
    virtual ~Service() = default;
    int id = 0;
};
struct DerivedService : Service {};
struct Counter : Singleton<Counter> {
    int value = 0;
};

// Installs a library logger that records what the registry reports.
struct RecordingService : Log::IKVLoggerService {
    std::vector<std::string> lines;
    void Log(std::string_view message, Log::LogLevel level, int channel) override {
        // The level goes in front as its number, so one search can match level and text together.
        lines.push_back(std::to_string(static_cast<int>(level)) + " " + std::string(message));
    }
};

TEST(SharedContext, SecondAddIsRefusedThroughTheSilentFacadeAndTheFirstStays) {
    CoreTest::World world;
    Service a, b;
    SharedContext::Add<Service>(&a);
    SharedContext::Add<Service>(&b);
    EXPECT_EQ(SharedContext::Get<Service>(), &a);
    EXPECT_TRUE(world.log.Entries().empty()) << "no logger is installed behind KVLogger";

    auto recorder = std::make_shared<RecordingService>();
    auto instance = std::make_shared<Log::KVLoggerInstance>();
    instance->serviceProviders.push_back(recorder);
    Log::KVLogger::SetInstance(instance);
    // The key is still held by &a, so this Add is refused as well, but now the refusal reaches the
    // recorder as one line with level 40.
    SharedContext::Add<Service>(&b);
    // An assert rather than an expect, because the lines after it index lines[0], which an empty
    // vector does not have.
    ASSERT_EQ(recorder->lines.size(), 1u);
    EXPECT_NE(recorder->lines[0].find("40 Object of same key detected: "), std::string::npos);
    EXPECT_NE(recorder->lines[0].find("Service"), std::string::npos);
    EXPECT_EQ(instance->logs.Count(), 1u);
}

TEST(SharedContext, KeysAreTheTypeArgumentAndRemoveIgnoresTheObject) {
    CoreTest::World world;
    DerivedService derived;
    Service other;
    SharedContext::Add<Service>(&derived);
    EXPECT_EQ(SharedContext::Get<Service>(), &derived);
    EXPECT_EQ(SharedContext::Get<DerivedService>(), nullptr);

    // Starts non-null, so the null checked below shows that a failed TryGet overwrites its
    // argument.
    DerivedService* found = &derived;
    EXPECT_FALSE(SharedContext::TryGet(found));
    EXPECT_EQ(found, nullptr);

    SharedContext::Remove<Service>(&other);  // not the registered object: still removes it
    EXPECT_EQ(SharedContext::Get<Service>(), nullptr);
    SharedContext::Remove<Service>();  // absent: nothing happens
    SharedContext::Add<Service>(&other);
    EXPECT_EQ(SharedContext::Get<Service>(), &other);
}

TEST(SharedContext, EachRuntimeHasItsOwnRegistryAndSingletons) {
    Runtime first{nullptr, {.echoLog = false}};
    Runtime second{nullptr, {.echoLog = false}};
    Service a, b;
    {
        Runtime::Scope scope(first);
        SharedContext::Add<Service>(&a);
        Counter::Instance().value = 7;
    }
    {
        Runtime::Scope scope(second);
        EXPECT_EQ(SharedContext::Get<Service>(), nullptr);
        SharedContext::Add<Service>(&b);
        // Instance() gives the second runtime a Counter of its own, which starts at 0 and not at
        // the 7 set above.
        EXPECT_EQ(Counter::Instance().value, 0);
    }
    // With the first runtime current again, its entry and its 7 are back, untouched by what the
    // second one did under the same keys.
    Runtime::Scope scope(first);
    EXPECT_EQ(SharedContext::Get<Service>(), &a);
    EXPECT_EQ(Counter::Instance().value, 7);
}

TEST(SharedContext, ADestroyedComponentReadsAsAbsent) {
    CoreTest::World world;
    struct Manager : Korvel::Engine::Component {};
    auto* manager = Korvel::Engine::GameObject::Create("manager")->AddComponent<Manager>();
    SharedContext::Add<Manager>(manager);
    EXPECT_EQ(SharedContext::Get<Manager>(), manager);
    // Lookups treat the component as gone from here on, before any frame has run. The pointer
    // itself must not be used after the frame below.
    Korvel::Engine::Object::Destroy(manager->gameObject());
    EXPECT_EQ(SharedContext::Get<Manager>(), nullptr);
    world.Frame();  // memory is gone now; the registry must not hand it out
    EXPECT_EQ(SharedContext::Get<Manager>(), nullptr);
}

// Registers itself when created and releases its registration when destroyed, as the scene controllers do.
struct SceneController : Korvel::Engine::Component {
    // Held as a member so that OnDestroy can release exactly the entry that Awake made.
    SharedContext::Registration registration;
    // Runs within AddComponent: the test reads the entry right after that call, with no frame
    // between.
    void Awake() override { registration = SharedContext::Register<SceneController>(this); }
    void OnDestroy() override { registration.Release(); }
};

TEST(SharedContext, TheNextCopyOfADestroyedComponentIsRegisteredWheneverItComes) {
    enum class Second { InTheFrameOfTheDestroy, AfterTheTeardown };
    for (Second when : {Second::InTheFrameOfTheDestroy, Second::AfterTheTeardown}) {
        SCOPED_TRACE(static_cast<int>(when));
        CoreTest::World world;
        auto* first = Korvel::Engine::GameObject::Create("scene")->AddComponent<SceneController>();
        ASSERT_EQ(SharedContext::Get<SceneController>(), first);
        Korvel::Engine::Object::Destroy(first->gameObject());
        // Without this frame the first copy is destroyed but not yet torn down when the second one
        // registers. Register must then take the key over from it, and the first copy's later
        // Release must not remove the new entry.
        if (when == Second::AfterTheTeardown)
            world.Frame();
        auto* second = Korvel::Engine::GameObject::Create("scene")->AddComponent<SceneController>();
        EXPECT_EQ(SharedContext::Get<SceneController>(), second);
        world.Frames(2);  // the first copy's destroyed hook, if still to come, leaves the second registered
        EXPECT_EQ(SharedContext::Get<SceneController>(), second);
        Korvel::Engine::Object::Destroy(second->gameObject());
        world.Frame();
        EXPECT_EQ(SharedContext::Get<SceneController>(), nullptr);
    }
}

TEST(SharedContext, ARegistrationRemovesOnlyItsOwnEntryAndMayOutliveTheRegistry) {
    // Declared outside the block so that it is still there once world, and the registry with it,
    // has been destroyed.
    SharedContext::Registration outliving;
    {
        CoreTest::World world;
        Service a, b;
        auto first = SharedContext::Register<Service>(&a);
        EXPECT_TRUE(first);
        auto refused = SharedContext::Register<Service>(&b);
        EXPECT_FALSE(refused) << "a live entry keeps its key";
        // A refused registration owns no entry, so releasing it must leave the one for &a in
        // place.
        refused.Release();
        EXPECT_EQ(SharedContext::Get<Service>(), &a);

        SharedContext::Remove<Service>();
        SharedContext::Add<Service>(&b);
        // This registration was made for &a, whose entry Remove has already taken out. The key now
        // belongs to &b, so there is nothing of its own left to release.
        first.Release();
        EXPECT_EQ(SharedContext::Get<Service>(), &b) << "another object's entry under the same key stays";

        // A component registered without a registration is taken over once destroyed.
        struct Plain : Korvel::Engine::Component {};
        auto* dead = Korvel::Engine::GameObject::Create("dead")->AddComponent<Plain>();
        SharedContext::Add<Plain>(dead);
        Korvel::Engine::Object::Destroy(dead->gameObject());
        world.Frame();
        auto* next = Korvel::Engine::GameObject::Create("next")->AddComponent<Plain>();
        SharedContext::Add<Plain>(next);
        EXPECT_EQ(SharedContext::Get<Plain>(), next);

        // Static, so the object itself outlives the block and only the end of the registry can
        // turn the registration false.
        static DerivedService kept;
        outliving = SharedContext::Register<DerivedService>(&kept);
        EXPECT_TRUE(outliving);
    }
    EXPECT_FALSE(outliving) << "the registry went with its runtime";
    // Must do no harm although the registry it would remove from no longer exists.
    outliving.Release();
}

TEST(Singleton, ClearAllMakesFreshInstancesAndKeepsOldReferencesValid) {
    CoreTest::World world;
    Counter& before = Counter::Instance();
    before.value = 3;
    Service service;
    SharedContext::Add<Service>(&service);
    SingletonBase::ClearAllSingleton();
    EXPECT_EQ(before.value, 3) << "a cleared instance stays readable";
    // Instance() builds the replacement here. The addresses are sure to differ only because the
    // old Counter still occupies its memory.
    EXPECT_NE(&Counter::Instance(), &before);
    EXPECT_EQ(Counter::Instance().value, 0);
    EXPECT_EQ(SharedContext::Get<Service>(), nullptr) << "the registry is a singleton too";
}

}  // namespace
