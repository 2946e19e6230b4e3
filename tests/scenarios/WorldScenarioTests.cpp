// A room match on "Stage01" through day and night: four clients in one room of the loopback room service on one
// manual clock. The players' characters are small stand-ins that answer the stage's interfaces the way players
// do (a clue while a hider, clearing markers while a first-team seeker, the local one changing the view inside a
// building) and are moved by setting their poses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/PlayerActorDirectory.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/rules/TeamController.h"
#include "game/match/view/CameraController.h"
#include "game/stage/buildings/BuildingController.h"
#include "game/stage/buildings/ExploreStageController.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/stage/clues/BaseMarker.h"
#include "game/stage/clues/ClueController.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "game/stage/clues/IClueNotifier.h"
#include "game/stage/clues/StaticMarker.h"
#include "game/stage/controller/StageController.h"
#include "game/stage/environment/DayCycleController.h"
#include "game/stage/environment/ILightVfxHandler.h"
#include "game/stage/environment/LightVfx.h"
#include "game/stage/environment/LightVolumnController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Volume.h"
#include "tests/gameplay/RoomGame.h"
#include "tests/gameplay/StageTestSupport.h"

namespace {

using namespace GameplayTest;
using Korvel::Engine::Vector3;
namespace Stage = Korvel::Hushling::Stage;
using GameMode::ClueActionData;
using GameMode::ClueMode;
using GameMode::MarkerType;

const std::vector<std::string> kSeekers = {"player2", "player3"};
const std::vector<std::string> kHiders = {"player1", "player4"};

// What the stage reaches of a player's character besides the players' own clue sources: its marker, building and
// light handlers.
struct StandIn final : Engine::Component,
                       Stage::IClueMarkerHandler,
                       Stage::IBuildingHandler,
                       Stage::ILightVfxHandler {
    std::string id;
    bool local = false;
    Team::TeamController* teams = nullptr;
    std::vector<bool> buildingCalls;
    std::vector<bool> lights;

    bool IsAffectWithMarker() const override {
        return teams->GetTeam(id) == Team::PlayerTeam::Seeker && teams->IsPlayerStillOnFirstTeam(id);
    }
    bool IsBuildingTargetLocalPlayer() const override { return local; }
    void SetTriggerBuilding(bool isEnter, const std::string&) override { buildingCalls.push_back(isEnter); }
    void SetActiveLightVfx(bool isDay) override { lights.push_back(isDay); }
};

// What one client saw.
struct Seen {
    std::vector<std::pair<int, bool>> cycles;
    std::vector<std::pair<bool, Team::PlayerRole>> locals;
    std::vector<std::string> explore;
    std::vector<std::pair<bool, size_t>> clues;
    int destroyed = 0;
    int ended = 0;
    std::map<std::string, StandIn*> players;
};

struct WorldRoom {
    RoomGame g;
    std::vector<Seen> seen = std::vector<Seen>(kClients);

    WorldRoom() {
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] {
                SignIn(RoomGame::Root(), g.peers[i]->id);
                // Long enough a day 2 for the clue's whole life.
                SharedContext::Get<GameData::GameDataManager>()->ParseDocument(R"({
                  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 3, "phase_pre_night1": 3,
                                            "phase_play_night1": 2, "phase_play_day2": 6, "phase_transition": 1}})");
            });
    }
    bool Reached(int i, int state) { return g.peers[i]->Find(state) != nullptr; }
    bool AllReached(int state) {
        return g.All([&](int i) { return Reached(i, state); });
    }
    Stage::DayCycleController* Cycle(int i) { return g.peers[i]->gameplay->GetStageController()->GetDayCycleController(); }

    // Every client watches its day cycle, explore view and clues, and gets a stand-in for every player.
    void Watch() {
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] {
                Seen* s = &seen[i];
                auto* gameplay = g.peers[i]->gameplay.Get();
                Cycle(i)->CycleUpdated.Subscribe(s, [s](int state, bool day) { s->cycles.emplace_back(state, day); });
                Cycle(i)->LocalCycleUpdated.Subscribe(
                    s, [s](bool day, Team::PlayerRole role) { s->locals.emplace_back(day, role); });
                auto* explore = gameplay->GetExploreStageController();
                ASSERT_NE(explore, nullptr);
                explore->ExploreStarted.Subscribe(s, [s] { s->explore.push_back("started"); });
                explore->ExploreEnded.Subscribe(s, [s] { s->explore.push_back("ended"); });
                auto* clues = gameplay->GetClueController();
                ASSERT_NE(clues, nullptr);
                clues->ClueStarted.Subscribe(s, [s](bool arrow, const std::vector<Stage::BaseMarker*>& markers) {
                    s->clues.emplace_back(arrow, markers.size());
                });
                clues->ClueDestroyed.Subscribe(s, [s](const Korvel::Hushling::Utilities::Guid&) { ++s->destroyed; });
                clues->ClueEnded.Subscribe(s, [s] { ++s->ended; });
                for (const std::string id : {"player1", "player2", "player3", "player4"}) {
                    auto* object = Engine::GameObject::Create("StandIn_" + id);
                    object->SetTag("Player");
                    object->SetLayer(Engine::LayerMask::NameToLayer("Player"));
                    object->AddComponent<Korvel::Engine::BoxCollider>()->SetSize(Vector3(0.6f, 1.8f, 0.6f));
                    auto* standIn = object->AddComponent<StandIn>();
                    standIn->id = id;
                    standIn->local = id == g.peers[i]->id;
                    standIn->teams = RoomGame::Root()->GetTeamController();
                    s->players[id] = standIn;
                }
            });
        // The match's own characters stand apart, outside every building and trigger, so only the stand-ins move
        // through the stage here.
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] {
                if (auto* me = g.peers[i]->gameplay->GetPlayerGroupController()->MyPlayer())
                    me->SetPosition(Vector3(60.0f + 4.0f * static_cast<float>(i), 0, 60.0f));
            });
    }
    void Place(const std::string& id, Vector3 at) {
        for (int i = 0; i < kClients; ++i)
            g.As(i, [&] { seen[i].players[id]->transform().SetPosition(at); });
    }
    size_t Markers(int i) { return g.peers[i]->gameplay->GetClueController()->MarkerCount(); }
    std::pair<float, float> Weights(int i) {
        std::pair<float, float> w;
        g.As(i, [&] {
            auto* lights = Cycle(i)->lightVolumnController.Get();
            w = {lights->dayVolume->weight(), lights->nightVolume->weight()};
        });
        return w;
    }
};

TEST(WorldScenario, ARoomMatchRunsThroughDayAndNightWithBuildingsTheExploreViewAndAClue) {
    WorldRoom room;
    RoomGame& g = room.g;
    ASSERT_TRUE(g.StartMatch(kSeekers, kHiders, "stage1"));
    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::Start); }, 20));
    room.Watch();
    room.Place("player1", {5, 0, 5});
    room.Place("player4", {-5, 0, -5});
    room.Place("player2", {0, 0, -10});
    room.Place("player3", {3, 0, -10});

    // PreDay1: only the seekers' clients (player2, player3) open the explore view, and close it when it ends.
    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::PlayDay1); }, 20));
    for (int i = 0; i < kClients; ++i) {
        const bool seeker = i == 1 || i == 2;
        const std::vector<std::string> expected =
            seeker ? std::vector<std::string>{"started", "ended"} : std::vector<std::string>{};
        EXPECT_EQ(room.seen[i].explore, expected) << "client " << i;
    }

    // A hider walks into the building: every client remaps his layers, only his own switches the view.
    uint32_t insideMask = 0;
    g.As(0, [&] { insideMask = g.peers[0]->gameplay->GetCameraController()->insideBuildingMask.value; });
    room.Place("player1", {-9, 0.5f, 9});
    g.Frames(3);
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            EXPECT_EQ(room.seen[i].players["player1"]->buildingCalls, std::vector<bool>{true}) << "client " << i;
            auto* building = g.peers[i]->runtime->FindObjectOfType<Stage::BuildingController>();
            ASSERT_NE(building, nullptr);
            auto* roof = building->buildingComponentList.at(0).Get();
            ASSERT_NE(roof, nullptr);
            EXPECT_EQ(roof->activeSelf(), i != 0) << "client " << i;
            auto* camera = Gameplay::CameraController::MainCamera();
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->cullingMask.value == insideMask, i == 0) << "client " << i;
        });
    room.Place("player1", {5, 0, 5});
    g.Frames(3);
    g.As(0, [&] {
        EXPECT_TRUE(g.peers[0]->runtime->FindObjectOfType<Stage::BuildingController>()->buildingComponentList.at(0)->activeSelf());
        EXPECT_NE(Gameplay::CameraController::MainCamera()->cullingMask.value, insideMask);
    });

    // A prop's night light that appears by day stays off; one that appears at night plays.
    auto propLight = [&](int i) {
        Stage::LightVfx* made = nullptr;
        g.As(i, [&] {
            auto* object = Engine::GameObject::Create("PropLight");
            object->SetActive(false);
            auto* particles = object->AddComponent<Korvel::Platform::Render::ParticleSystem>();
            particles->playOnAwake = false;
            made = object->AddComponent<Stage::LightVfx>();
            made->isInHidingObject = true;
            made->isDayLight = false;
            made->particles.emplace_back(particles);
            object->SetActive(true);
        });
        return made;
    };
    auto* dayProp = propLight(3);
    EXPECT_FALSE(dayProp->particles[0]->isEmitting());

    // PreNight1: every client fades to night.
    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::PreNight1); }, 20));
    g.Frames(110);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(room.Weights(i), std::make_pair(0.0f, 1.0f)) << "client " << i;
        EXPECT_EQ(room.seen[i].players["player1"]->lights, std::vector<bool>{false}) << "client " << i;
    }

    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::PlayNight1); }, 20));
    auto* nightProp = propLight(3);
    EXPECT_TRUE(nightProp->particles[0]->isEmitting());

    // PlayDay2: the first seeker's client sends one static clue; the hiders show it without arrows, its owner with
    // them, the other seeker not at all.
    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::PlayDay2); }, 20));
    ASSERT_TRUE(g.RunUntil([&] { return room.Markers(0) == 2 && room.Markers(1) == 2 && room.Markers(3) == 2; }, 3));
    EXPECT_EQ(room.seen[0].clues, (std::vector<std::pair<bool, size_t>>{{false, 2}}));
    EXPECT_EQ(room.seen[3].clues, (std::vector<std::pair<bool, size_t>>{{false, 2}}));
    EXPECT_EQ(room.seen[1].clues, (std::vector<std::pair<bool, size_t>>{{true, 2}}));
    EXPECT_TRUE(room.seen[2].clues.empty());
    EXPECT_EQ(room.Markers(2), 0u);

    // A forged clue from the other seeker's client in the owner's name is refused everywhere, and so is a forged
    // Destroy.
    g.As(2, [&] {
        auto* clues = g.peers[2]->gameplay->GetClueController();
        clues->BroadcastActivateStaticMarkerClueEvent("player2", "player2", clues->GetClues());
    });
    g.Frames(10);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(room.seen[i].clues.size(), i == 2 ? 0u : 1u) << "client " << i;
    // Nor does claiming the owner's id as one's own player id help, even from a lower actor than the owner's: an
    // id two actors claim names nobody.
    auto claim = [&](const std::string& id) {
        g.As(0, [&] { g.Client(0).SetLocalPlayerProperties({{GameMode::PlayerActorDirectory::PlayerIdKey, id}}); });
        g.Frames(10);
    };
    claim("player2");
    g.As(0, [&] {
        auto* clues = g.peers[0]->gameplay->GetClueController();
        clues->BroadcastActivateStaticMarkerClueEvent("player2", "player2", clues->GetClues());
    });
    g.Frames(10);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(room.seen[i].clues.size(), i == 2 ? 0u : 1u) << "client " << i;
    claim("player1");
    Vector3 markerAt;
    Korvel::Hushling::Utilities::Guid markerId;
    g.As(1, [&] {
        auto markers = g.peers[1]->runtime->FindObjectsOfType<Stage::StaticMarker>();
        ASSERT_FALSE(markers.empty());
        markerAt = markers[0]->GetPosition();
        markerId = markers[0]->ID;
    });
    g.As(3, [&] { g.peers[3]->gameplay->GetClueController()->BroadcastDestroyClueEvent("player2", "player2", markerId); });
    g.Frames(10);
    EXPECT_EQ(room.Markers(0), 2u) << "a Destroy from a hider's client is refused";

    // The first seeker walks into a marker: it goes on every client, the owner hears of it.
    room.Place("player2", markerAt);
    ASSERT_TRUE(g.RunUntil([&] { return room.Markers(0) == 1 && room.Markers(1) == 1 && room.Markers(3) == 1; }, 3));
    EXPECT_EQ(room.seen[1].destroyed, 1);
    EXPECT_EQ(room.seen[0].destroyed, 0);

    // Day again: the weights come back.
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !room.Cycle(i)->lightVolumnController->IsFading(); }); }, 3));
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(room.Weights(i), std::make_pair(1.0f, 0.0f)) << "client " << i;

    // The finish ends every client's clues.
    ASSERT_TRUE(g.RunUntil([&] { return room.AllReached(GameplayState::Result); }, 20));
    g.Frames(2);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(room.seen[i].ended, 1) << "client " << i;
        EXPECT_EQ(room.Markers(i), 0u);
        const std::vector<std::pair<int, bool>> cycles = {{GameplayState::PreDay1, true},
                                                          {GameplayState::PlayDay1, true},
                                                          {GameplayState::PreNight1, false},
                                                          {GameplayState::PlayNight1, false},
                                                          {GameplayState::PlayDay2, true}};
        EXPECT_EQ(room.seen[i].cycles, cycles) << "client " << i;
        ASSERT_EQ(room.seen[i].locals.size(), 5u);
        const auto role = i == 1 || i == 2 ? Team::PlayerRole::Seeker : Team::PlayerRole::Hider;
        EXPECT_EQ(room.seen[i].locals[2], std::make_pair(false, role)) << "client " << i;
        EXPECT_TRUE(g.peers[i]->errors.empty());
    }

    // The match root let go of the clues when the match ended: a later team change of the long-lived team rules
    // reaches no freed controller.
    std::vector<size_t> listeners(kClients);
    for (int i = 0; i < kClients; ++i) {
        g.As(i, [&] { listeners[i] = RoomGame::Root()->GetTeamController()->LocalPlayerTeamChanged.Count(); });
        g.Exit(i);
    }
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !g.peers[i]->gameplay; }); }, 10));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] {
            auto& changed = RoomGame::Root()->GetTeamController()->LocalPlayerTeamChanged;
            EXPECT_EQ(changed.Count(), listeners[i] - 1) << "client " << i;
            changed.Invoke(true);
        });
}

}  // namespace
