/*
 * Drives PhotonGameNetworkManager inside simulated matches of one or two clients, each with its
 * own runtime. Clients are added and joined first, then managers are created under their process's
 * runtime scope, and callbacks record what reaches them. Calls on a manager only queue work:
 * results show up once the match is stepped, so the tests pump frames before checking relayed
 * events, properties and leaving. Checks on the queue and scene flags read the room client
 * straight away instead.
 */
#include <gtest/gtest.h>

#include "game/multiplayer/network/PhotonGameNetworkManager.h"
#include "tests/rooms/RuntimeRoomHarness.h"

using Korvel::Hushling::Network::PhotonGameNetworkManager;
using namespace Korvel::Platform::Rooms;
using namespace Korvel::Platform::Rooms::Testing;
namespace Engine = Korvel::Engine;

namespace {
PhotonGameNetworkManager* MakeManager(Process& p) {
    // Create takes no runtime argument, so the open scope decides which process the new object
    // belongs to.
    Engine::Runtime::Scope scope(*p.runtime);
    return Engine::GameObject::Create("PhotonGameNetworkManager")->AddComponent<PhotonGameNetworkManager>();
}
}  // namespace

TEST(PhotonGameNetworkManager, RelaysEventsAndPropertiesToEveryClientTheSenderIncluded) {
    Match m;
    m.Add();
    m.Add();
    m.JoinAll();
    PhotonGameNetworkManager* master = MakeManager(m.processes[0]);
    PhotonGameNetworkManager* other = MakeManager(m.processes[1]);
    std::vector<std::string> seen[2];
    PhotonGameNetworkManager* managers[2] = {master, other};
    // Each callback copies i but refers to seen, so both clients write to their own list in the
    // shared array.
    for (int i = 0; i < 2; ++i) {
        managers[i]->OnEventUpdated = [&seen, i](const RoomEvent& e) {
            seen[i].push_back("event " + std::to_string(e.code) + " " + e.content.value_or("") + " from " +
                              std::to_string(e.senderActor));
        };
        managers[i]->OnRoomPropertiesUpdated = [&seen, i](const Properties& changed) {
            for (auto& [k, v] : changed)
                seen[i].push_back("room " + k);
        };
    }
    {
        Engine::Runtime::Scope scope(*m.processes[0].runtime);
        EXPECT_TRUE(master->BroadcastEvent(1, std::string("stage")));
        EXPECT_TRUE(master->SetRoomCustomProperties({{"ChangeGameplayState", std::string("{}")}}));
        EXPECT_FALSE(master->GetRoomCustomProperty("Missing").has_value());
    }
    // Waits for exactly two entries per client, one event and one property change; the comparison
    // below then also fixes their order.
    ASSERT_TRUE(m.FrameUntil([&] { return seen[0].size() == 2 && seen[1].size() == 2; }));
    for (auto& s : seen)
        EXPECT_EQ(s, (std::vector<std::string>{"event 1 stage from 1", "room ChangeGameplayState"}));
    Engine::Runtime::Scope scope(*m.processes[0].runtime);
    EXPECT_TRUE(master->GetRoomCustomProperty("ChangeGameplayState").has_value());
}

TEST(PhotonGameNetworkManager, PausesTheMessageQueueOnTheMasterOnly) {
    Match m;
    m.Add();
    m.Add();
    m.JoinAll();
    for (auto& p : m.processes) {
        Engine::Runtime::Scope scope(*p.runtime);
        PhotonGameNetworkManager::SetMessageQueue(false);
        PhotonGameNetworkManager::SetAutomaticallySyncScene(false);
    }
    EXPECT_FALSE(m.processes[0].client->IsMessageQueueRunning()) << "the room's creator is its master";
    EXPECT_TRUE(m.processes[1].client->IsMessageQueueRunning());
    EXPECT_FALSE(m.processes[1].client->AutomaticallySyncScene());
    Engine::Runtime::Scope scope(*m.processes[0].runtime);
    PhotonGameNetworkManager::SetMessageQueue(true);
    EXPECT_TRUE(m.processes[0].client->IsMessageQueueRunning());
}

TEST(PhotonGameNetworkManager, ForwardsLeavingAndStopsForwardingWhenDisabled) {
    Match m;
    m.Add();
    m.JoinAll();
    PhotonGameNetworkManager* manager = MakeManager(m.processes[0]);
    int left = 0, events = 0;
    manager->LocalPlayerLeftRoom = [&] { ++left; };
    manager->OnEventUpdated = [&](const RoomEvent&) { ++events; };
    manager->SetEnabled(false);
    {
        Engine::Runtime::Scope scope(*m.processes[0].runtime);
        manager->BroadcastEvent(2, std::nullopt);
    }
    // The predicate never holds, so this runs its full allowance of 20 and gives a stray event
    // time to arrive.
    m.FrameUntil([] { return false; }, 20);
    EXPECT_EQ(events, 0);
    // Leaving must be reported, so forwarding is switched back on before LeaveRoom is called.
    manager->SetEnabled(true);
    {
        Engine::Runtime::Scope scope(*m.processes[0].runtime);
        EXPECT_TRUE(manager->LeaveRoom());
    }
    ASSERT_TRUE(m.FrameUntil([&] { return left == 1; }));
}
