// Four game clients in one room of the loopback room service on one manual clock: two seekers (one with the
// default melee weapon, one who changes to a slingshot during the match) and two hiders, in an open patch of the
// stage with a blocking wall. Every client runs every catch, so the hit boxes and bullets are the same on every
// copy of the scene; what they report is what the master's catch rules read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/players/agents/PlayerAgentController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/collision/RangeWeaponCollisionController.h"
#include "game/players/collision/WeaponCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/weapons/WeaponController.h"
#include "game/match/gamedata/WeaponData.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Colliders.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using Korvel::Engine::GameObject;
using Korvel::Engine::Quaternion;
using Korvel::Engine::Vector3;
using Players::PlayerController;

constexpr const char* kShortMatchWithDefaults = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "default_equipment": ["hat_cap_01", "upper_tshirt_01", "lower_jeans_01", "wp_bat_01", "ce_default_01",
                                      "booster_scanner_01", "booster_decoy_01"]}
})";

// The owner places its player; the other clients' copies follow its stream.
void Place(RoomGame& g, int owner, const Vector3& where) {
    g.As(owner, [&] { CopyOf(g, owner, g.peers[owner]->id)->SetPositionAndRotation(where, Quaternion::identity); });
}

bool CopiesSettled(RoomGame& g) {
    for (int owner = 0; owner < kClients; ++owner) {
        const Vector3 there = CopyOf(g, owner, g.peers[owner]->id)->Position();
        for (int i = 0; i < kClients; ++i) {
            bool near = true;
            g.As(i, [&] { near = Vector3::Distance(CopyOf(g, i, g.peers[owner]->id)->Position(), there) < 0.01f; });
            if (!near)
                return false;
        }
    }
    return true;
}

std::string WeaponIdOf(RoomGame& g, int i, const std::string& playerId) {
    std::string id;
    g.As(i, [&] {
        auto* player = CopyOf(g, i, playerId);
        if (player->EquipmentPreset() && player->EquipmentPreset()->Weapon())
            id = player->EquipmentPreset()->Weapon()->ID;
    });
    return id;
}

// The Hit records client i made for `playerId`.
int HitsSentOn(RoomGame& g, int i, const std::string& playerId) {
    int hits = 0;
    g.As(i, [&] {
        GameInput::InputController::InputQueue queue;
        SharedContext::Get<GameInput::InputController>()->TryGetInputs(playerId, queue);
        for (const auto& record : queue)
            hits += dynamic_cast<const GameInput::HitInputData*>(record.get()) != nullptr ? 1 : 0;
    });
    return hits;
}

int ChildCount(Korvel::Engine::GameObject* object) {
    return object != nullptr ? static_cast<int>(object->transform().childCount()) : -1;
}

TEST(WeaponsScenario, EveryClientSwingsAndShootsAlikeAndTheHitBoxReportsOnlyTheHiderInSight) {
    RoomGame g;
    // The short match's rules with the built-in game's default loadout, whose weapon is the bat.
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            ASSERT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kShortMatchWithDefaults));
        });
    ASSERT_TRUE(g.StartMatch({"player1", "player2"}, {"player3", "player4"}));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); }, 40));
    const std::string melee = g.peers[0]->id, ranged = g.peers[1]->id, open = g.peers[2]->id,
                      hidden = g.peers[3]->id;

    // Every client seats the default melee weapon and its hit box on every player.
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return g.All([&](int i) {
                bool ready = true;
                g.As(i, [&] {
                    for (auto* player : Group(g, i)->GetAllPlayers())
                        ready = ready && player->WeaponController() != nullptr &&
                                player->CollisionController()->IsHitboxCreateCompleted();
                });
                return ready;
            });
        },
        5));
    // High above the stage, away from its props: the melee seeker faces +z; one hider stands in front in the open,
    // the other in front behind a wall every client builds alike.
    const Vector3 origin(0, 60, 0);
    std::vector<GameObject*> walls;
    Place(g, 0, origin);
    Place(g, 1, origin + Vector3(6, 0, 0));
    Place(g, 2, origin + Vector3(-0.35f, 0, 1.0f));
    Place(g, 3, origin + Vector3(0.4f, 0, 1.2f));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            GameObject* wall = GameObject::Create("TestWall");
            wall->SetTag("Obstacle");
            wall->transform().SetPosition(origin + Vector3(0.33f, 0.75f, 0.5f));
            wall->AddComponent<Korvel::Engine::BoxCollider>()->SetSize(Vector3(0.55f, 1.5f, 0.1f));
            walls.push_back(wall);
        });
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g); }, 3));
    g.Frames(3);

    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            std::vector<std::string> hiders;
            EXPECT_TRUE(CopyOf(g, i, melee)->CollisionController()->TryGetHidersInHitbox(hiders)) << "client " << i;
            EXPECT_EQ(hiders, std::vector<std::string>{open}) << "client " << i;
        });
    // Without the wall the other hider is in sight too.
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] { Korvel::Engine::Object::Destroy(walls[i]); });
    g.Frames(3);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            std::vector<std::string> hiders;
            EXPECT_TRUE(CopyOf(g, i, melee)->CollisionController()->TryGetHidersInHitbox(hiders)) << "client " << i;
            std::sort(hiders.begin(), hiders.end());
            EXPECT_EQ(hiders, (std::vector<std::string>{open, hidden})) << "client " << i;
        });

    // Out of reach: nobody.
    Place(g, 2, origin + Vector3(0, 0, 4));
    Place(g, 3, origin + Vector3(-3, 0, 0.8f));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g); }, 3));
    g.Frames(3);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            std::vector<std::string> hiders;
            EXPECT_FALSE(CopyOf(g, i, melee)->CollisionController()->TryGetHidersInHitbox(hiders)) << "client " << i;
        });

    // A swing at nobody: the hit box is live from the weapon's delay to its delay and time-out, on every client.
    float delay = 0, timeout = 0;
    g.As(0, [&] {
        delay = CopyOf(g, 0, melee)->EquipmentPreset()->Weapon()->Delay;
        timeout = CopyOf(g, 0, melee)->EquipmentPreset()->Weapon()->Timeout;
    });
    ASSERT_GT(timeout, 0.0f);
    g.As(0, [&] { SharedContext::Get<GameInput::InputController>()->Catch(melee); });
    auto liveEverywhere = [&](bool live) {
        return g.All([&](int i) {
            bool is = false;
            g.As(i, [&] { is = CopyOf(g, i, melee)->CollisionController()->HaveHitboxInList(); });
            return is == live;
        });
    };
    ASSERT_TRUE(g.RunUntil([&] { return liveEverywhere(true); }, delay + 1.0));
    ASSERT_TRUE(g.RunUntil([&] { return liveEverywhere(false); }, timeout + 1.0));

    // The ranged seeker's owner changes to a slingshot: every client re-seats one weapon and a ranged hit box.
    g.As(1, [&] {
        Korvel::Generic::NetworkBackend::PlayerEquipmentData data;
        data.SetWeaponId(std::string("wp_slingshot_01"));
        CopyOf(g, 1, ranged)->PlayerAgent()->GetPlayerRpcController()->ChangeCharacterEquipment(data);
    });
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return g.All([&](int i) {
                bool ranged_ = false;
                g.As(i, [&] {
                    auto* collision = CopyOf(g, i, ranged)->CollisionController();
                    ranged_ = dynamic_cast<Players::RangeWeaponCollisionController*>(
                                  collision->GetWeaponCollisionController()) != nullptr &&
                              CopyOf(g, i, ranged)->WeaponController() != nullptr;
                });
                return ranged_ && WeaponIdOf(g, i, ranged) == "wp_slingshot_01";
            });
        },
        5));
    g.Frames(3);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto* model = CopyOf(g, i, ranged)->ModelController();
            EXPECT_EQ(ChildCount(model->weaponContainer.Get()), 1) << "client " << i;
        });

    // A shot at the hider in the open in front of it: the bullet takes the first id and reaches the hider, which the
    // master's catch verification reports once; the other clients keep nothing of it.
    Place(g, 2, origin + Vector3(6, 0, 3));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g); }, 3));
    g.Frames(3);
    g.As(1, [&] { SharedContext::Get<GameInput::InputController>()->Catch(ranged); });
    auto rangedCollision = [&](int i) {
        Players::WeaponCollisionController* weapon = nullptr;
        g.As(i, [&] { weapon = CopyOf(g, i, ranged)->CollisionController()->GetWeaponCollisionController(); });
        return weapon;
    };
    // The bullets in preparation or flight are the same on every client.
    auto inFlightEverywhere = [&](const std::vector<std::string>& ids) {
        return g.All([&](int i) {
            bool same = false;
            g.As(i, [&] { same = rangedCollision(i)->HitboxList() == ids; });
            return same;
        });
    };
    ASSERT_TRUE(g.RunUntil([&] { return inFlightEverywhere({"bullet_0"}); }, 2));
    ASSERT_TRUE(g.RunUntil([&] { return inFlightEverywhere({}); }, 5));
    g.Frames(2);
    EXPECT_EQ(HitsSentOn(g, 0, open), 1);
    for (int i = 0; i < kClients; ++i) {
        if (i > 0) {
            EXPECT_EQ(HitsSentOn(g, i, open), 0) << "client " << i;
        }
        g.As(i, [&] { EXPECT_TRUE(rangedCollision(i)->HiderInHitbox().empty()) << "client " << i; });
    }

    // The next shot, with a wall between: the bullet takes the next id and stops at the wall, recording nobody.
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            GameObject* wall = GameObject::Create("TestWall");
            wall->SetTag("Obstacle");
            wall->transform().SetPosition(origin + Vector3(6, 0.75f, 1.5f));
            wall->AddComponent<Korvel::Engine::BoxCollider>()->SetSize(Vector3(1.5f, 1.5f, 0.1f));
        });
    g.Frames(3);
    // The slingshot's cool-down passes first, on every client's clock.
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return g.All([&](int i) {
                bool able = false;
                g.As(i, [&] { able = CopyOf(g, i, ranged)->IsCatchAble(); });
                return able;
            });
        },
        3));
    g.As(1, [&] { SharedContext::Get<GameInput::InputController>()->Catch(ranged); });
    ASSERT_TRUE(g.RunUntil([&] { return inFlightEverywhere({"bullet_1"}); }, 2));
    ASSERT_TRUE(g.RunUntil([&] { return inFlightEverywhere({}); }, 5));
    g.Frames(2);
    EXPECT_EQ(HitsSentOn(g, 0, open), 1) << "the bullet stopped at the wall";

    // A hider's client forges the ranged seeker's equipment change: every client drops it and keeps the slingshot.
    int view = 0;
    g.As(2, [&] { view = CopyOf(g, 2, ranged)->PlayerAgent()->NetworkView()->ViewId(); });
    g.As(2, [&] {
        Korvel::Generic::NetworkBackend::PlayerEquipmentData other;
        other.SetWeaponId(std::string("wp_bat_01"));
        g.Client(2).RemoteCall(view, Players::PlayerRpcController::RpcChangeCharacterEquipment,
                               Network::InstantiatePlayerData(ranged, "forger", other).Serialize());
    });
    g.Frames(30);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(WeaponIdOf(g, i, ranged), "wp_slingshot_01") << "client " << i;
        g.As(i, [&] {
            EXPECT_NE(dynamic_cast<Players::RangeWeaponCollisionController*>(rangedCollision(i)), nullptr);
            EXPECT_EQ(ChildCount(CopyOf(g, i, ranged)->ModelController()->weaponContainer.Get()), 1);
        });
    }

    for (int i = 0; i < kClients; ++i)
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
}

}  // namespace
