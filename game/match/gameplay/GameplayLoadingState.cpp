/*
 * Prepares a match on this client in five ordered steps: map, map set-up, teams, characters and a
 * final mark. A step that succeeds sets its flag, publishes all flags with a timestamp as a player
 * property, and then waits for the mode handler's matching condition. LoadingSequence drives this
 * as one coroutine over many frames, so the state may be left, re-entered or destroyed during a
 * wait, and the entry number is tested after each step. A failed check shows an error and sends
 * this client alone to End; otherwise PreGame is asked for and awaited.
 */
#include "game/match/gameplay/GameplayLoadingState.h"

#include <functional>
#include <string>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LogChannel.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayStateController.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StageId.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/stage/controller/StageController.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Gameplay {

using GameMode::IGameModeConditionViewer;
using State::GameplayState;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;
using Utilities::TaskUtility;

namespace {
constexpr float kMusicFadeOutSeconds = 1.0f;
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}
}  // namespace

void GameplayLoadingState::Initialize() {
    // The guard refuses PreGame while this client's own steps are unfinished, even if the master
    // has already published it. End has no guard, so a failed load can leave at once.
    gameplayStateController->AddStateTransition(Type(), GameplayState::PreGame, [this] { return AreStepsFinished(); });
    gameplayStateController->AddStateTransition(Type(), GameplayState::End);
}

void GameplayLoadingState::OnEnterState() {
    // Loading can be entered again from End, and flags kept from the earlier run would report
    // steps as done that have not run yet.
    loadStageFinished = loadStageDataFinished = loadTeamFinished = loadCharacterFinished = loadFinished = false;
    isError = false;
    loadCount = 0;
    isLoading = true;
    // Gives this run its own number. If a run started with 1 is still suspended when the state is
    // entered again, it wakes to find 2 here and stops at its next IsCurrentEntry test.
    ++entryCount;
    Sound::SoundPlayerHelper::Stop(&Sound::GameSoundGroupID::Music, true, kMusicFadeOutSeconds);
    // Not awaited: it runs across frames and holds the match root's memory until it ends.
    (void)LoadingSequence(gameplayController->KeepAlive(), entryCount);
}

void GameplayLoadingState::OnExitState() {
    isLoading = false;
}

bool GameplayLoadingState::IsCurrentEntry(int entry) const {
    // Tells a resumed coroutine whether it still belongs to the current match and run. It does not
    // look at isLoading or isError, which are separate tests.
    return !gameplayController->IsDestroyed() && entry == entryCount;
}

// The amounts passed during one load are 0.1, 0.2, 0.3, 0.3 and 0.1; they are shares that sum to
// 1.0, not rising positions.
void GameplayLoadingState::AddProgress(float amount) {
    if (auto* root = gameplayController->GetGameController())
        if (auto* loading = root->GetLoadingController())
            loading->SetProgress(amount);
}

Engine::Task<> GameplayLoadingState::LoadingSequence(std::shared_ptr<Engine::Object> keepAlive, int entry) {
    Engine::Log::Info("LoadingSequence...");
    gameplayController->GameplayLoading();
    if (auto* root = gameplayController->GetGameController())
        if (auto* loading = root->GetLoadingController())
            loading->Enable(MainGame::LoadingType::Progress);
    AddProgress(0.1f);
    co_await LoadMap();
    // The wait may outlast the scene or this run, so the sequence touches nothing more until this
    // has been tested.
    if (!IsCurrentEntry(entry))
        co_return;
    AddProgress(0.2f);
    co_await SetupMap();
    if (!IsCurrentEntry(entry))
        co_return;
    AddProgress(0.3f);
    co_await LoadTeam();
    if (!IsCurrentEntry(entry))
        co_return;
    AddProgress(0.3f);
    co_await LoadCharacter();
    if (!IsCurrentEntry(entry))
        co_return;

    // A failed step does not end the sequence by itself, as the tests above look only at
    // destruction and the entry number; this is where failure is acted on.
    if (!VerifyLoadingCondition()) {
        DebugLogHelper::Log("[GameplayLoadingState] LoadComplete : Load Error", LogChannel::StagingAndDevelopment);
        NotifyErrorMessage(kLoadErrorCode);
        gameplayController->ChangeStateLocally(GameplayState::End);
        co_return;
    }
    DebugLogHelper::Log("[GameplayLoadingState] LoadComplete : IsValid", LogChannel::StagingAndDevelopment);
    // Runs only after the check has passed, so a client that failed it does not publish the final
    // flag.
    co_await LoadFinish();
    if (!IsCurrentEntry(entry))
        co_return;
    DebugLogHelper::Log("[GameplayLoadingState] LoadComplete : All Load Finish", LogChannel::StagingAndDevelopment);
    AddProgress(0.1f);
    // Only the master publishes here; the other clients rely on the wait below to see them into
    // PreGame.
    gameplayController->ChangeState(GameplayState::PreGame, 0);
    co_await WaitForPreGame(entry);
    (void)keepAlive;
}

Engine::Task<> GameplayLoadingState::WaitForPreGame(int entry) {
    // The master's record may have come (and been refused) before this client's own steps were done: take the
    // room's current record once more.
    if (IsLoading())
        gameplayController->ApplyRoomGameplayState();
    // Twice the normal time-out: with a time-out of 10 seconds, the master gets 20 seconds from
    // now. The predicate is also true when there is no match clock, so the wait cannot hang for
    // lack of one.
    const float deadline = gameplayController->GetTimestampWithTimeout(2 * gameplayController->VerifyPropertyTimeout());
    std::function<bool()> left = [this, entry] { return !IsCurrentEntry(entry) || !IsLoading(); };
    std::function<bool()> expired = [this, deadline] { return gameplayController->GetTimeoutPredicate(deadline); };
    co_await TaskUtility::WaitUntilWithTimeout(left, expired);
    // The wait can end through either predicate, so left() is asked again; true means the state
    // was left or this run is over, and no error is due.
    if (left())
        co_return;
    Engine::Log::Warning("[GameplayLoadingState] No PreGame from the master in time");
    NotifyErrorMessage(kLoadErrorCode);
    gameplayController->ChangeStateLocally(GameplayState::End);
}

bool GameplayLoadingState::ConditionHolds(ConditionFlag flag) const {
    // A match always has a mode handler; without one there is nobody to wait for.
    if (gameModeHandler == nullptr)
        return true;
    return (gameModeHandler->GetCondition().*flag)();
}

Engine::Task<> GameplayLoadingState::WaitForCondition(ConditionFlag flag) {
    // WaitUntil gets no time-out, so ending this wait is up to VerifyWaitCondition, which is asked
    // again with a fresh value of the condition.
    std::function<bool()> done = [this, flag] { return VerifyWaitCondition(ConditionHolds(flag)); };
    co_await TaskUtility::WaitUntil(done);
}

Engine::Task<> GameplayLoadingState::LoadMap() {
    Engine::Log::Info("Map Loading...");
    if (!IsLoading())
        co_return;
    // The stage chosen when the match started (none for a test match without a signed-in player).
    std::string stageName;
    if (auto* users = ::Korvel::Utilities::SharedContext::Get<UserData::UserDataManager>())
        if (auto* user = users->UserData(); user != nullptr && user->UserDecision.SelectedStageID != nullptr)
            stageName = std::string(user->UserDecision.SelectedStageID->StageName());
    co_await gameplayController->GetStageController()->LoadMap(stageName);
    if (gameplayController->IsDestroyed() || !IsLoading())
        co_return;
    // The flag and the count must be set before LoadComplete, which builds the published record
    // from them; the later steps keep the same order.
    loadStageFinished = true;
    loadCount = 1;
    LoadComplete();
    co_await WaitForCondition(&IGameModeConditionViewer::IsLoadStageCompleted);
    Engine::Log::Info("Map Loaded");
}

Engine::Task<> GameplayLoadingState::SetupMap() {
    Engine::Log::Info("Map Setting...");
    if (!IsLoading())
        co_return;
    const bool ready = co_await gameplayController->GetStageController()->SetupMap();
    if (gameplayController->IsDestroyed() || !IsLoading())
        co_return;
    if (!ready) {
        Engine::Log::Info("Map Setting Failed");
        // Returning without LoadComplete leaves this step's flag false in the published record.
        isError = true;
        co_return;
    }
    loadStageDataFinished = true;
    loadCount = 2;
    LoadComplete();
    co_await WaitForCondition(&IGameModeConditionViewer::IsLoadStageDataCompleted);
    Engine::Log::Info("Map Setting Finished");
}

Engine::Task<> GameplayLoadingState::LoadTeam() {
    Engine::Log::Info("Team Loading...");
    if (!IsLoading())
        co_return;
    const bool assigned = co_await gameplayController->CreateTeam();
    if (gameplayController->IsDestroyed() || !IsLoading())
        co_return;
    if (!assigned) {
        Engine::Log::Info("Team Loading Failed");
        isError = true;
        co_return;
    }
    loadTeamFinished = true;
    loadCount = 3;
    LoadComplete();
    co_await WaitForCondition(&IGameModeConditionViewer::IsLoadTeamCompleted);
    Engine::Log::Info("Team Loaded");
}

Engine::Task<> GameplayLoadingState::LoadCharacter() {
    Engine::Log::Info("Player Loading...");
    if (!IsLoading())
        co_return;
    const bool created = co_await gameplayController->CreatePlayer();
    if (gameplayController->IsDestroyed() || !IsLoading())
        co_return;
    if (!created) {
        Engine::Log::Info("Player Loading Failed");
        isError = true;
        co_return;
    }
    auto* players = gameplayController->GetPlayerGroupController();
    const int createdPlayers = players != nullptr ? players->GetPlayerAmount() : 0;
    const int alivePlayers = GetAlivePlayerAmount();
    // More created players than alive records is accepted. With 4 alive records, 3 created players
    // fail and 4 pass.
    if (createdPlayers < alivePlayers) {
        Engine::Log::Info("All Player Loading Failed : " + std::to_string(createdPlayers) + " < " +
                          std::to_string(alivePlayers));
        isError = true;
        co_return;
    }
    loadCharacterFinished = true;
    loadCount = 4;
    LoadComplete();
    co_await WaitForCondition(&IGameModeConditionViewer::IsLoadCharacterCompleted);
    Engine::Log::Info("Player Loaded");
}

Engine::Task<> GameplayLoadingState::LoadFinish() {
    Engine::Log::Info("Load Finishing...");
    loadFinished = true;
    loadCount = 5;
    LoadComplete();
    co_await WaitForCondition(&IGameModeConditionViewer::IsLoadAllAssetsCompleted);
    Engine::Log::Info("Load Finished");
}

void GameplayLoadingState::LoadComplete() {
    if (!IsLoading())
        return;
    DebugLogHelper::Log("[GameplayLoadingState] LoadComplete : " + std::to_string(loadCount),
                        LogChannel::StagingAndDevelopment);
    float now = 0;
    gameplayController->TryGetCurrentGameTime(now);
    // The record is complete each time, not just the latest step: after the teams are assigned it
    // carries count 3 with the first three flags true. The timestamp is what GetAlivePlayerAmount
    // later judges a player by.
    GameMode::LoadGameplayAssetsCompletedActionData record(GameMode::NewRecord{}, now, loadCount);
    record.IsLoadStageCompleted = loadStageFinished;
    record.IsLoadStageDataCompleted = loadStageDataFinished;
    record.IsLoadTeamCompleted = loadTeamFinished;
    record.IsLoadCharacterCompleted = loadCharacterFinished;
    record.IsLoadAllAssetsCompleted = loadFinished;
    if (gameModeHandler != nullptr)
        gameModeHandler->SetPlayerProperty(GameMode::GameModeConfig::LoadGameplayAssetsCompletedKey, record);
}

int GameplayLoadingState::GetAlivePlayerAmount() const {
    const float timeout = gameplayController->VerifyPropertyTimeout();
    float now = 0;
    gameplayController->TryGetCurrentGameTime(now);
    int alive = 0;
    size_t roomPlayers = 0;
    if (gameModeHandler != nullptr) {
        const auto records = gameModeHandler->CollectPlayerRecords(
            std::string(GameMode::GameModeConfig::LoadGameplayAssetsCompletedKey));
        roomPlayers = records.size();
        // A player counts as alive if its last record is younger than twice the time-out. With a
        // time-out of 10 and now at 100, a record from 85 counts and one from exactly 80 does not;
        // a player without a record counts only in roomPlayers.
        for (const auto& player : records)
            if (player.record != nullptr && now - player.record->Timestamp < 2 * timeout)
                ++alive;
    }
    DebugLogHelper::Log("amount = " + std::to_string(alive) + " Photon = " + std::to_string(roomPlayers),
                        LogChannel::StagingAndDevelopment);
    return alive;
}

bool GameplayLoadingState::VerifyLoadingCondition() {
    if (!IsLoading())
        return false;
    DebugLogHelper::Log("[GameplayLoadingState] VerifyLoadingCondition : Start Verify",
                        LogChannel::StagingAndDevelopment);
    auto* root = gameplayController->GetGameController();
    auto* lobby = root != nullptr ? root->GetLobbyController() : nullptr;
    if (lobby == nullptr || lobby->GetRoomController() == nullptr)
        return false;
    DebugLogHelper::Log("[GameplayLoadingState] VerifyLoadingCondition : Have Room", LogChannel::StagingAndDevelopment);
    if (!VerifyCreatedPlayer())
        return false;
    // The end of a step's wait is not taken as proof, so the four conditions are read again.
    // IsLoadAllAssetsCompleted is left out because LoadFinish, which reports it, runs only after
    // this check.
    const bool stage = ConditionHolds(&IGameModeConditionViewer::IsLoadStageCompleted);
    const bool stageData = ConditionHolds(&IGameModeConditionViewer::IsLoadStageDataCompleted);
    const bool team = ConditionHolds(&IGameModeConditionViewer::IsLoadTeamCompleted);
    const bool character = ConditionHolds(&IGameModeConditionViewer::IsLoadCharacterCompleted);
    DebugLogHelper::Log(std::string("[GameplayLoadingState] VerifyLoadingCondition : ") + TrueFalse(stage) +
                            TrueFalse(stageData) + TrueFalse(team) + TrueFalse(character),
                        LogChannel::StagingAndDevelopment);
    return stage && stageData && team && character;
}

bool GameplayLoadingState::VerifyCreatedPlayer() {
    auto* players = gameplayController->GetPlayerGroupController();
    auto* data = gameplayController->GetGameDataManager();
    const int created = players != nullptr ? players->GetPlayerAmount() : 0;
    // Without game data the minimum is 0, so the test cannot fail; otherwise 3 created players
    // with a minimum of 4 are refused.
    const int minPlayers = data != nullptr ? data->GetMinPlayerPerRoom() : 0;
    DebugLogHelper::Log("[GameplayLoadingState] VerifyLoadingCondition : Create Player " + std::to_string(created) +
                            " < " + std::to_string(minPlayers),
                        LogChannel::StagingAndDevelopment);
    if (created < minPlayers)
        return false;
    int seekers = 0;
    if (players != nullptr)
        for (auto* player : players->GetAllPlayers())
            if (player->IsSeeker())
                ++seekers;
    const int minSeekers = data != nullptr ? data->GetMinSeekerPerRoom() : 0;
    DebugLogHelper::Log("[GameplayLoadingState] VerifyLoadingCondition : Seeker " + std::to_string(seekers) +
                            " >= " + std::to_string(minSeekers),
                        LogChannel::StagingAndDevelopment);
    // With a minimum of 1, a match without a seeker is refused even when enough players were
    // created.
    return seekers >= minSeekers;
}

// Shows nothing when the root or its error controller is null, so callers change the state
// themselves and do not depend on the message.
void GameplayLoadingState::NotifyErrorMessage(std::string_view code) {
    if (auto* root = gameplayController->GetGameController())
        if (auto* errors = root->GetErrorMessageController())
            errors->ShowError(std::string(code), false, false);
}

}  // namespace Korvel::Hushling::Gameplay
