#pragma once

#include "services/backend/Deployment.h"
#include "services/stack/ServiceStack.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/TeamController.h"
#include "platform/engine/Ref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/rooms/RuntimeRoomHarness.h"

// Four game clients of a short match in one room of the loopback room service, each booted from the boot scene.
namespace GameplayTest {

namespace Engine = Korvel::Engine;
namespace RoomTesting = Korvel::Platform::Rooms::Testing;
using namespace Korvel::Hushling;
using Gameplay::GameplayController;
using ::Korvel::Utilities::SharedContext;
using MainGame::GameController;
using MainGame::GameStateType;
using State::GameplayState;

// A short match: four players, one seeker, phases of a few seconds with a one-second transition, and a two-second
// barrier time-out so a silent client holds the others back only briefly.
inline constexpr const char* kShortMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 3, "phase_pre_night1": 2,
                            "phase_play_night1": 3, "phase_play_day2": 2, "phase_transition": 1}
})";

inline constexpr double kFrame = 1.0 / 60;
inline constexpr int kClients = 4;

// The states a whole match passes through after Loading, in order (End is reached by the result screen's exit).
inline const std::vector<int> kWholeMatch = {GameplayState::PreGame,  GameplayState::Start,     GameplayState::PreDay1,
                                      GameplayState::PlayDay1, GameplayState::PreNight1, GameplayState::PlayNight1,
                                      GameplayState::PlayDay2, GameplayState::Result,    GameplayState::End};

// One client's view of the match, as its own events report it.
struct Peer {
    struct Applied {
        int state = 0;
        long frame = 0;       // the test's frame count when the state was entered
        float now = 0;        // this client's match clock then
        float startTime = 0;  // the start time the applied record named
    };
    std::string id;
    Engine::Runtime* runtime = nullptr;
    Engine::Ref<GameplayController> gameplay;
    bool attached = false;
    std::vector<Applied> applied;
    std::vector<Applied> phaseStarts;  // each phase timer start: the state, and when it started
    std::vector<std::string> errors;
    std::vector<std::pair<int, bool>> timeUps;  // each phase time-up: the state, and whether this client was master

    std::vector<int> States() const {
        std::vector<int> states;
        for (const auto& a : applied)
            states.push_back(a.state);
        return states;
    }
    const Applied* Find(int state) const {
        for (const auto& a : applied)
            if (a.state == state)
                return &a;
        return nullptr;
    }
};

// Game clients (four unless told), each booted from the boot scene in a runtime of its own, in one room of the
// loopback room service, all on the network's manual clock. Client 0 ("player1") created the room: it is the
// master. `matchData` replaces the game data's sections it names on every client.
class RoomGame {
public:
    AppTest::TempHome home;
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> services;
    RoomTesting::Match match;
    std::vector<std::unique_ptr<Peer>> peers;
    long frame = 0;

    explicit RoomGame(int clients = kClients, const char* matchData = kShortMatch) {
        // The games fetch their configuration from a stack of their own whose records name no backend: these
        // matches run on the room service alone.
        Korvel::Services::Stack::ServiceStackSettings settings;
        settings.startRoomServer = false;
        settings.logger = [](auto, std::string_view) {};
        services = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        EXPECT_TRUE(services->Start(&error)) << error;
        services->GetDeployment()->SetBackendAddress("127.0.0.1", 9);
        Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress(
            services->Addresses().backendBaseUrl, error);
        match.dataDirectory = HUSHLING_DATA_DIR;
        match.roomCapacity = std::max(clients, kClients);
        for (int i = 0; i < clients; ++i)
            match.Add();
        match.JoinAll();
        for (auto& process : match.processes) {
            auto peer = std::make_unique<Peer>();
            peer->id = process.client->UserId();
            peer->runtime = process.runtime.get();
            peers.push_back(std::move(peer));
            Engine::Runtime::Scope scope(*process.runtime);
            // No service stack runs behind these games: their hub clients stay off.
            Korvel::Generic::NetworkBackend::NetworkBackendManager::SetHubDisabled(*process.runtime, true);
            process.runtime->Scenes().LoadSceneAsync("InitialLoading");
        }
        // The start-up fetch answers in real time: each frame leaves the services a millisecond.
        auto atLogin = [&] { return All([&](int i) { return AppState(i) == GameStateType::Login; }); };
        for (int i = 0; i < 5000 && !atLogin(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(atLogin());
        // The login scene's components start before it is unloaded.
        Frames(2);
        for (int i = 0; i < Count(); ++i)
            As(i, [&] {
                GameController* root = Root();
                EXPECT_TRUE(root->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu)));
                auto* data = SharedContext::Get<GameData::GameDataManager>();
                ASSERT_NE(data, nullptr);
                EXPECT_TRUE(data->ParseDocument(matchData));
                Peer* peer = peers[i].get();
                root->GetErrorMessageController()->OnShowErrorMessage.Subscribe(
                    peer, [peer](const ErrorMessage::ErrorMessageDetails& details) {
                        peer->errors.push_back(details.errorCode);
                    });
                root->GetGameModeController()->SelectMode(GameMode::GameModes::RavoDuzaz);
                root->GetTeamController()->AssignLocalPlayerId(peer->id);
            });
        EXPECT_TRUE(RunUntil([&] { return All([&](int i) { return Client(i).HasServerTime(); }); }, 2));
    }

    ~RoomGame() {
        std::string ignored;
        Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress("", ignored);
        for (int i = 0; i < Count(); ++i)
            As(i, [&] {
                if (GameController* root = Root())
                    root->GetErrorMessageController()->OnShowErrorMessage.Unsubscribe(peers[i].get());
            });
    }

    int Count() const { return static_cast<int>(peers.size()); }
    Korvel::Platform::Rooms::RoomClient& Client(int i) { return *match.processes[i].client; }
    void As(int i, const std::function<void()>& f) {
        Engine::Runtime::Scope scope(*peers[i]->runtime);
        f();
    }
    static GameController* Root() { return SharedContext::Get<GameController>(); }
    std::optional<GameStateType> AppState(int i) {
        std::optional<GameStateType> state;
        As(i, [&] {
            if (GameController* root = Root(); root != nullptr && root->CurrentStateType())
                state = static_cast<GameStateType>(*root->CurrentStateType());
        });
        return state;
    }
    std::optional<int> MatchState(int i) {
        return peers[i]->gameplay ? peers[i]->gameplay->CurrentStateType() : std::nullopt;
    }
    float Now(int i) {
        float now = 0;
        As(i, [&] { Root()->GetGameModeController()->TryGetGameplayTime(now); });
        return now;
    }
    // Whether `holds` for each client of `who` (every client when empty).
    bool All(const std::function<bool(int)>& holds, const std::vector<int>& who = {}) {
        if (who.empty()) {
            for (int i = 0; i < Count(); ++i)
                if (!holds(i))
                    return false;
            return true;
        }
        return std::all_of(who.begin(), who.end(), holds);
    }

    // One frame of every client; then the match root of any client that has just made one is followed.
    void Frames(int n) {
        for (int k = 0; k < n; ++k) {
            match.Frame(kFrame);
            ++frame;
            for (int i = 0; i < Count(); ++i)
                Attach(i);
        }
    }
    // Frames until `done` holds or `seconds` of match time have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds && !done(); t += kFrame)
            Frames(1);
        return done();
    }

    // Every client sets up the teams (the master's table wins), then the master starts the match on `stageId`.
    bool StartMatch(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders,
                    const std::string& stageId = "stage1") {
        for (int i = 0; i < Count(); ++i)
            As(i, [&] { Root()->GetTeamController()->CreateNewTeam(seekers, hiders); });
        if (!RunUntil([&] { return All([&](int i) { return IsTeamAssigned(i); }); }, 2))
            return false;
        As(0, [&] { Root()->OnMatchStarted(stageId); });
        return RunUntil([&] { return All([&](int i) { return peers[i]->attached; }); }, 2);
    }
    bool IsTeamAssigned(int i) {
        bool assigned = false;
        As(i, [&] { assigned = Root()->GetTeamController()->IsTeamAssigned(); });
        return assigned;
    }
    // The result screen's exit on client i.
    void Exit(int i) {
        As(i, [&] {
            if (peers[i]->gameplay)
                peers[i]->gameplay->ExitGameplay();
        });
    }

private:
    void Attach(int i) {
        Peer* peer = peers[i].get();
        if (peer->attached)
            return;
        As(i, [&] {
            auto* gameplay = SharedContext::Get<GameplayController>();
            if (gameplay == nullptr)
                return;
            peer->attached = true;
            peer->gameplay.Reset(gameplay);
            gameplay->StateStarted.Subscribe(peer, [this, peer, gameplay](int state) {
                float now = 0;
                gameplay->TryGetCurrentGameTime(now);
                peer->applied.push_back({state, frame, now, gameplay->StartStateTime()});
            });
            gameplay->PlayStateStarted.Subscribe(peer, [this, peer, gameplay] {
                float now = 0;
                gameplay->TryGetCurrentGameTime(now);
                peer->phaseStarts.push_back({*gameplay->CurrentStateType(), frame, now, gameplay->StartStateTime()});
            });
            gameplay->CountdownTimerTimeUp.Subscribe(peer, [peer, gameplay] {
                peer->timeUps.emplace_back(*gameplay->CurrentStateType(),
                                           gameplay->GetGameModeController()->IsMasterClient());
            });
        });
    }
};

}  // namespace GameplayTest
