/*
 * Runs one match on this client: it owns the per-match controllers, the phase state machine and
 * the phase timer. The master writes a state change and its start time as a room property; the
 * notice of that change sets the start time and switches the local machine. A timed phase counts
 * down to its start through TryTransitionState, starts the timer in GameplayPlay, and on time-up
 * leaves a pending change for the master to publish. Leaving or losing the connection switches to
 * End on this client alone. The asynchronous methods test for destruction after their waits,
 * because the match can be torn down meanwhile.
 */
#include "game/match/gameplay/GameplayController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "game/core/app/GameController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LogChannel.h"
#include "game/core/utilities/PhotonCountdownTimer.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/match/gameplay/GameplayLoadingState.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/gameplay/GameplayStateController.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/view/CameraController.h"
#include "game/match/results/GameplayResultController.h"
#include "game/multiplayer/lobby/RoomController.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/match/mode/PlayerActorDirectory.h"
#include "game/stage/buildings/ExploreStageController.h"
#include "game/stage/clues/ClueController.h"
#include "game/stage/controller/StageController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Gameplay {

using ::Korvel::Utilities::SharedContext;
using State::GameplayState;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;

HUSHLING_REGISTER_COMPONENT(GameplayController, "Korvel.Hushling.Gameplay.GameplayController")

GameplayController::GameplayController() = default;

// The state machine is dropped here and not in OnDestroy: an unfinished loading sequence holds this object's
// memory and reads its states until it sees the object destroyed.
GameplayController::~GameplayController() = default;

// Gives the phase timer the match time. The result of the query is ignored because a missing clock
// already sets the time to 0.
double GameplayController::MatchClock::GetNetworkTime() const {
    float time = 0;
    owner.TryGetCurrentGameTime(time);
    return time;
}

// Order matters here: the managers are fetched first because the controllers made below take them
// as arguments, and the state machine comes last because its first state already uses those
// controllers.
void GameplayController::Awake() {
    registration = SharedContext::Register<GameplayController>(this);
    gameController = SharedContext::Get<MainGame::GameController>();
    if (gameController != nullptr) {
        gameModeController = gameController->GetGameModeController();
        userDataManager = gameController->GetUserDataManager();
        equipmentManager = gameController->GetEquipmentManager();
        teamController = gameController->GetTeamController();
        lobbyController = gameController->GetLobbyController();
        gameDataManager.Reset(gameController->GetGameDataManager());
    }
    // Covers a scene without a game controller, or one whose game controller has no data manager.
    // If both sources fail the reference stays empty and the phases have no durations.
    if (!gameDataManager)
        gameDataManager.Reset(SharedContext::Get<GameData::GameDataManager>());
    if (gameModeController != nullptr)
        gameModeHandler = gameModeController->GameModeHandler();
    if (lobbyController != nullptr)
        roomController = lobbyController->GetRoomController();

    // Made before the result controller, which is given a raw pointer to it.
    playerGroupController = std::make_unique<Players::PlayerGroupController>(userDataManager, this, equipmentManager);
    stageController = std::make_unique<Stage::StageController>(this);
    boosterController = std::make_unique<Booster::BoosterController>(this);
    hidingObjectController = std::make_unique<HidingObject::HidingObjectController>(this);
    if (Engine::Runtime* runtime = GetRuntime())
        cameraController.Reset(runtime->FindObjectOfType<CameraController>());
    if (auto* cameras = cameraController.Get())
        cameras->Init();
    if (Engine::Runtime* runtime = GetRuntime())
        exploreStageController.Reset(runtime->FindObjectOfType<Stage::ExploreStageController>());
    if (auto* explore = GetExploreStageController())
        explore->Init(this);
    // Clue records name their owner by player id; peers judge the sender by the id each client vouches for.
    GameMode::PlayerActorDirectory::Publish(gameModeController, GameplayTeams::LocalPlayerId(teamController));
    clueController = std::make_unique<Stage::ClueController>(gameController, this, teamController);
    gameplayResultController = std::make_unique<GameplayResultController>(
        this, GetGameDataManager(), userDataManager, playerGroupController.get(), teamController, gameController);
    // The phase configuration is read before the machine is made: the
    // Loading entry starts the sequence at once, and in single player a whole match can chain from it.
    LoadGameplayConfig();
    stateController = std::make_unique<GameplayStateController>(this);
    // Comes after the machine is made, because Subscribe uses stateController without a null test.
    Subscribe();
}

Stage::ExploreStageController* GameplayController::GetExploreStageController() const {
    return static_cast<Stage::ExploreStageController*>(exploreStageController.Get());
}

GameData::GameDataManager* GameplayController::GetGameDataManager() const {
    return static_cast<GameData::GameDataManager*>(gameDataManager.Get());
}

void GameplayController::LoadGameplayConfig() {
    // Cleared before the null test, so without game data no phase has a duration and the
    // transition takes 0 seconds.
    gameplayPhaseDuration.Clear();
    gameplayPhaseTransitionDuration = 0;
    auto* data = GetGameDataManager();
    if (data == nullptr)
        return;
    for (const auto& [state, seconds] : data->GetGameplayPhaseDuration())
        gameplayPhaseDuration.Set(state, seconds);
    gameplayPhaseTransitionDuration = data->GetGameplayTransitionDuration();
}

// An empty result means the phase is not timed, which differs from a stored duration of 0:
// GameplayPlay starts no timer for the former but does for the latter.
std::optional<int> GameplayController::PhaseDuration(int state) const {
    const int* seconds = gameplayPhaseDuration.Find(state);
    return seconds != nullptr ? std::optional<int>(*seconds) : std::nullopt;
}

// --- Subscriptions ---

void GameplayController::Subscribe() {
    // Lets Unsubscribe do its work once, and do nothing if the match is disposed before it ever
    // subscribed.
    isSubscribed = true;
    // The machine reports state objects; they are reduced to their type numbers before they reach
    // this class's own StateStarted and StateEnded events.
    stateController->OnStarted.Subscribe(this, [this](State::BaseState* state) { OnStateStarted(state->Type()); });
    stateController->OnEnded.Subscribe(this, [this](State::BaseState* state) { OnStateEnded(state->Type()); });
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().GameplayStateChanged.Subscribe(this,
                                                                          &GameplayController::OnGameplayStateChanged);
    // When the teams report that play cannot go on, the match moves toward Result through the
    // master, unlike the disconnect handlers below, which end it on this client alone.
    GameplayTeams::SubscribeCannotContinueToPlay(teamController, this, [this] { FinishGameplay(); });
    if (lobbyController != nullptr) {
        lobbyController->Disconnected.Subscribe(this, &GameplayController::GoToEndState);
        if (auto* room = lobbyController->GetRoomController())
            room->OtherPlayerLeft.Subscribe(this, &GameplayController::OnOtherPlayerLeft);
    }
    // The room layer's own notice of a lost connection or of this client leaving: the match ends here either way.
    if (gameModeHandler != nullptr) {
        gameModeHandler->SubscribeDisconnected(this, [this] { GoToEndState(); });
        gameModeHandler->SubscribeLocalPlayerLeftRoom(this, [this] { GoToEndState(); });
    }
}

// A player who left the room leaves the teams first (which may end the match), then the player registry.
void GameplayController::OnOtherPlayerLeft(const std::string& playerId) {
    GameplayTeams::RemovePlayerTeam(teamController, playerId);
    if (playerGroupController)
        playerGroupController->RemovePlayer(playerId);
}

void GameplayController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (stateController) {
        stateController->OnStarted.Unsubscribe(this);
        stateController->OnEnded.Unsubscribe(this);
    }
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().GameplayStateChanged.Unsubscribe(
            this, &GameplayController::OnGameplayStateChanged);
    GameplayTeams::UnsubscribeCannotContinueToPlay(teamController, this);
    if (lobbyController != nullptr) {
        lobbyController->Disconnected.Unsubscribe(this, &GameplayController::GoToEndState);
        if (auto* room = lobbyController->GetRoomController())
            room->OtherPlayerLeft.Unsubscribe(this, &GameplayController::OnOtherPlayerLeft);
    }
    // The handler may have been replaced since: only the one subscribed to is told.
    if (gameModeHandler != nullptr && gameModeController != nullptr &&
        gameModeController->GameModeHandler() == gameModeHandler) {
        gameModeHandler->UnsubscribeDisconnected(this);
        gameModeHandler->UnsubscribeLocalPlayerLeftRoom(this);
    }
    // The timer is made by the first timed phase, so a match that ended earlier has none to let go
    // of.
    if (auto* phaseTimer = timer.Get()) {
        phaseTimer->TimeUp.Unsubscribe(this, &GameplayController::OnTimeUp);
        phaseTimer->TimeUpdated.Unsubscribe(this, &GameplayController::OnTimeUpdated);
    }
    if (gameplayResultController)
        gameplayResultController->UnSubscribe();
}

void GameplayController::OnDestroy() {
    Dispose();
}

void GameplayController::Dispose() {
    if (isDisposed)
        return;
    // Set before the teardown, so a call that comes back here during it returns at once.
    // OnGameplayStateChanged tests the same flag and ignores records that arrive late.
    isDisposed = true;
    // The clue controller follows the long-lived team controller: it lets go before the match does.
    if (clueController)
        clueController->Dispose();
    GameplayTeams::ResetTeam(teamController);
    if (stageController)
        stageController->Dispose();
    if (boosterController)
        boosterController->Dispose();
    if (hidingObjectController)
        hidingObjectController->Dispose();
    if (playerGroupController)
        playerGroupController->Dispose();
    Unsubscribe();
    registration.Release();
}

// --- State changes ---

std::optional<int> GameplayController::CurrentStateType() const {
    // Empty until the machine has been assigned, which includes the time its own constructor runs.
    // Most callers read that as Loading.
    return stateController ? stateController->CurrentStateType() : std::nullopt;
}

// Asks for a state change for the whole room. On a client that is not the master the call does
// nothing, so callers need not test for it. The machine is not switched here: the switch follows
// when the written record comes back through OnGameplayStateChanged.
void GameplayController::ChangeState(int state, float delayTime) {
    if (gameModeController == nullptr || !gameModeController->IsMasterClient())
        return;
    float now = 0;
    TryGetCurrentGameTime(now);
    // The record holds a point in match time and not a delay, so clients that receive it at
    // different moments share one start. At match time 120 with a delay of 3 it says 123.
    GameMode::ChangeGameplayStateActionData record(GameMode::NewRecord{}, state, now + delayTime);
    if (gameModeHandler != nullptr)
        gameModeHandler->SetRoomProperty(GameMode::GameModeConfig::ChangeGameplayStateKey, record);
}

// Switches this client's machine without telling the room and leaves startStateTime as it was.
void GameplayController::ChangeStateLocally(int state) {
    if (stateController)
        stateController->ChangeState(state);
}

void GameplayController::GoToEndState() {
    ChangeStateLocally(GameplayState::End);
}

void GameplayController::OnGameplayStateChanged(const GameMode::ChangeGameplayStateActionData& record) {
    if (isDisposed || IsDestroyed())
        return;
    // Must come before the switch: entering a timed phase starts a countdown that reads
    // startStateTime, and with the old value, already past, it would end at once.
    SetStartStateTime(record.StartTime);
    ChangeStateLocally(record.StateType);
}

// Catches up with the state already stored in the room, for a client that did not get the change
// notice. A missing property, one that is not text, or text that does not parse leaves the machine
// as it is.
void GameplayController::ApplyRoomGameplayState() {
    if (gameModeHandler == nullptr || (gameModeController != nullptr && gameModeController->IsSinglePlayerMode()))
        return;
    const auto value = gameModeHandler->GetRoomProperty(std::string(GameMode::GameModeConfig::ChangeGameplayStateKey));
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (text == nullptr)
        return;
    // Room properties come from the master alone (the room server refuses anyone else's).
    if (auto record = GameMode::BaseGameModeActionData::DeserializeAs<GameMode::ChangeGameplayStateActionData>(*text))
        OnGameplayStateChanged(*record);
}

void GameplayController::OnStateStarted(int type) {
    // A change owed from the state just left is settled by this one.
    if (pending && pending->fromState != type)
        pending.reset();
    if (!StateStarted.Empty())
        StateStarted.Invoke(type);
}

void GameplayController::OnStateEnded(int type) {
    if (!StateEnded.Empty())
        StateEnded.Invoke(type);
}

// --- Match clock ---

bool GameplayController::TryGetCurrentGameTime(float& time) const {
    if (gameModeHandler == nullptr || gameModeController == nullptr ||
        gameModeController->GameModeHandler() != gameModeHandler) {
        time = 0;
        return false;
    }
    time = gameModeHandler->GameTime();
    return true;
}

float GameplayController::GetRealTimeSinceStartup() const {
    return Engine::Time::RealtimeSinceStartup();
}

// Turns a timeout into a deadline for GetTimeoutPredicate. At match time 40 a timeout of 10 gives
// 50.
float GameplayController::GetTimestampWithTimeout(float timeout) const {
    float now = 0;
    TryGetCurrentGameTime(now);
    return now + timeout;
}

float GameplayController::VerifyPropertyTimeout() const {
    return gameModeController != nullptr ? gameModeController->VerifyPropertyTimeout()
                                         : GameMode::kDefaultVerifyPhotonPropertyTimeout;
}

// A missing clock counts as expired, since a wait for a clock that no longer runs would not end.
// The comparison is strict: a deadline of 50 is still open at exactly 50.
bool GameplayController::GetTimeoutPredicate(float timestamp) const {
    float now = 0;
    if (!TryGetCurrentGameTime(now))
        return true;
    return timestamp < now;
}

// The time is the planned start of the current state, while the frame number is taken at the
// moment of the call.
void GameplayController::SetStartGameTime() {
    startGameTime = startStateTime;
    startGameFrame = Engine::Time::FrameCount();
}

void GameplayController::SetEndGameTime() {
    endGameTime = startStateTime;
    endGameFrame = Engine::Time::FrameCount();
}

// Divides the frames drawn between the two marks by the match time between them. From second 20 at
// frame 600 to second 320 at frame 18600 it gives 18000 / 300 = 60.
float GameplayController::GetAverageFPS() const {
    const float seconds = endGameTime - startGameTime;
    // No time between the first phase and the result (a match cut short at once, or never started): no rate.
    if (!(seconds > 0))
        return 0;
    return static_cast<float>(endGameFrame - startGameFrame) / seconds;
}

// --- Loading barrier waits ---

Engine::Task<bool> GameplayController::CreateTeam() {
    // Holds the object's memory across the wait, so that IsDestroyed can still be asked
    // afterwards.
    auto keepAlive = KeepAlive();
    const float deadline = GetTimestampWithTimeout(VerifyPropertyTimeout());
    // Destruction also satisfies the condition, so the wait ends promptly when the match is torn
    // down.
    std::function<bool()> assigned = [this] { return IsDestroyed() || GameplayTeams::IsTeamAssigned(teamController); };
    std::function<bool()> expired = [this, deadline] { return GetTimeoutPredicate(deadline); };
    co_await Utilities::TaskUtility::WaitUntilWithTimeout(assigned, expired);
    // The wait can end by success, timeout or destruction, so the condition is tested again to
    // tell them apart.
    if (IsDestroyed() || !GameplayTeams::IsTeamAssigned(teamController))
        co_return false;
    // A match without a first team raises no event, yet the step still succeeds.
    if (const auto first = GameplayTeams::FirstTeamData(teamController); first && !CreateTeamCompleted.Empty())
        CreateTeamCompleted.Invoke(*first);
    co_return true;
}

Engine::Task<bool> GameplayController::CreatePlayer() {
    auto keepAlive = KeepAlive();
    // Starts the creation; the wait below then watches for every player to exist, for the deadline
    // or for destruction.
    playerGroupController->CreatePlayer();
    const float deadline = GetTimestampWithTimeout(VerifyPropertyTimeout());
    std::function<bool()> created = [this] { return IsDestroyed() || playerGroupController->IsAllPlayerCreated(); };
    std::function<bool()> expired = [this, deadline] { return GetTimeoutPredicate(deadline); };
    co_await Utilities::TaskUtility::WaitUntilWithTimeout(created, expired);
    if (IsDestroyed())
        co_return false;
    // After the wait the step depends on the local player alone: if that one exists it succeeds,
    // even when the deadline passed before the others were created.
    Players::PlayerController* me = playerGroupController->MyPlayer();
    if (me == nullptr) {
        DebugLogHelper::Log("[GameplayController] CreatePlayer : playerCharacter is null",
                            LogChannel::StagingAndDevelopment);
        co_return false;
    }
    // Done before the event, so its listeners find the camera already following the player.
    if (auto* cameras = cameraController.Get())
        cameras->SetupGameplayCamera(me->GetTransform());
    if (!CreatePlayerCompleted.Empty())
        CreatePlayerCompleted.Invoke(me);
    co_return true;
}

// --- Phase machinery ---

bool GameplayController::TryTransitionState() {
    float now = 0;
    TryGetCurrentGameTime(now);
    const float left = startStateTime - now;
    if (!StateTransition.Empty())
        StateTransition.Invoke(CurrentStateType().value_or(GameplayState::Loading), left);
    return left > 0;
}

void GameplayController::GameplayPlay() {
    const int state = CurrentStateType().value_or(GameplayState::Loading);
    Engine::Log::Info("GameplayPlay : " + std::to_string(state));
    // A phase without a configured duration gets no timer and raises none of the phase events
    // either.
    const auto duration = PhaseDuration(state);
    if (!duration)
        return;
    // Counted from the shared start time and not from now, so a client that enters the phase late
    // still ends it together with the others.
    SetTimer(startStateTime, static_cast<float>(*duration));
    // A time-up during SetTimer may already have moved the machine on (single player applies the next state at
    // once): the events belong to the phase that started the timer.
    InvokeGameplayStateEvent(state);
}

Utilities::PhotonCountdownTimer* GameplayController::PhaseTimer() const {
    return timer.Get();
}

// One timer serves all phases: the first call makes it and later calls only set it again. Clock
// and listeners are attached before it is set, because it can run out inside that very call.
void GameplayController::SetTimer(float startTime, float duration) {
    if (!timer) {
        auto* made = Utilities::CountdownTimer::Create<Utilities::PhotonCountdownTimer>(&transform());
        made->SetClock(&matchClock);
        made->TimeUp.Subscribe(this, &GameplayController::OnTimeUp);
        made->TimeUpdated.Subscribe(this, &GameplayController::OnTimeUpdated);
        timer.Reset(made);
    }
    timer->SetTimer(startTime, duration);
}

// The general PlayStateStarted comes before the event specific to the phase, so listeners of the
// latter find the general start handled. States not listed raise nothing.
void GameplayController::InvokeGameplayStateEvent(int state) {
    auto raise = [](Engine::Event<>& event) {
        if (!event.Empty())
            event.Invoke();
    };
    switch (state) {
        case GameplayState::PreDay1:
        case GameplayState::PreNight1:
            raise(PlayStateStarted);
            raise(PreStateStarted);
            break;
        case GameplayState::PlayDay1:
        case GameplayState::PlayNight1:
            raise(PlayStateStarted);
            break;
        case GameplayState::PlayDay2:
            raise(PlayStateStarted);
            raise(Day2StateStated);
            break;
        default:
            break;
    }
}

void GameplayController::OnTimeUp() {
    // Stopped before anything else: the next state may be applied inside GotoNextState and set
    // this timer again, and stopping it afterwards would end the new phase's count.
    if (auto* phaseTimer = timer.Get())
        phaseTimer->Dispose();
    if (!CountdownTimerTimeUp.Empty())
        CountdownTimerTimeUp.Invoke();
    GotoNextState();
}

void GameplayController::OnTimeUpdated(float remaining) {
    if (!CountdownTimerTimeUpdated.Empty())
        CountdownTimerTimeUpdated.Invoke(remaining);
}

// Does nothing when the current state has no successor. Otherwise the change is owed with the
// transition time as its delay: at match time 200 with a transition of 5 the next phase starts at
// 205.
void GameplayController::GotoNextState() {
    int next = 0;
    if (stateController && stateController->TryGetNextState(next))
        AskForPending(*CurrentStateType(), next, static_cast<float>(gameplayPhaseTransitionDuration));
}

void GameplayController::AskForPending(int fromState, int nextState, float delay) {
    // Replaces whatever change was owed before, published or not, so a finish that follows a
    // time-up in the same phase is still sent.
    pending = PendingChange{fromState, nextState, delay, false};
    PublishPendingIfMaster();
}

// Every client remembers the change its own timer (or finish test) calls for; the one that is master publishes
// it. A client that becomes master while the match still waits in that state publishes it then, so a master who
// leaves between the time-up and the publication does not stall the match.
void GameplayController::PublishPendingIfMaster() {
    // Update calls this each frame; the published flag keeps the same change from being written
    // again while the room's answer is on its way.
    if (!pending || pending->published || gameModeController == nullptr || !gameModeController->IsMasterClient())
        return;
    // The machine has already left the state this change was meant for, and publishing it now
    // would move the match from the wrong phase.
    if (CurrentStateType() != pending->fromState) {
        pending.reset();
        return;
    }
    // Set before the call: in single player the change can be applied inside ChangeState, and
    // OnStateStarted then clears pending, so nothing may touch it afterwards.
    pending->published = true;
    ChangeState(pending->nextState, pending->delay);
}

void GameplayController::GameplayLoading() {
    // Kept for the pause and resume reports; empty without a room controller.
    matchId = roomController != nullptr ? roomController->GetMatchId() : std::string();
}

void GameplayController::GameplayPreGame() {
    if (!OnPreGameState.Empty())
        OnPreGameState.Invoke();
}

void GameplayController::GameplayStart() {
    Engine::Log::Info("Gameplay Start!");
    if (!StartStateStarted.Empty())
        StartStateStarted.Invoke();
    // Sent directly and not as a pending change, so it takes effect only if this client is master
    // at this moment.
    ChangeState(GameplayState::PreDay1, static_cast<float>(gameplayPhaseTransitionDuration));
}

void GameplayController::FinishGameplay() {
    // The timer stops on every client first, so that a time-up cannot ask for the next phase in
    // place of the result.
    if (auto* phaseTimer = timer.Get())
        phaseTimer->Dispose();
    const int state = CurrentStateType().value_or(GameplayState::Loading);
    DebugLogHelper::Log("[GameplayController] FinishGameplay : Current State = " + std::to_string(state) + "[" +
                            std::to_string(state) + "]",
                        LogChannel::StagingAndDevelopment);
    // Outside the timed phases there is nothing to finish, so a call during Loading, Result or End
    // asks for no change. The delay of 0 lets Result start at the current match time.
    if (GameplayState::IsTimedPhase(state))
        AskForPending(state, GameplayState::Result, 0);
}

void GameplayController::ExitGameplay() {
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper != nullptr)
        helper->StopAll();
    // A repeated call replaces the earlier wait, so at most one of these routines is left to end
    // the match.
    StopCoroutine(exitRoutine);
    exitRoutine = StartCoroutine(WaitForResultThenEnd());
}

Engine::Routine GameplayController::WaitForResultThenEnd() {
    // Has no time limit: the routine stays until the machine reaches Result, then moves this
    // client alone to End.
    Engine::WaitUntil inResult{[this] { return CurrentStateType() == GameplayState::Result; }};
    co_await inResult;
    GoToEndState();
}

Engine::Task<> GameplayController::OnGameplayResult() {
    auto keepAlive = KeepAlive();
    if (!GameplayFinish.Empty())
        GameplayFinish.Invoke();
    // The flow starts after the Result state's entry, so its listeners see the state begun before any result.
    co_await Engine::Yield();
    // Tested after each wait, because a lost connection or an exit may have moved the machine to
    // End meanwhile, and a result must not be shown then.
    if (IsDestroyed() || CurrentStateType() != GameplayState::Result)
        co_return;
    const bool verified = gameplayResultController ? co_await gameplayResultController->VerifyResult() : false;
    if (IsDestroyed() || CurrentStateType() != GameplayState::Result)
        co_return;
    // Without a result to show (no record, a refused or failed report: its popup is up) the match ends here.
    if (!verified || !gameplayResultController->GetGameplayResult()) {
        GoToEndState();
        co_return;
    }
    const std::string stageId = roomController != nullptr ? roomController->GetMapId() : std::string();
    // Copied before the event is raised, so listeners keep a valid result even if one of them
    // changes what the controller holds.
    const GameplayResultObjective result = *gameplayResultController->GetGameplayResult();
    if (!OnResultState.Empty())
        OnResultState.Invoke(stageId, result);
}

// Raises the two restart events in order, waits half a second and asks for PreGame. Each client
// runs the events, but only the master's request changes the state.
Engine::Task<> GameplayController::RestartGameplay() {
    auto keepAlive = KeepAlive();
    if (!OnPreRestartGameplay.Empty())
        OnPreRestartGameplay.Invoke();
    if (!OnRestartGameplay.Empty())
        OnRestartGameplay.Invoke();
    co_await Engine::Delay(0.5f);
    if (IsDestroyed())
        co_return;
    ChangeState(GameplayState::PreGame, 0);
}

// --- Pause and resume ---

void GameplayController::OnApplicationPause(bool paused) {
    if (paused) {
        // Real time is used and not match time, so the length of a pause can be measured without a
        // room or a match clock.
        pauseTimeStamp = GetRealTimeSinceStartup();
        if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()) {
            analytics->SendMatchPauseRegularMatch(matchId, LocalPlayerRole());
            // Sent at once, because the system may suspend or end a paused application before a
            // later send.
            analytics->Flush();
        }
        return;
    }
    // Hosted on this root: a match destroyed before the frame passes reports nothing.
    if (auto* helper = Utilities::CoroutineHelper::Get())
        resumeRoutine = helper->Restart(resumeRoutine, ReportResume(), this);
}

Engine::Routine GameplayController::ReportResume() {
    co_await Engine::NextFrame{};
    // Rounded up to whole seconds: paused at 100.0 and resumed at 112.3 reports 13. The clamp
    // keeps the value within int, as converting a double outside that range is undefined.
    const double seconds = std::ceil(static_cast<double>(GetRealTimeSinceStartup()) - pauseTimeStamp);
    const int pauseTime =
        static_cast<int>(std::clamp(seconds, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendMatchResumeRegularMatch(matchId, LocalPlayerRole(), pauseTime);
}

// Gives None outside a room and before the local player exists, so the pause reports can be sent
// at any stage of the match.
Team::PlayerRole GameplayController::LocalPlayerRole() const {
    if (lobbyController == nullptr || !lobbyController->InRoom() || !playerGroupController)
        return Team::PlayerRole::None;
    const Players::PlayerController* me = playerGroupController->MyPlayer();
    return me != nullptr ? Character::PlayerTeamHelper::GetPlayerRole(me->CurrentPlayerTeam(), me->IsGhost())
                         : Team::PlayerRole::None;
}

// --- Frame and physics step ---

void GameplayController::Update() {
    // Runs before the state test and each frame, so a client that has just become master sends the
    // change the match is waiting for.
    PublishPendingIfMaster();
    const int state = CurrentStateType().value_or(GameplayState::Loading);
    // No game logic runs in Loading, while the players are still being made, nor in Result. End is
    // not excluded here.
    if (state == GameplayState::Loading || state == GameplayState::Result)
        return;
    if (playerGroupController)
        playerGroupController->UpdateLogic();
    if (boosterController)
        boosterController->UpdateLogic();
    if (stageController)
        stageController->UpdateLogic();
}

void GameplayController::FixedUpdate() {
    const int state = CurrentStateType().value_or(GameplayState::Loading);
    if (state == GameplayState::Loading)
        return;
    if (playerGroupController)
        playerGroupController->FixedUpdateLogic();
    // Players keep their physics step in Result and End, but the camera stops following from
    // Result on.
    if (state == GameplayState::Result || state == GameplayState::End)
        return;
    if (auto* cameras = cameraController.Get())
        cameras->FixedUpdateLogic();
}

}  // namespace Korvel::Hushling::Gameplay
