// Four game clients in one room of the loopback room service on one manual clock, one seeker and three hiders,
// high above the stage where nothing stands between them. Every client runs every player's interaction rules from
// the same records; who was hit, who dies, who is revived and who respawns is the room master's word alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/core/state/BaseState.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerAgentController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/scenarios/RoomPlayers.h"

namespace {

using namespace GameplayTest;
using GameInput::ActionInputType;
using Korvel::Engine::Quaternion;
using Korvel::Engine::Vector3;
using Players::PlayerController;
using Team::PlayerTeam;

// The short match with a long first day, the built-in game's default loadout (its weapon is the bat), and (for the
// hand-over) a melee hit box that stays live long enough for the room to name a new master.
std::string MatchData(float meleeTimeout) {
    return R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "default_equipment": ["hat_cap_01", "upper_tshirt_01", "lower_jeans_01", "wp_bat_01", "ce_default_01",
                                      "booster_scanner_01", "booster_decoy_01"]},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 45, "phase_pre_night1": 2,
                            "phase_play_night1": 2, "phase_play_day2": 2, "phase_transition": 1},
  "weapon_config": {"melee_damage": 1.0, "melee_delay": 0.3, "melee_timeout": )" +
           std::to_string(meleeTimeout) + R"(, "melee_cooldown": 1.2, "range_damage": 1.0, "range_speed": 14.0,
                    "range_delay": 0.25, "range_timeout": 0.9, "range_cooldown": 1.8}
})";
}

const char* const kStateNames[] = {"Ready", "Trans", "Select", "Catch", "Hit", "Dead", "Respawn", "Boost", "Revive"};

// Every action state each client's copies entered, in order, "player State".
struct AppliedLog {
    std::vector<std::vector<std::string>> byClient = std::vector<std::vector<std::string>>(kClients);

    void Follow(RoomGame& g) {
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] {
                for (PlayerController* player : Group(g, i)->GetAllPlayers()) {
                    auto* log = &byClient[i];
                    std::string id = player->PlayerID();
                    player->ActionStateController()->OnStarted.Subscribe(log, [log, id](State::BaseState* state) {
                        const int type = state->Type();
                        if (type > 0 && type < 9)
                            log->push_back(id + " " + kStateNames[type]);
                    });
                }
            });
    }
    void Leave(RoomGame& g, const std::vector<int>& who) {
        for (int i : who)
            g.As(i, [&] {
                if (auto* group = Group(g, i))
                    for (PlayerController* player : group->GetAllPlayers())
                        player->ActionStateController()->OnStarted.Unsubscribe(&byClient[i]);
            });
    }
    // The position of the first "entry" in client i's log; -1 when absent.
    int IndexOf(int i, const std::string& entry) const {
        for (size_t k = 0; k < byClient[i].size(); ++k)
            if (byClient[i][k] == entry)
                return static_cast<int>(k);
        return -1;
    }
};

// What client i holds of `playerId`.
struct View {
    PlayerTeam team = PlayerTeam::None;
    bool ghost = false;
    float hp = 0;
    bool immortal = false, dying = false, interacting = false, reviving = false, prop = false;
    int state = -1;
    bool operator==(const View&) const = default;
};

View ViewOf(RoomGame& g, int i, const std::string& playerId) {
    View v;
    g.As(i, [&] {
        PlayerController* p = CopyOf(g, i, playerId);
        if (p == nullptr)
            return;
        auto* rules = p->InteractionController();
        v.team = p->CurrentPlayerTeam();
        v.ghost = p->IsGhost();
        v.hp = p->GetStatusController()->PlayerHP();
        v.immortal = p->GetStatusController()->IsImmortal();
        v.dying = rules->IsDying();
        v.interacting = rules->IsInteracting();
        v.reviving = rules->IsReviving();
        v.prop = rules->IsTransToHidingObject();
        v.state = p->ActionStateController()->CurrentStateType().value_or(-1);
    });
    return v;
}

std::string Describe(const View& v) {
    return "team " + std::to_string(static_cast<int>(v.team)) + (v.ghost ? " ghost" : "") + " hp " +
           std::to_string(v.hp) + (v.immortal ? " immortal" : "") + (v.dying ? " dying" : "") +
           (v.interacting ? " interacting" : "") + (v.reviving ? " reviving" : "") + " state " +
           std::to_string(v.state);
}

// The records client i made for `playerId` ("Hit", "Dead", ...), in order.
std::vector<std::string> SentBy(RoomGame& g, int i, const std::string& playerId) {
    std::vector<std::string> sent;
    g.As(i, [&] {
        GameInput::InputController::InputQueue queue;
        SharedContext::Get<GameInput::InputController>()->TryGetInputs(playerId, queue);
        for (const auto& record : queue)
            if (const auto* action = dynamic_cast<const GameInput::ActionInputData*>(record.get()))
                sent.push_back(kStateNames[static_cast<int>(action->Type)]);
    });
    return sent;
}

// Only what the master decides: hits, deaths, respawns, revivals and boosts.
std::vector<std::string> Decisions(const std::vector<std::string>& sent) {
    std::vector<std::string> decisions;
    for (const auto& type : sent)
        if (type == "Hit" || type == "Dead" || type == "Respawn" || type == "Revive" || type == "Boost")
            decisions.push_back(type);
    return decisions;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void Place(RoomGame& g, int owner, const Vector3& where) {
    g.As(owner, [&] { CopyOf(g, owner, g.peers[owner]->id)->SetPositionAndRotation(where, Quaternion::identity); });
}

bool CopiesSettled(RoomGame& g, const std::vector<int>& who) {
    for (int owner : who) {
        const Vector3 there = CopyOf(g, owner, g.peers[owner]->id)->Position();
        for (int i : who) {
            bool near = true;
            g.As(i, [&] { near = Vector3::Distance(CopyOf(g, i, g.peers[owner]->id)->Position(), there) < 0.01f; });
            if (!near)
                return false;
        }
    }
    return true;
}

bool HitBoxesReady(RoomGame& g) {
    return g.All([&](int i) {
        bool ready = true;
        g.As(i, [&] {
            for (auto* player : Group(g, i)->GetAllPlayers())
                ready = ready && player->WeaponController() != nullptr &&
                        player->CollisionController()->IsHitboxCreateCompleted();
        });
        return ready;
    });
}

bool Everywhere(RoomGame& g, const std::vector<int>& who, const std::function<bool(int)>& holds) {
    return g.All(holds, who);
}

// Frames until `done`, leaving the room service a millisecond of real time each frame (a master hand-over reaches
// the clients in real time).
bool RunUntilSlowly(RoomGame& g, const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += kFrame) {
        g.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void Catch(RoomGame& g, int owner) {
    g.As(owner, [&] { SharedContext::Get<GameInput::InputController>()->Catch(g.peers[owner]->id); });
}

void StartAndSeat(RoomGame& g, float meleeTimeout, const std::string& seeker, const std::vector<std::string>& hiders) {
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            ASSERT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(MatchData(meleeTimeout)));
        });
    ASSERT_TRUE(g.StartMatch({seeker}, hiders));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); },
                           40));
    ASSERT_TRUE(g.RunUntil([&] { return HitBoxesReady(g); }, 5));
}

TEST(CatchingScenario, CatchesDeathsRevivalsAndSecondWindRunAlikeOnEveryClientFromTheMastersRecords) {
    AppliedLog log;  // outlives the clients, whose players report to it until they go
    RoomGame g;
    // player1 (client 0, the master) seeks; player2 is hider A, player3 hider B, player4 hider C.
    StartAndSeat(g, 0.8f, "player1", {"player2", "player3", "player4"});
    const std::string S = g.peers[0]->id, A = g.peers[1]->id, B = g.peers[2]->id, C = g.peers[3]->id;
    const std::vector<int> all = {0, 1, 2, 3};
    log.Follow(g);

    // The seeker swings at A in front of it; B and C stand far off.
    const Vector3 origin(0, 60, 0);
    Place(g, 0, origin);
    Place(g, 1, origin + Vector3(-0.2f, 0, 1.0f));
    Place(g, 2, origin + Vector3(20, 0, 0));
    Place(g, 3, origin + Vector3(-20, 0, 0));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g, all); }, 3));
    g.Frames(3);
    Catch(g, 0);
    ASSERT_TRUE(g.RunUntil(
        [&] { return Everywhere(g, all, [&](int i) { return ViewOf(g, i, A).ghost && !ViewOf(g, i, A).dying; }); },
        10));
    for (int i : all) {
        EXPECT_LT(log.IndexOf(i, A + " Hit"), log.IndexOf(i, A + " Dead")) << "client " << i;
        EXPECT_LT(log.IndexOf(i, A + " Dead"), log.IndexOf(i, A + " Respawn")) << "client " << i;
        EXPECT_FLOAT_EQ(ViewOf(g, i, A).hp, 1.0f) << "client " << i;
        // The hit and catching effects on A follow the seeker's weapon on every client.
        g.As(i, [&] {
            const auto& killer = CopyOf(g, i, A)->VfxController()->KillerEquipment();
            ASSERT_NE(killer, nullptr) << "client " << i;
            EXPECT_EQ(killer, CopyOf(g, i, S)->EquipmentPreset()) << "client " << i;
        });
    }
    EXPECT_TRUE(Contains(SentBy(g, 0, A), "Hit"));
    EXPECT_TRUE(Contains(SentBy(g, 0, A), "Dead"));
    EXPECT_TRUE(Contains(SentBy(g, 0, A), "Respawn"));
    for (int i : {1, 2, 3})
        EXPECT_TRUE(Decisions(SentBy(g, i, A)).empty()) << "client " << i;

    // Ghost A swings at B: A is revived (its record before B's death) and B becomes a ghost.
    Place(g, 1, origin + Vector3(20, 0, -1.0f));
    Place(g, 2, origin + Vector3(19.8f, 0, 0));
    Place(g, 0, origin + Vector3(0, 0, -10));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g, all); }, 3));
    g.Frames(3);
    Catch(g, 1);
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return Everywhere(g, all, [&](int i) {
                const View a = ViewOf(g, i, A), b = ViewOf(g, i, B);
                return a.team == PlayerTeam::Hider && a.state == 0 && b.ghost && !b.dying && b.state == 0;
            });
        },
        12));
    for (int i : all) {
        EXPECT_GE(log.IndexOf(i, A + " Revive"), 0) << "client " << i;
        EXPECT_LT(log.IndexOf(i, A + " Revive"), log.IndexOf(i, B + " Dead")) << "client " << i;
    }
    EXPECT_TRUE(Contains(SentBy(g, 0, A), "Revive"));
    EXPECT_TRUE(Contains(SentBy(g, 0, B), "Dead"));
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(Decisions(SentBy(g, i, A)).empty()) << "client " << i;
        EXPECT_TRUE(Decisions(SentBy(g, i, B)).empty()) << "client " << i;
    }
    const auto ownerSentForA = SentBy(g, 1, A);
    EXPECT_EQ(std::count(ownerSentForA.begin(), ownerSentForA.end(), "Catch"), 1) << "the ghost's own catch";

    // C holds a second wind (in its loadout, with its owner's one use, as its spawn data carries them): the
    // seeker's hit makes it immortal everywhere, and only the master makes its Boost record.
    for (int i : all)
        g.As(i, [&] {
            PlayerController* c = CopyOf(g, i, C);
            auto loadout = std::make_shared<Equipment::EquipmentPreset>(*c->EquipmentPreset());
            loadout->SetBooster(SharedContext::Get<GameData::GameDataManager>()->GetBoosterData("booster_secondwind_01"),
                                PlayerTeam::Hider);
            c->SetEquipmentPreset(loadout);
            c->SetOwnedBoosterAmount("booster_secondwind_01", 1);
            c->InteractionController()->UpdateCurrentBooster();
        });
    Place(g, 0, origin + Vector3(-20, 0, -1.0f));
    Place(g, 3, origin + Vector3(-20.2f, 0, 0));
    Place(g, 1, origin + Vector3(0, 0, 10));
    Place(g, 2, origin + Vector3(0, 0, 20));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g, all); }, 3));
    g.Frames(3);
    Catch(g, 0);
    ASSERT_TRUE(g.RunUntil(
        [&] { return Everywhere(g, all, [&](int i) { return ViewOf(g, i, C).immortal && ViewOf(g, i, C).state == 0; }); },
        6)) << Describe(ViewOf(g, 0, C));
    for (int i : all) {
        EXPECT_FLOAT_EQ(ViewOf(g, i, C).hp, 1.0f) << "client " << i;
        EXPECT_EQ(ViewOf(g, i, C).team, PlayerTeam::Hider) << "client " << i;
        EXPECT_GE(log.IndexOf(i, C + " Boost"), 0) << "client " << i;
    }
    EXPECT_EQ(Decisions(SentBy(g, 0, C)), (std::vector<std::string>{"Hit", "Boost"}));
    for (int i : {1, 2, 3})
        EXPECT_TRUE(Decisions(SentBy(g, i, C)).empty()) << "client " << i;

    // A hider's client forges a hit on A: every client drops it.
    int view = 0;
    g.As(3, [&] { view = CopyOf(g, 3, A)->PlayerAgent()->NetworkView()->ViewId(); });
    const View before = ViewOf(g, 0, A);
    const size_t logged = log.byClient[0].size();
    g.As(3, [&] {
        g.Client(3).RemoteCall(view, Players::PlayerRpcController::RpcPlayerSendInputData,
                               GameInput::HitInputData(A, S).Serialize());
    });
    g.Frames(30);
    for (int i : all)
        EXPECT_EQ(ViewOf(g, i, A), before) << "client " << i << ": " << Describe(ViewOf(g, i, A));
    EXPECT_EQ(log.byClient[0].size(), logged);

    // Every client holds the same of every player, and applied the same records in the same order.
    g.Frames(10);
    for (const std::string& id : {S, A, B, C})
        for (int i : {1, 2, 3})
            EXPECT_EQ(ViewOf(g, i, id), ViewOf(g, 0, id))
                << id << " on client " << i << ": " << Describe(ViewOf(g, i, id)) << " / master "
                << Describe(ViewOf(g, 0, id));
    for (int i : {1, 2, 3})
        EXPECT_EQ(log.byClient[i], log.byClient[0]) << "client " << i;

    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }); },
                           60));
    log.Leave(g, all);
    for (int i : all)
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
}

TEST(CatchingScenario, TheNewMasterVerifiesAGhostsSwingWhenTheMasterLeavesDuringIt) {
    AppliedLog log;
    RoomGame g;
    // player2 (client 1) seeks; the master's player1 hides far off; player3 is A, player4 is B.
    StartAndSeat(g, 5.0f, "player2", {"player1", "player3", "player4"});
    const std::string A = g.peers[2]->id, B = g.peers[3]->id;
    const std::vector<int> all = {0, 1, 2, 3}, rest = {1, 2, 3};
    log.Follow(g);

    const Vector3 origin(0, 60, 0);
    Place(g, 1, origin);
    Place(g, 2, origin + Vector3(-0.2f, 0, 1.0f));
    Place(g, 3, origin + Vector3(20, 0, 0));
    Place(g, 0, origin + Vector3(-20, 0, 0));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g, all); }, 3));
    g.Frames(3);
    Catch(g, 1);
    ASSERT_TRUE(g.RunUntil(
        [&] { return Everywhere(g, all, [&](int i) { return ViewOf(g, i, A).ghost && ViewOf(g, i, A).state == 0; }); },
        12));

    // Ghost A swings at B; as the swing reaches every client, and before its hit box is live, the master leaves.
    Place(g, 2, origin + Vector3(20, 0, -1.0f));
    Place(g, 3, origin + Vector3(19.8f, 0, 0));
    Place(g, 1, origin + Vector3(0, 0, -10));
    ASSERT_TRUE(g.RunUntil([&] { return CopiesSettled(g, all); }, 3));
    g.Frames(3);
    Catch(g, 2);
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return Everywhere(g, all, [&](int i) { return ViewOf(g, i, A).state == static_cast<int>(ActionInputType::Catch); });
        },
        0.25));
    bool live = true;
    g.As(0, [&] { live = CopyOf(g, 0, A)->CollisionController()->HaveHitboxInList(); });
    ASSERT_FALSE(live) << "the hit box came alive before the master left";
    g.As(0, [&] { EXPECT_TRUE(g.Client(0).LeaveRoom()); });

    ASSERT_TRUE(RunUntilSlowly(
        g,
        [&] {
            return Everywhere(g, rest, [&](int i) {
                const View a = ViewOf(g, i, A), b = ViewOf(g, i, B);
                return a.team == PlayerTeam::Hider && b.ghost;
            });
        },
        8))
        << "A: " << Describe(ViewOf(g, 1, A)) << ", B: " << Describe(ViewOf(g, 1, B));
    EXPECT_TRUE(g.Client(1).IsMasterClient());
    EXPECT_FALSE(Contains(SentBy(g, 0, B), "Hit")) << "the leaver decided nothing of this swing";
    EXPECT_TRUE(Contains(SentBy(g, 1, B), "Hit"));
    EXPECT_TRUE(Contains(SentBy(g, 1, B), "Dead"));
    EXPECT_TRUE(Contains(SentBy(g, 1, A), "Revive"));
    for (int i : rest)
        EXPECT_LT(log.IndexOf(i, A + " Revive"), log.IndexOf(i, B + " Dead")) << "client " << i;
    log.Leave(g, all);
}

}  // namespace
