/*
 * Restarts a small game world and checks what is torn down, what is spared and when the scene
 * comes back. A restart works in steps: singletons and root objects go at once, the scene load is
 * requested a frame later, and the new scene is active the frame after that. The tests therefore
 * mix immediate checks with counted frames.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CoreTestSupport.h"
#include "game/core/utilities/GameRestart.h"
#include "game/core/utilities/MonoSingleton.h"
#include "game/core/utilities/Singleton.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Utilities;
using Korvel::Engine::GameObject;
using Korvel::Engine::LogSeverity;
using Korvel::Engine::Object;
using Korvel::Engine::Scene;

namespace {

struct Audio : MonoSingleton<Audio> {};
struct Account : MonoSingleton<Account> {
    // Opts out of the teardown that Audio, with the default setting, goes through.
    Account() { DestroyOnGameRestart = false; }
};
struct Settings : Singleton<Settings> {
    int volume = 0;
};

// A world whose scenes are "Level" (an enemy and a spawn point) and nothing else.
struct RestartWorld : CoreTest::World {
    RestartWorld() {
        runtime.Scenes().SetSceneSource([](std::string_view name) -> std::optional<std::string> {
            // Any other name is unknown, which is how the missing-scene test gets its failure.
            if (name != "Level")
                return std::nullopt;
            return R"({"name": "Level", "objects": [{"name": "Enemy"}, {"name": "Spawn"}]})";
        });
        // The load is asynchronous, so a frame has to pass before Level() finds the scene.
        runtime.Scenes().LoadSceneAsync("Level");
        Frame();
    }
    Scene* Level() { return runtime.Scenes().GetSceneByName("Level"); }
    // Moved out of the level, such an object would survive an ordinary scene load, so if it goes,
    // the restart's own teardown did it.
    GameObject* Kept(const char* name) {
        GameObject* object = GameObject::Create(name);
        Object::DontDestroyOnLoad(object);
        return object;
    }
};

TEST(GameRestart, FirstStepClearsAndTearsDownThenTheSceneLoadsOneFrameLater) {
    RestartWorld world;
    ASSERT_NE(world.Level(), nullptr);
    GameObject* oldEnemy = world.Level()->GetRootGameObjects()[0];
    Settings::Instance().volume = 5;
    Audio* audio = Audio::Instance();
    const auto audioId = audio->Id();  // its memory goes at the end of the restart's first frame
    Account* account = Account::Instance();
    GameObject* excluded = world.Kept("Keep");
    GameObject* stray = world.Kept("Stray");
    GameObject* strayChild = GameObject::Create("Keep", &stray->transform());  // only root names are excluded
    GameObject* hidden = world.Kept("Hidden");
    hidden->SetActive(false);

    // The reloaded scene has the same name, so the handle is what tells the new one from the old.
    const int levelHandle = world.Level()->handle();
    ASSERT_TRUE(GameRestart::Restart("Level", {"Keep", "Spawn"}));
    GameObject* restartObject = GameRestart::RestartObject();

    // First step, at once.
    EXPECT_FALSE(Settings::HasInstance());
    // Asked after HasInstance, because Instance() makes a new object; its volume is back at 0
    // rather than 5.
    EXPECT_EQ(Settings::Instance().volume, 0);
    EXPECT_TRUE(audio->IsDestroyed());
    EXPECT_FALSE(Audio::HasInstance());
    EXPECT_FALSE(account->IsDestroyed()) << "DestroyOnGameRestart off";
    EXPECT_FALSE(excluded->IsDestroyed());
    EXPECT_TRUE(stray->IsDestroyed());
    EXPECT_TRUE(strayChild->IsDestroyed());
    EXPECT_TRUE(hidden->IsDestroyed()) << "inactive roots are torn down too";
    EXPECT_TRUE(oldEnemy->IsDestroyed());
    // The destroyed Enemy is still listed until the frame ends, so Spawn keeps index 1.
    EXPECT_FALSE(world.Level()->GetRootGameObjects()[1]->IsDestroyed()) << "Spawn is excluded";
    EXPECT_FALSE(restartObject->IsDestroyed());

    // One frame later the load is requested; it activates in the frame after that.
    world.Frame();
    EXPECT_EQ(world.Level()->handle(), levelHandle) << "not loaded yet";
    world.Frame();
    ASSERT_NE(world.Level(), nullptr);
    EXPECT_NE(world.Level()->handle(), levelHandle) << "the scene was loaded anew";
    ASSERT_EQ(world.Level()->rootCount(), 2u) << "the excluded Spawn went with its scene";
    EXPECT_FALSE(excluded->IsDestroyed());
    EXPECT_FALSE(account->IsDestroyed());
    EXPECT_EQ(Account::Instance(), account);
    EXPECT_FALSE(restartObject->IsDestroyed());

    // Torn down through Destroy, a singleton is forgotten rather than quitting: the next use makes a fresh one.
    Audio* fresh = Audio::Instance();
    ASSERT_NE(fresh, nullptr);
    // Compared by id, since audio's memory is gone by now.
    EXPECT_NE(fresh->Id(), audioId);
}

TEST(GameRestart, TheRestartObjectIsOneAndSurvivesEveryRestart) {
    RestartWorld world;
    GameRestart::Restart("Level");
    GameObject* restartObject = GameRestart::RestartObject();
    ASSERT_NE(restartObject, nullptr);
    EXPECT_EQ(restartObject->name(), "GameRestart");
    world.Frames(2);
    int loads = 0;
    // Connected after the first restart has had its two frames, so only the later load is counted.
    auto counting = world.runtime.Scenes().sceneLoaded.Connect([&](Scene*, Korvel::Engine::LoadSceneMode) { ++loads; });
    GameRestart::Restart("Level");
    // A restart asked for while one is under way replaces it: one load, not two.
    GameRestart::Restart("Level");
    world.Frames(3);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(GameRestart::RestartObject(), restartObject);
    EXPECT_FALSE(restartObject->IsDestroyed());
    EXPECT_EQ(world.runtime.Scenes().sceneCount(), 1u);
    EXPECT_EQ(world.Level()->rootCount(), 2u);
    EXPECT_EQ(world.log.Count(LogSeverity::Error), 0u);
}

// Teardown comes before the load is tried, so the failure shows up later, as a logged error.
// Account stays because of its flag, Keep because of its name.
TEST(GameRestart, AMissingSceneIsReportedAndWhatWasKeptStays) {
    RestartWorld world;
    Account* account = Account::Instance();
    GameObject* excluded = world.Kept("Keep");
    GameRestart::Restart("Nowhere", {"Keep"});
    world.Frames(3);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "scene 'Nowhere' was not found"));
    EXPECT_FALSE(account->IsDestroyed());
    EXPECT_FALSE(excluded->IsDestroyed());
    EXPECT_FALSE(GameRestart::RestartObject()->IsDestroyed());
}

// No world is created here: without a current runtime Restart returns false and there is no
// restart object to offer.
TEST(GameRestart, NoCurrentRuntimeMeansNoRestart) {
    EXPECT_EQ(GameRestart::RestartObject(), nullptr);
    EXPECT_FALSE(GameRestart::Restart("Level"));
}

}  // namespace
