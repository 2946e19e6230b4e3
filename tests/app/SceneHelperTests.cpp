#include <gtest/gtest.h>

#include "game/core/app/GameSceneHelper.h"
#include "tests/rooms/RuntimeRoomHarness.h"

using Korvel::Hushling::MainGame::GameSceneHelper;
using namespace Korvel::Platform::Rooms::Testing;
namespace Engine = Korvel::Engine;

// A multiplayer load holds the master's incoming room messages from its start to its end, and resumes them
// whether the load succeeds or fails.
TEST(GameSceneHelper, HoldsTheMastersRoomMessagesForTheWholeLoadAndAlwaysResumes) {
    for (const char* scene : {"MainMenu", "NoSuchScene"}) {
        Match m;
        m.dataDirectory = HUSHLING_DATA_DIR;
        m.Add();
        m.JoinAll();
        Process& master = m.processes[0];
        Engine::Task<Engine::Scene*> load;
        {
            Engine::Runtime::Scope scope(*master.runtime);
            load = GameSceneHelper::LoadSceneAsync(scene, Engine::LoadSceneMode::Single, true);
        }
        EXPECT_FALSE(master.client->IsMessageQueueRunning()) << scene;
        EXPECT_FALSE(master.client->AutomaticallySyncScene()) << scene;
        ASSERT_TRUE(m.FrameUntil([&] { return load.IsCompleted(); })) << scene;
        EXPECT_TRUE(master.client->IsMessageQueueRunning()) << scene;
        EXPECT_EQ(load.Result() != nullptr, std::string(scene) == "MainMenu") << scene;
    }
}
