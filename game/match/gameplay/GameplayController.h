#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/core/utilities/INetworkClock.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/match/results/GameplayResultObjective.h"
#include "game/match/rules/PlayerRole.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
class BasePlayerModeController;
class ChangeGameplayStateActionData;
}  // namespace Korvel::Hushling::GameMode
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::Lobby {
class LobbyController;
class RoomController;
}  // namespace Korvel::Hushling::Lobby
namespace Korvel::Hushling::Players {
class PlayerController;
class PlayerGroupController;
}  // namespace Korvel::Hushling::Players
namespace Korvel::Hushling::Stage {
class StageController;
class ClueController;
class ExploreStageController;
}  // namespace Korvel::Hushling::Stage
namespace Korvel::Hushling::Utilities {
class PhotonCountdownTimer;
}
namespace Korvel::Hushling::Booster {
class BoosterController;
}
namespace Korvel::Hushling::HidingObject {
class HidingObjectController;
}

namespace Korvel::Hushling::Gameplay {

class CameraController;
class GameplayStateController;
class GameplayResultController;

// The root of one match: a component of the "Gameplay" scene, made once per match on every client and destroyed
// with the scene. It keeps the match clock (the start time of the current gameplay state on the mode handler's
// clock, and the phase timer), asks for every gameplay state change (only the room's master client publishes
// one; every client applies it when it arrives), raises the match events, and drives the per-frame and
// per-physics-step work of the players and the stage. Registered in the SharedContext while it lives.
//
// Time values are float seconds on the match clock of the mode handler: the room's shared network time in a room
// match, the engine's time since start in single player. Main thread only.
class GameplayController final : public Engine::Component {
public:
    GameplayController();
    ~GameplayController() override;

    // Callback fields.
    Engine::Event<> OnPreGameState;                   // PreGame entered, players on their spawn points
    // The verified match result is ready: the stage id and the result.
    Engine::Event<const std::string&, const GameplayResultObjective&> OnResultState;
    Engine::Event<> OnPreRestartGameplay;
    Engine::Event<> OnRestartGameplay;

    // Match events.
    Engine::Event<int> StateStarted;  // every entered state but the first Loading
    Engine::Event<int> StateEnded;
    Engine::Event<> StartStateStarted;
    Engine::Event<> PreStateStarted;                 // phases 3 and 5 start their timers
    Engine::Event<> PlayStateStarted;                // phases 3 to 7 start their timers
    Engine::Event<> Day2StateStated;                 // phase 7 starts its timer
    Engine::Event<int, float> StateTransition;       // state, seconds left before it begins; every frame
    Engine::Event<float> CountdownTimerTimeUpdated;  // seconds left of the phase
    Engine::Event<> CountdownTimerTimeUp;
    Engine::Event<Players::PlayerController*> CreatePlayerCompleted;
    Engine::Event<const Team::PlayerTeamTable&> CreateTeamCompleted;
    Engine::Event<> GameplayFinish;

    // Collaborators: the application root's long-lived controllers (null when the root lacks them) and the
    // per-match controllers this root owns.
    MainGame::GameController* GetGameController() const { return gameController; }
    GameMode::GameModeController* GetGameModeController() const { return gameModeController; }
    GameData::GameDataManager* GetGameDataManager() const;
    Team::TeamController* GetTeamController() const { return teamController; }
    Players::PlayerGroupController* GetPlayerGroupController() const { return playerGroupController.get(); }
    Stage::StageController* GetStageController() const { return stageController.get(); }
    Booster::BoosterController* GetBoosterController() const { return boosterController.get(); }
    HidingObject::HidingObjectController* GetHidingObjectController() const { return hidingObjectController.get(); }
    GameplayStateController* GetStateController() const { return stateController.get(); }
    GameplayResultController* GetGameplayResultController() const { return gameplayResultController.get(); }
    // The match scene's camera rig; null when the scene has none.
    CameraController* GetCameraController() const { return cameraController.Get(); }
    // The match's clues, made with the scene and disposed when the match ends (never null while it lives).
    Stage::ClueController* GetClueController() const { return clueController.get(); }
    // The scene's explore view; null when the scene has none.
    Stage::ExploreStageController* GetExploreStageController() const;

    // --- State changes ---
    // Master only: publishes "ChangeGameplayState" with `state` starting at now + delayTime (seconds).
    void ChangeState(int state, float delayTime);
    // This client's machine at once, without the room (a failed load, a lost connection, the exit button).
    void ChangeStateLocally(int state);
    // The current gameplay state id; none before the machine exists.
    std::optional<int> CurrentStateType() const;

    // --- Match clock ---
    void SetStartStateTime(float startTime) { startStateTime = startTime; }
    float StartStateTime() const { return startStateTime; }
    float StartGameTime() const { return startGameTime; }
    float EndGameTime() const { return endGameTime; }
    bool TryGetCurrentGameTime(float& time) const;
    float GetRealTimeSinceStartup() const;
    float GetTimestampWithTimeout(float timeout) const;
    // The time-out of every wait of the match for all clients (the game-mode controller's; its default without
    // one).
    float VerifyPropertyTimeout() const;
    // True when there is no match clock, or `timestamp` lies before the current match time.
    bool GetTimeoutPredicate(float timestamp) const;
    const std::string& GetMatchId() const { return matchId; }
    void SetStartGameTime();
    void SetEndGameTime();
    // Frames per second between the first phase and the result; 0 when no time passed between them.
    float GetAverageFPS() const;
    // The game data's phase durations (whole seconds by state id) and transition time.
    void LoadGameplayConfig();
    int PhaseTransitionDuration() const { return gameplayPhaseTransitionDuration; }
    std::optional<int> PhaseDuration(int state) const;

    // --- The loading barrier's waits ---
    Engine::Task<bool> CreatePlayer();
    Engine::Task<bool> CreateTeam();

    // --- Phase machinery (called by the states) ---
    // Raises StateTransition with the seconds left before the current state begins; true while some are left.
    bool TryTransitionState();
    // Starts the current phase's timer from StartStateTime and raises its phase events.
    void GameplayPlay();
    void GameplayLoading();
    void GameplayPreGame();
    void GameplayStart();
    // The continue-to-play test failed: stop the phase timer; in a timed phase the master asks for Result.
    void FinishGameplay();
    // The result screen's exit: once the match is in Result, this client goes to End.
    void ExitGameplay();
    Engine::Task<> OnGameplayResult();
    Engine::Task<> RestartGameplay();
    Utilities::PhotonCountdownTimer* PhaseTimer() const;

    // The application asks the match to end on this client (lost connection, left room).
    void GoToEndState();
    // Applies the room's current "ChangeGameplayState" record, if any, as if it had just arrived (for a client
    // that refused it while it was still loading). Nothing in single player, where there is no room.
    void ApplyRoomGameplayState();

protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    // Paused: the pause is reported to analytics and flushed at once, before the app is suspended. Resumed: a frame
    // later, the resume is reported with the seconds paused, a begun second counting as a whole one. The match
    // clock is the room's and runs on meanwhile; nothing else changes.
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    // The match clock as the phase timer reads it: the mode handler's clock, so single player and room matches
    // count against the same time line as their start times.
    class MatchClock final : public Utilities::INetworkClock {
    public:
        explicit MatchClock(const GameplayController& owner) : owner(owner) {}
        double GetNetworkTime() const override;

    private:
        const GameplayController& owner;
    };

    // A next state this client owes the match: the phase timer ran out (or the finish test failed) in `fromState`.
    // Published when this client is master then, or later if it becomes master while the match still waits in
    // `fromState` (the master who should have published it left).
    struct PendingChange {
        int fromState = 0;
        int nextState = 0;
        float delay = 0;
        bool published = false;
    };

    void Subscribe();
    void Unsubscribe();
    void Dispose();
    void OnGameplayStateChanged(const GameMode::ChangeGameplayStateActionData& record);
    void OnStateStarted(int type);
    void OnStateEnded(int type);
    void OnTimeUp();
    void OnTimeUpdated(float remaining);
    void GotoNextState();
    void SetTimer(float startTime, float duration);
    void InvokeGameplayStateEvent(int state);
    void AskForPending(int fromState, int nextState, float delay);
    void PublishPendingIfMaster();
    void OnOtherPlayerLeft(const std::string& playerId);
    Engine::Routine WaitForResultThenEnd();
    Engine::Routine ReportResume();
    // The local player's role as analytics report it: None outside a room or before the player exists.
    Team::PlayerRole LocalPlayerRole() const;

    MainGame::GameController* gameController = nullptr;
    GameMode::GameModeController* gameModeController = nullptr;
    GameMode::BasePlayerModeController* gameModeHandler = nullptr;
    UserData::UserDataManager* userDataManager = nullptr;
    Equipment::EquipmentManager* equipmentManager = nullptr;
    Team::TeamController* teamController = nullptr;
    Lobby::LobbyController* lobbyController = nullptr;
    Lobby::RoomController* roomController = nullptr;
    Engine::Ref<Engine::Component> gameDataManager;

    std::unique_ptr<Players::PlayerGroupController> playerGroupController;
    std::unique_ptr<Stage::StageController> stageController;
    std::unique_ptr<Booster::BoosterController> boosterController;
    std::unique_ptr<HidingObject::HidingObjectController> hidingObjectController;
    std::unique_ptr<GameplayStateController> stateController;
    std::unique_ptr<Stage::ClueController> clueController;
    std::unique_ptr<GameplayResultController> gameplayResultController;
    Engine::Ref<Engine::Component> exploreStageController;
    Engine::Ref<Utilities::PhotonCountdownTimer> timer;
    Engine::Ref<CameraController> cameraController;
    MatchClock matchClock{*this};

    Utilities::OrderedMap<int, int> gameplayPhaseDuration;
    int gameplayPhaseTransitionDuration = 0;
    float startStateTime = 0;
    float startGameTime = 0;
    float endGameTime = 0;
    int startGameFrame = 0;
    int endGameFrame = 0;
    std::string matchId;
    std::optional<PendingChange> pending;
    Engine::RoutineHandle exitRoutine;
    Engine::RoutineHandle resumeRoutine;
    float pauseTimeStamp = 0;  // real time since start-up at the last pause
    bool isSubscribed = false;
    bool isDisposed = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Gameplay
