// Four game clients in one room of the loopback room service on one manual clock play a match on the stage
// "Stage01"; each client's own player walks by script through the input controller, as the HUD would send it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/devtools/input/ScriptedInputSource.h"
#include "game/players/agents/PlayerAgentController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/movement/PlayerMovementStateController.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/gameplay/StageTestSupport.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using Korvel::Engine::GameObject;
using Korvel::Engine::Vector3;
using DevTools::InputScript;
using DevTools::ScriptedInputSource;
using GameInput::InputController;
using GameInput::MovementInputType;

constexpr const char* kScript = R"({"players": {
  "player1": [{"step": "waitState", "state": 4}, {"step": "walk", "direction": [1, 0], "seconds": 1},
              {"step": "stand", "seconds": 0.5}],
  "player2": [{"step": "waitState", "state": 4}, {"step": "walk", "direction": [0, 1], "seconds": 1}],
  "player3": [{"step": "waitState", "state": 4}, {"step": "walk", "direction": [-1, 0], "seconds": 1}],
  "player4": [{"step": "waitState", "state": 4}, {"step": "walk", "direction": [0, -1], "seconds": 1},
              {"step": "waitState", "state": 6}, {"step": "wander", "seed": 7, "seconds": 2}]
}})";

// Every client has one networked agent per room player, each with its character built under the agent's
// character container and its remote calls wired; each client owns only its own player's agent.
void ExpectAgentsWithCharacters(RoomGame& g) {
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto* group = Group(g, i);
            ASSERT_EQ(group->GetAllPlayers().size(), 4u) << "client " << i;
            for (auto* player : group->GetAllPlayers()) {
                auto* agent = player->PlayerAgent();
                ASSERT_NE(agent, nullptr) << player->PlayerID();
                EXPECT_EQ(player->transform().parent(), agent->CharacterContainer()) << player->PlayerID();
                EXPECT_EQ(agent->transform().parent(), group->PlayerContainer());
                EXPECT_EQ(agent->IsLocalPlayer(), player == group->MyPlayer()) << "client " << i;
                EXPECT_EQ(player->IsLocalPlayer(), player == group->MyPlayer());
                ASSERT_NE(agent->GetPlayerRpcController(), nullptr);
                EXPECT_TRUE(agent->GetPlayerRpcController()->IsReady());
                EXPECT_NE(player->ModelController(), nullptr);
            }
        });
}

TEST(PlayersScenario, EveryClientGetsItsPlayersAndItsScriptedPlayerWalksOnlyInThePhases) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::TryParse(kScript, script, error)) << error;
    RoomGame g;
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            // Signed in, so the match loads its stage and the players walk its navigation mesh.
            SignIn(RoomGame::Root(), g.peers[i]->id);
            GameObject* holder = GameObject::Create("ScriptedInput");
            Korvel::Engine::Object::DontDestroyOnLoad(holder);
            holder->AddComponent<ScriptedInputSource>()->SetScript(script);
        });
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Start; }); }, 20));

    // Everyone is there, each client knows its own; a walk sent before the phases start moves nobody.
    std::map<int, Vector3> spawn;
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto* group = Group(g, i);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->GetPlayerAmount(), 4) << "client " << i;
            EXPECT_TRUE(group->IsAllPlayerCreated());
            ASSERT_NE(group->MyPlayer(), nullptr);
            EXPECT_EQ(group->MyPlayer()->PlayerId(), g.peers[i]->id);
            spawn[i] = group->MyPlayer()->Position();
            SharedContext::Get<InputController>()->Walk(g.peers[i]->id, Vector3(1, 0, 0));
            EXPECT_EQ(group->MyPlayer()->MovementStateController()->CurrentState(), MovementInputType::Idle);
        });
    ExpectAgentsWithCharacters(g);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            EXPECT_EQ(Group(g, i)->MyPlayer()->PlayerAgent()->GetPlayerRpcController()->RefusedCallCount(), 0);
        });

    // A third client forges an equipment change of player1 and agents standing for player1, for a stranger and for
    // nobody: every client drops the call (the forger's own run included) and refuses the agents.
    int forgedView = 0;
    g.As(2, [&] { forgedView = CopyOf(g, 2, g.peers[0]->id)->PlayerAgent()->NetworkView()->ViewId(); });
    std::vector<std::shared_ptr<const Equipment::EquipmentPreset>> presetBefore;
    for (int i = 0; i < kClients; ++i)
        presetBefore.push_back(CopyOf(g, i, g.peers[0]->id)->EquipmentPreset());
    g.As(2, [&] {
        Korvel::Generic::NetworkBackend::PlayerEquipmentData other;
        other.SetWeaponId(std::string("wp_forged"));
        const Network::InstantiatePlayerData forged(g.peers[0]->id, "forger", other);
        g.Client(2).RemoteCall(forgedView, Players::PlayerRpcController::RpcChangeCharacterEquipment,
                               forged.Serialize());
        g.Client(2).Instantiate(Players::PlayerAgentController::AgentTemplateName, {}, {}, 0, forged.Serialize());
        // A second agent of its own for a player outside the match, and one whose data is no record.
        const Network::InstantiatePlayerData stranger("player99", "stranger", other);
        g.Client(2).Instantiate(Players::PlayerAgentController::AgentTemplateName, {}, {}, 0, stranger.Serialize());
        g.Client(2).Instantiate(Players::PlayerAgentController::AgentTemplateName, {}, {}, 0, "player3");
    });
    g.Frames(30);
    for (int i = 0; i < kClients; ++i) {
        auto* copy = CopyOf(g, i, g.peers[0]->id);
        g.As(i, [&] {
            EXPECT_EQ(copy->PlayerAgent()->GetPlayerRpcController()->RefusedCallCount(), 1) << "client " << i;
            EXPECT_EQ(copy->EquipmentPreset(), presetBefore[i]) << "client " << i;
            EXPECT_EQ(Group(g, i)->GetPlayerAmount(), 4) << "client " << i;
        });
    }

    // The players are free from the first phase on; the script waits for the second.
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreDay1; }); }, 20));
    auto movable = [&](int i) {
        bool free = false;
        g.As(i, [&] { free = Group(g, i)->MyPlayer()->IsMovable(); });
        return free;
    };
    ASSERT_TRUE(g.RunUntil([&] { return g.All(movable); }, 3));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            EXPECT_EQ(Group(g, i)->MyPlayer()->Position(), spawn[i]) << "client " << i;
        });

    ASSERT_TRUE(
        g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreNight1; }); }, 20));
    const std::map<int, Vector3> heading = {{0, {1, 0, 0}}, {1, {0, 0, 1}}, {2, {-1, 0, 0}}, {3, {0, 0, -1}}};
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto* me = Group(g, i)->MyPlayer();
            // Straight along the heading over the stage's navigation mesh, which lies within a voxel (1/12 m) of
            // the ground it was built from.
            Vector3 moved = me->Position() - spawn[i];
            EXPECT_GT(Vector3::Dot(moved, heading.at(i)), 1.0f) << "client " << i;
            EXPECT_LT(Vector3::Cross(Vector3(moved.x, 0, moved.z), heading.at(i)).Magnitude(), 0.01f) << "client " << i;
            EXPECT_LT(std::fabs(moved.y), 0.1f) << "client " << i;
            // Only the owner drives its player; the others' copies follow the owner's stream.
            for (auto* other : Group(g, i)->GetAllPlayers()) {
                if (other != me) {
                    EXPECT_EQ(other->MovementStateController()->CurrentState(), MovementInputType::Idle);
                }
            }
        });
    for (int owner = 0; owner < kClients; ++owner) {
        const Vector3 there = CopyOf(g, owner, g.peers[owner]->id)->Position();
        for (int i = 0; i < kClients; ++i)
            if (i != owner) {
                g.As(i, [&] {
                    EXPECT_LT(Vector3::Distance(CopyOf(g, i, g.peers[owner]->id)->Position(), there), 0.05f)
                        << "client " << i << " copy of " << g.peers[owner]->id;
                });
            }
    }

    Vector3 beforeWander;
    g.As(3, [&] { beforeWander = Group(g, 3)->MyPlayer()->Position(); });
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }); }, 40));
    g.As(3, [&] { EXPECT_GT(Vector3::Distance(Group(g, 3)->MyPlayer()->Position(), beforeWander), 1.0f); });
    g.Frames(2);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            InputController::InputQueue queue;
            EXPECT_TRUE(SharedContext::Get<InputController>()->TryGetInputs(g.peers[i]->id, queue));
            EXPECT_EQ(Group(g, i)->MyPlayer()->MovementStateController()->CurrentState(), MovementInputType::Idle);
        });
    for (int i = 0; i < kClients; ++i)
        g.Exit(i);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.AppState(i) == GameStateType::MainMenu; }); }, 5));
    for (int i = 0; i < kClients; ++i) {
        g.As(i, [&] {
            InputController::InputQueue queue;
            EXPECT_FALSE(SharedContext::Get<InputController>()->TryGetInputs(g.peers[i]->id, queue));
        });
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
    }
}

TEST(PlayersScenario, AScriptWithAnUnknownStepOrABadValueIsRefused) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"unknown step", R"({"players": {"player1": [{"step": "fly"}]}})"},
        {"walk without direction", R"({"players": {"player1": [{"step": "walk", "seconds": 1}]}})"},
        {"negative seconds", R"({"players": {"player1": [{"step": "wait", "seconds": -1}]}})"},
        {"wander without seed", R"({"players": {"player1": [{"step": "wander", "seconds": 2}]}})"},
        {"walk to no point", R"({"players": {"player1": [{"step": "walkTo", "point": [1], "seconds": 2}]}})"},
        {"no players", R"({"steps": []})"},
        {"no JSON", "players"},
    };
    for (const auto& [name, text] : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(InputScript::TryParse(text, script, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

}  // namespace
