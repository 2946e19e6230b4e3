// Four game clients in one room of the loopback room service on one manual clock play boosters on the stage
// "stage1", with walkable floors every client adds alike. Every client applies each use's Boost record (here through the booster table,
// as the interaction rules do on receipt), the master spawns each use's agent as a room object, and every client
// counts the use down and ends it by itself or on the network's early end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/network/models/PlayerModel.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/effects/ParitclePoolObject.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/collision/HitBoxCollisionController.h"
#include "game/stage/boosters/BloodlustController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/boosters/DecoyController.h"
#include "game/stage/boosters/FlashbangController.h"
#include "game/stage/boosters/IHitboxHandler.h"
#include "game/stage/boosters/ScannerController.h"
#include "game/stage/boosters/SecondWindController.h"
#include "game/stage/clues/ClueController.h"
#include "platform/engine/GameObject.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/NavigationWorld.h"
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
using Utilities::Guid;

// The short match with a long first play phase, which the uses share.
constexpr const char* kBoosterMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0,
                "warning_sign_timeout": 2,
                "default_equipment": ["hat_cap_01", "upper_tshirt_01", "lower_jeans_01", "wp_bat_01", "ce_default_01",
                                      "booster_scanner_01", "booster_decoy_01"]},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 45, "phase_pre_night1": 1,
                            "phase_play_night1": 1, "phase_play_day2": 1, "phase_transition": 1}
})";

Booster::BoosterController* Boosters(RoomGame& g, int i) {
    return g.peers[i]->gameplay ? g.peers[i]->gameplay->GetBoosterController() : nullptr;
}

// Every client applies the Boost record of `user`'s use of `boosterId`.
Guid Use(RoomGame& g, const std::string& user, const std::string& boosterId) {
    const Guid id = Booster::BoosterController::CreateActionBoosterId();
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto data = SharedContext::Get<GameData::GameDataManager>()->GetBoosterData(boosterId);
            ASSERT_NE(data, nullptr) << boosterId;
            Boosters(g, i)->ActivateBooster(id, CopyOf(g, i, user), data);
        });
    return id;
}

template <class Action>
Action* ActionOn(RoomGame& g, int i, const Guid& id) {
    Action* action = nullptr;
    g.As(i, [&] { action = dynamic_cast<Action*>(Boosters(g, i)->GetAction(id)); });
    return action;
}

// Every client holds the use with its object arrived and counting down.
template <class Action>
bool ArrivedEverywhere(RoomGame& g, const Guid& id, const std::vector<int>& who = {0, 1, 2, 3}) {
    return g.RunUntil(
        [&] {
            return g.All(
                [&](int i) {
                    auto* action = ActionOn<Action>(g, i, id);
                    return action != nullptr && action->Object() != nullptr && action->RemainingBoosterTime() > 0;
                },
                who);
        },
        3);
}

bool HeldNowhere(RoomGame& g, const Guid& id, const std::vector<int>& who = {0, 1, 2, 3}) {
    return g.All([&](int i) { return ActionOn<Booster::BaseBoosterActionController>(g, i, id) == nullptr; }, who);
}

void Place(RoomGame& g, int owner, const Vector3& where) {
    g.As(owner, [&] { CopyOf(g, owner, g.peers[owner]->id)->SetPositionAndRotation(where, Quaternion::identity); });
}

int Events(RoomGame& g, int i, const std::string& prefix, const std::string& part = "") {
    int count = 0;
    g.As(i, [&] {
        for (const auto& line : SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()->SentEvents())
            count += line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos ? 1 : 0;
    });
    return count;
}

// Whether client i shows a puff of booster smoke now.
bool Smoking(RoomGame& g, int i) {
    bool smoking = false;
    g.As(i, [&] {
        for (auto* effect : Korvel::Engine::Runtime::Current()->FindObjectsOfType<Effects::ParitclePoolObject>())
            smoking = smoking || (effect->IsRented() && effect->OriginalName().rfind("Smoke", 0) == 0);
    });
    return smoking;
}

// A walkable floor every client adds alike, its top at `center`.y.
void Floor(RoomGame& g, const Vector3& center, float size) {
    using namespace Korvel::Platform::Navigation;
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            BoxSource floor;
            floor.matrix = Korvel::Engine::Matrix4x4::Translate(center - Vector3(0, 0.5f, 0));
            floor.size = Vector3(size, 1, size);
            NavMeshBuildRequest request;
            request.bounds = Bounds{center, Vector3(size + 4, 10, size + 4)};
            request.sources.boxes = {floor};
            auto built = BuildNavMeshData(request);
            ASSERT_TRUE(built->Succeeded()) << built->error;
            NavigationWorld::Of(*g.peers[i]->runtime).AddData(built);
        });
}

// A weapon hit box with its catch window open.
class LiveHitbox final : public Korvel::Engine::Component, public Booster::IHitboxHandler {
public:
    bool IsHitboxActivated() const override { return true; }
};

// Each player owns boosters of every kind, so each use on its user's client reports what is left.
void SignIn(RoomGame& g, int i) {
    const std::string id = g.peers[i]->id;
    const std::string data = R"({"IsSuccess": true, "Data": {"Id": ")" + id + R"(", "Name": ")" + id +
                             R"(", "Wallet": {}, "InventoryItems": {
        "booster_scanner_01": {"ItemId": "booster_scanner_01", "Type": "Equipment", "Amount": 3},
        "booster_decoy_01": {"ItemId": "booster_decoy_01", "Type": "Equipment", "Amount": 2},
        "booster_flashbang_01": {"ItemId": "booster_flashbang_01", "Type": "Equipment", "Amount": 1},
        "booster_bloodlust_01": {"ItemId": "booster_bloodlust_01", "Type": "Equipment", "Amount": 4},
        "booster_secondwind_01": {"ItemId": "booster_secondwind_01", "Type": "Equipment", "Amount": 5}}}})";
    Korvel::Generic::NetworkBackend::EventResponseModel<NetworkBackend::PlayerModel> answer;
    std::string error;
    ASSERT_TRUE(Json::BackendJson::TryRead(std::string_view(data), answer, error)) << error;
    ASSERT_TRUE(answer.Data.has_value());
    g.As(i, [&] { RoomGame::Root()->OnUserSignedIn(*answer.Data); });
}

struct Match {
    RoomGame g;
    Match() {
        for (int i = 0; i < kClients; ++i) {
            g.As(i, [&] { EXPECT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kBoosterMatch)); });
            SignIn(g, i);
        }
        EXPECT_TRUE(g.StartMatch({"player1", "player2"}, {"player3", "player4"}));
        EXPECT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); },
                               40));
    }
};

TEST(BoosterScenario, ScannerDecoyBloodlustAndSecondWindRunAlikeEverywhereAndEndOnce) {
    Match m;
    RoomGame& g = m.g;
    // Everyone high above the stage, apart, but the hider beside the seeker's scanner. The decoy walks on a floor
    // up there; the second wind lands on the stage's own area.
    const Vector3 sky(0, 60, 0);
    Floor(g, sky + Vector3(-10, 0, 10), 12);
    Floor(g, Vector3(0, 0, 0), 30);
    Place(g, 0, sky + Vector3(30, 0, 0));
    Place(g, 1, sky);
    Place(g, 2, sky + Vector3(1.5f, 0, 0));
    Place(g, 3, sky + Vector3(-30, 0, 0));
    g.Frames(30);

    // The scanner: the master's area catches the hider; its sign shows on every client and the use succeeds. Its
    // smoke puffs on every client where it appears and where it goes.
    const Guid scan = Use(g, "player2", "booster_scanner_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::ScannerActionController>(g, scan));
    EXPECT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return Smoking(g, i); }); }, 1));
    for (int i = 0; i < kClients; ++i) {
        auto* action = ActionOn<Booster::ScannerActionController>(g, i, scan);
        g.As(i, [&] { EXPECT_EQ(action->Object()->BoosterAgent()->IsLocalBooster(), i == 0) << "client " << i; });
    }
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return CopyOf(g, i, "player3")->IsWarningSignShown(); }); },
                           2));
    EXPECT_TRUE(ActionOn<Booster::ScannerActionController>(g, 0, scan)->IsSuccess());
    EXPECT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !Smoking(g, i); }); }, 3));
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, scan); }, 6));
    EXPECT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return Smoking(g, i); }); }, 1));

    // The decoy: it walks on the master, its pose streams to the others, a seeker's live hit box ends it as a
    // success on every client.
    Place(g, 3, sky + Vector3(-10, 0, 10));
    Place(g, 2, sky + Vector3(30, 0, 30));
    g.Frames(30);
    const Guid decoy = Use(g, "player4", "booster_decoy_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::DecoyActionController>(g, decoy));
    auto where = [&](int i) {
        Vector3 at;
        g.As(i, [&] { at = ActionOn<Booster::DecoyActionController>(g, i, decoy)->Object()->GetPosition(); });
        return at;
    };
    const Vector3 start = where(0);
    g.Frames(60);
    EXPECT_GT(Vector3::Distance(where(0), start), 0.5f);
    for (int i = 1; i < kClients; ++i)
        EXPECT_LT(Vector3::Distance(where(i), where(0)), 0.5f) << "client " << i;
    // The seeker stands on the decoy with its catch window open on the master's copy.
    const Vector3 at = where(0);
    g.As(0, [&] {
        auto* seeker = CopyOf(g, 0, "player1");
        seeker->SetPositionAndRotation(at - Vector3(0, 0, 0.8f), Quaternion::identity);
    });
    ASSERT_TRUE(g.RunUntil(
        [&] {
            bool ready = false;
            g.As(0, [&] { ready = CopyOf(g, 0, "player1")->CollisionController()->IsHitboxCreateCompleted(); });
            return ready;
        },
        3));
    g.As(0, [&] {
        CopyOf(g, 0, "player1")->SetPositionAndRotation(where(0) - Vector3(0, 0, 0.8f), Quaternion::identity);
    });
    g.Frames(2);
    // Its catch window opens (the window's own timing runs on real time, so it is opened here directly).
    g.As(0, [&] {
        auto* hitbox = CopyOf(g, 0, "player1")->CollisionController()->GetHitboxTransform();
        ASSERT_NE(hitbox, nullptr);
        hitbox->gameObject()->GetComponent<Players::HitBoxCollisionController<>>()->SetActivatedHitbox(true);
    });
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, decoy); }, 2));
    EXPECT_EQ(Events(g, 3, "Gameplay_matchAction_RegularMatchBoosterEnd", "boosterID=booster_decoy_01 isSuccess=true"),
              1);

    // Bloodlust: the seeker's trace markers live while the use does.
    const Guid trace = Use(g, "player2", "booster_bloodlust_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::BloodlustActionController>(g, trace));
    std::string source;
    g.As(1, [&] { source = ActionOn<Booster::BloodlustActionController>(g, 1, trace)->Object()->SourceId(); });
    auto traceMarkers = [&](int i) {
        size_t count = 0;
        g.As(i, [&] { count = g.peers[i]->gameplay->GetClueController()->GetMarkerTrace(source).size(); });
        return count;
    };
    EXPECT_TRUE(g.RunUntil([&] { return traceMarkers(1) > 0; }, 3));

    // A forged early end from a plain client changes nothing anywhere.
    g.As(2, [&] {
        auto* agent = ActionOn<Booster::BloodlustActionController>(g, 2, trace)->Object()->BoosterAgent();
        g.Client(2).RemoteCall(agent->PhotonView()->ViewId(), Booster::BoosterRpcController::RpcDeactivateActionBooster,
                               Network::DeactivateBoosterActionData(trace).Serialize());
    });
    g.Frames(10);
    EXPECT_TRUE(g.All([&](int i) { return ActionOn<Booster::BloodlustActionController>(g, i, trace) != nullptr; }));
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, trace); }, 9));
    g.Frames(10);
    EXPECT_EQ(traceMarkers(1), 0u);

    // Second wind: the blocked hit made its user immortal on the master; its client teleports it onto the mesh.
    Place(g, 2, Vector3(3, 0, 10));
    g.Frames(10);
    g.As(0, [&] { CopyOf(g, 0, "player3")->GetStatusController()->SetImmortal(true); });
    const Guid wind = Use(g, "player3", "booster_secondwind_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::SecondWindActionController>(g, wind));
    auto* own = ActionOn<Booster::SecondWindActionController>(g, 2, wind)->Object();
    ASSERT_TRUE(g.RunUntil([&] { return own->HasTeleported(); }, 2));
    g.As(2, [&] {
        auto* player = CopyOf(g, 2, "player3");
        Korvel::Platform::Navigation::NavMeshHit hit;
        // A standing player carves the mesh round itself (its radius and the agents'), so the mesh is sought
        // just beyond that hole.
        EXPECT_TRUE(Korvel::Platform::Navigation::NavMesh::SamplePosition(player->Position(), hit, 1.0f));
        EXPECT_FLOAT_EQ(player->GetStatusController()->InjuredSpeedMultiplier(), 0.5f);
    });
    g.As(0, [&] { EXPECT_TRUE(CopyOf(g, 0, "player3")->GetStatusController()->IsImmortal()); });
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, wind); }, 7));
    g.Frames(5);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto* status = CopyOf(g, i, "player3")->GetStatusController();
            EXPECT_FALSE(status->IsImmortal()) << "client " << i;
            EXPECT_EQ(status->InjuredSpeedMultiplier(), 1.0f) << "client " << i;
        });

    // A use still running at the result ends there; afterwards every table is empty and each use sent one use
    // event (with what its user still owns) and one end event on its user's client only.
    const Guid last = Use(g, "player2", "booster_scanner_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::ScannerActionController>(g, last));
    g.As(0, [&] { g.peers[0]->gameplay->FinishGameplay(); });
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }); }, 60));
    g.Frames(5);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(Boosters(g, i)->ActionCount(), 0u) << "client " << i;
    EXPECT_EQ(Events(g, 1, "Gameplay_matchAction_RegularMatchBoosterEnd", "boosterID=booster_scanner_01"), 2);
    EXPECT_EQ(Events(g, 1, "Gameplay_matchAction_RegularMatchBoosterEnd", "boosterID=booster_bloodlust_01"), 1);
    EXPECT_EQ(Events(g, 2, "Gameplay_matchAction_RegularMatchBoosterEnd", "boosterID=booster_secondwind_01"), 1);
    EXPECT_EQ(Events(g, 3, "Gameplay_matchAction_RegularMatchBoosterEnd"), 1);
    EXPECT_EQ(Events(g, 0, "Gameplay_matchAction_RegularMatchBoosterEnd"), 0);
    const std::string use = "Gameplay_matchAction_RegularMatchBoosterUse";
    EXPECT_EQ(Events(g, 1, use, "playerRole=seeker boosterID=booster_scanner_01 remainingAmount=3"), 2);
    EXPECT_EQ(Events(g, 1, use, "boosterID=booster_bloodlust_01 remainingAmount=4"), 1);
    EXPECT_EQ(Events(g, 1, use), 3);
    EXPECT_EQ(Events(g, 2, use, "playerRole=hider boosterID=booster_secondwind_01 remainingAmount=5"), 1);
    EXPECT_EQ(Events(g, 2, use), 1);
    EXPECT_EQ(Events(g, 3, use, "boosterID=booster_decoy_01 remainingAmount=2"), 1);
    EXPECT_EQ(Events(g, 3, use), 1);
    EXPECT_EQ(Events(g, 0, use), 0);
}

TEST(BoosterScenario, AFlashbangBlindsTheSeekerInSightAndTheBlindingEndsEverywhereAfterTheMasterLeaves) {
    Match m;
    RoomGame& g = m.g;
    // The hider throws between the seeker in the open (client 1) and the master's seeker behind a wall.
    const Vector3 sky(0, 60, 0);
    Place(g, 2, sky);
    Place(g, 1, sky + Vector3(0, 0, 3));
    Place(g, 0, sky + Vector3(0, 0, -3));
    Place(g, 3, sky + Vector3(30, 0, 0));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            GameObject* wall = GameObject::Create("TestWall");
            wall->SetTag("Obstacle");
            wall->transform().SetPosition(sky + Vector3(0, 0.75f, -1.5f));
            wall->AddComponent<Korvel::Engine::BoxCollider>()->SetSize(Vector3(4, 3, 0.2f));
        });
    g.Frames(30);
    std::vector<std::vector<bool>> shown(kClients);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            Boosters(g, i)->BoosterEffectActive.Subscribe(
                &shown[i], [&shown, i](bool on, const Booster::BoosterType*) { shown[i].push_back(on); });
        });
    const Guid bang = Use(g, "player3", "booster_flashbang_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::FlashbangActionController>(g, bang));
    ASSERT_TRUE(g.RunUntil([&] { return shown[1] == std::vector<bool>{true}; }, 2));
    EXPECT_TRUE(shown[0].empty());
    EXPECT_TRUE(shown[2].empty() && shown[3].empty());
    EXPECT_TRUE(ActionOn<Booster::FlashbangActionController>(g, 1, bang)->IsSuccess());
    EXPECT_EQ(Events(g, 2, "Gameplay_matchAction_RegularMatchBoosterUse", "boosterID=booster_flashbang_01 remainingAmount=1"),
              1);

    // The master leaves mid-use; the next master ends the use and its object, and the blinding ends with it.
    g.As(0, [&] { Boosters(g, 0)->BoosterEffectActive.Unsubscribe(&shown[0]); });
    g.Client(0).LeaveRoom();
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, bang, {1, 2, 3}); }, 5));
    ASSERT_TRUE(g.RunUntil([&] { return shown[1] == std::vector<bool>{true, false}; }, 2));
    g.Frames(30);
    EXPECT_EQ(shown[1], (std::vector<bool>{true, false}));
    for (int i = 1; i < kClients; ++i)
        g.As(i, [&] { Boosters(g, i)->BoosterEffectActive.Unsubscribe(&shown[i]); });
}

TEST(BoosterScenario, TheNextMasterTakesOverARunningScannerAndAWalkingDecoy) {
    Match m;
    RoomGame& g = m.g;
    // The decoy walks on a floor high above the stage; the seeker's scanner stands by the hider, off that floor.
    const Vector3 sky(0, 60, 0);
    Floor(g, sky + Vector3(-10, 0, 10), 12);
    Place(g, 0, sky + Vector3(30, 0, 0));
    Place(g, 1, sky);
    Place(g, 2, sky + Vector3(1.5f, 0, 0));
    Place(g, 3, sky + Vector3(-10, 0, 10));
    g.Frames(30);
    const Guid decoy = Use(g, "player4", "booster_decoy_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::DecoyActionController>(g, decoy));
    const Guid scan = Use(g, "player2", "booster_scanner_01");
    ASSERT_TRUE(ArrivedEverywhere<Booster::ScannerActionController>(g, scan));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return CopyOf(g, i, "player3")->IsWarningSignShown(); }); },
                           2));
    EXPECT_FALSE(ActionOn<Booster::ScannerActionController>(g, 1, scan)->IsSuccess());

    // The master leaves. The next one arms the scanner, taking the hider already inside as entering.
    const std::vector<int> rest = {1, 2, 3};
    g.Client(0).LeaveRoom();
    int master = -1;
    ASSERT_TRUE(g.RunUntil(
        [&] {
            for (int i : rest)
                if (g.Client(i).IsMasterClient())
                    master = i;
            return master > 0;
        },
        3));
    ASSERT_TRUE(g.RunUntil([&] { return ActionOn<Booster::ScannerActionController>(g, master, scan)->IsSuccess(); },
                           2));
    // It walks the decoy, whose pose streams to the others.
    auto where = [&](int i) {
        Vector3 at;
        g.As(i, [&] { at = ActionOn<Booster::DecoyActionController>(g, i, decoy)->Object()->GetPosition(); });
        return at;
    };
    g.Frames(5);
    const Vector3 handedOver = where(master);
    g.Frames(45);
    EXPECT_GT(Vector3::Distance(where(master), handedOver), 0.3f);
    for (int i : rest)
        EXPECT_LT(Vector3::Distance(where(i), where(master)), 0.5f) << "client " << i;

    // And it watches for hits: a live hit box on its copy ends the decoy as a success everywhere.
    g.As(master, [&] {
        GameObject* box = GameObject::Create("TestHitBox");
        box->SetTag("HitBox");
        box->transform().SetPosition(where(master));
        auto* trigger = box->AddComponent<Korvel::Engine::BoxCollider>();
        trigger->SetSize(Vector3(3, 3, 3));
        trigger->SetIsTrigger(true);
        box->AddComponent<LiveHitbox>();
    });
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, decoy, rest); }, 3));
    EXPECT_EQ(Events(g, 3, "Gameplay_matchAction_RegularMatchBoosterEnd", "boosterID=booster_decoy_01 isSuccess=true"),
              1);

    // When the scanner ends under the new master, the hider's sign goes after the time-out on every client left.
    ASSERT_TRUE(g.RunUntil([&] { return HeldNowhere(g, scan, rest); }, 6));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !CopyOf(g, i, "player3")->IsWarningSignShown(); },
                                              rest); },
                           4));
}

}  // namespace
