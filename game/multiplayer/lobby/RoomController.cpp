/*
 * Turns the match controller's room notifications into a match start, and a final score into an
 * end report. Each room update refreshes the ready flag, then tries in turn to begin the
 * countdown, start the match and cancel either. The flags isSelecting and isStarting stay up after
 * their routines finish, so later updates cannot begin the same step twice; a cancel, the start of
 * gameplay or a full stop lowers them. For the end report, EndRoutine waits on flags that
 * OnReportFinished sets. Room queries cache nothing and give false, zero or an empty value when
 * there is no room.
 */
#include "game/multiplayer/lobby/RoomController.h"

#include <algorithm>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/StageId.h"
#include "game/match/rules/TeamController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Lobby {

using NetworkMatch::RavoDuzazMatchController;
using NetworkMatch::RoomInfo;
using NetworkMatch::RoomOperationResult;
using ::Korvel::Utilities::SharedContext;

namespace {
// Getters that return a const reference need a string that outlives the call, so they return this
// one when there is no room or match id.
const std::string kEmpty;
}

// A null match controller is looked up once, here, and Subscribe is called nowhere else; without
// one, no match events arrive. The other three collaborators are kept as plain pointers, so any
// that are given must outlive this object.
RoomController::RoomController(GameData::GameDataManager* data, GameMode::GameModeController* mode,
                               RavoDuzazMatchController* match, Team::TeamController* team)
    : gameDataManager(data), gameModeController(mode), matchController(match), teamController(team) {
    if (matchController.Get() == nullptr)
        matchController.Reset(RavoDuzazMatchController::Get());
    Subscribe();
}

RoomController::~RoomController() {
    Dispose();
}

RavoDuzazMatchController* RoomController::Match() const {
    // Held by id and generation: a destroyed match controller reads as absent.
    return matchController.Get();
}

const RoomInfo* RoomController::CurrentRoom() const {
    auto* match = Match();
    return match != nullptr ? match->CurrentRoomInfo() : nullptr;
}

// Handlers are keyed by this object and capture it, so an event added here needs its counterpart
// in Unsubscribe, or it could call into a destroyed controller.
void RoomController::Subscribe() {
    auto* match = Match();
    if (match == nullptr || isSubscribed)
        return;
    isSubscribed = true;
    match->OnRoomInfoUpdated.Subscribe(this, [this](const RoomInfo& record) { OnRoomInfoUpdated(record); });
    match->OnLeaveRoomResult.Subscribe(this, [this](const RoomOperationResult& r) { OnLeaveRoomResult(r); });
    match->OnStartMatchResult.Subscribe(this, [this](const RoomOperationResult& r) { OnStartMatchResult(r); });
    match->OnRavoduzazGameplayStarted.Subscribe(this, [this](const RoomInfo& record) { OnGameplayStarted(record); });
    match->OnOtherPlayerEnteredRoom.Subscribe(this, [this](const PlayerTeamInfo& p) { OtherPlayerJoined.Invoke(p); });
    match->OnOtherPlayerLeftRoom.Subscribe(this, [this](const PlayerTeamInfo& p) { OtherPlayerLeft.Invoke(p.PlayerId); });
    match->OnReportGameplayResultFinished.Subscribe(
        this, [this](bool success, const NetworkBackend::MatchResultResponseModel* r) { OnReportFinished(success, r); });
}

void RoomController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    auto* match = Match();
    if (match == nullptr)
        return;
    match->OnRoomInfoUpdated.Unsubscribe(this);
    match->OnLeaveRoomResult.Unsubscribe(this);
    match->OnStartMatchResult.Unsubscribe(this);
    match->OnRavoduzazGameplayStarted.Unsubscribe(this);
    match->OnOtherPlayerEnteredRoom.Unsubscribe(this);
    match->OnOtherPlayerLeftRoom.Unsubscribe(this);
    match->OnReportGameplayResultFinished.Unsubscribe(this);
}

// Can run more than once: empty handles are skipped and Unsubscribe returns early. The destructor
// needs it because waiting routines use this object and must not resume after it is gone.
void RoomController::Dispose() {
    StopAllProcess();
    Unsubscribe();
}

void RoomController::StopRoutine(Engine::RoutineHandle& handle) {
    if (handle)
        if (auto* helper = Utilities::CoroutineHelper::Get())
            helper->Stop(handle);
    // Emptied even when the shared helper is gone, so no later stop or restart works from a stale
    // handle.
    handle = {};
}

void RoomController::StopAllProcess() {
    StopRoutine(selectionRoutine);
    StopRoutine(startRoutine);
    StopRoutine(teamRoutine);
    StopRoutine(endRoutine);
    // A stopped routine cannot lower a flag, so all are reset here; isSelecting left up would
    // block the next countdown. An end report stopped this way raises neither MatchEnded nor
    // MatchEndFailed.
    currentPlayerAmount = 0;
    isSelecting = false;
    isStarting = false;
    isEnding = false;
}

// --- queries ---

bool RoomController::IsMatchStart() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr && room->IsMatchStarted;
}
bool RoomController::IsPrivateRoom() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr && !room->Password.empty();
}
bool RoomController::IsRoomMaster() const {
    auto* match = Match();
    return match != nullptr && match->IsLocalPlayerAHost();
}
bool RoomController::IsMasterPause() const {
    auto* match = Match();
    return match != nullptr && match->IsMasterClientPaused();
}
bool RoomController::IsAllPlayersReady() const {
    auto* match = Match();
    return match != nullptr && match->IsAllPlayersReady();
}
bool RoomController::IsEnoughPlayer() const {
    auto* match = Match();
    return match != nullptr && match->IsEnoughPlayer();
}
bool RoomController::IsEnoughtSeeker() const {
    auto* match = Match();
    return match != nullptr && match->IsEnoughSeeker();
}
bool RoomController::IsLocalPlayerReady() const {
    auto* match = Match();
    return match != nullptr && match->IsLocalPlayerReadyToStart();
}
std::vector<RoomController::PlayerTeamInfo> RoomController::GetPlayerTeamInfo() const {
    std::vector<PlayerTeamInfo> players;
    if (const RoomInfo* room = CurrentRoom()) {
        players = room->SeekerTeamList;
        players.insert(players.end(), room->HiderTeamList.begin(), room->HiderTeamList.end());
    }
    return players;
}
// The reference points into the room record, so copy the id to keep it beyond the next room
// update.
const std::string& RoomController::GetRoomId() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr ? room->RoomId : kEmpty;
}
const std::string& RoomController::GetMatchId() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr && room->MatchId ? *room->MatchId : kEmpty;
}
const std::string& RoomController::GetMapId() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr ? room->SelectedMapId : kEmpty;
}
int RoomController::GetRoomMasterLevel() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr ? room->RoomMasterLevel : 0;
}
double RoomController::GetStartRoomTimestamp() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr ? room->StartRoomTimestamp : 0;
}
int RoomController::GetPlayerAmount() const {
    const RoomInfo* room = CurrentRoom();
    return room != nullptr ? room->GetPlayerCount() : 0;
}
std::string RoomController::GetLocalPlayerId() const {
    auto* match = Match();
    return match != nullptr ? match->GetLocalPlayerID() : std::string();
}
int RoomController::GetMinPlayerAmount() const {
    auto* data = gameDataManager != nullptr ? gameDataManager : SharedContext::Get<GameData::GameDataManager>();
    return data != nullptr ? data->GetGameConfig().MinPlayerPerRoom : 0;
}
// Seconds left until the timestamp, never negative: at time 100, a timestamp of 105 gives 5 and
// one of 98 gives 0. Engine time is the starting value, which the mode controller's game time may
// replace.
float RoomController::GetDurationFromTimestamp(float timestamp) const {
    float now = Engine::Time::time();
    if (gameModeController != nullptr)
        gameModeController->TryGetGameTime(now);
    return std::max(timestamp - now, 0.0f);
}

// --- operations ---

void RoomController::SetReadyToStart(bool isReady) {
    if (auto* match = Match())
        match->SetPlayerReady(isReady);
}

void RoomController::SetMatchReadyToStart(bool isReady) {
    if (auto* match = Match())
        match->SetMatchReadyToStart(isReady);
}

// Without a match controller the failure is answered on the spot, so EndRoutine does not sit out
// its time limit. If no EndMatch is pending, OnReportFinished ignores the answer.
void RoomController::ReportEndMatchResult(const NetworkBackend::ScoreForValidation& resultData) {
    if (auto* match = Match())
        match->ReportGameplayResult(GetLocalPlayerId(), resultData);
    else
        OnReportFinished(false, nullptr);
}

void RoomController::EndMatch(const NetworkBackend::ScoreForValidation& resultData) {
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr)
        return;
    endRoutine = helper->Restart(endRoutine, EndRoutine(resultData));
}

// Sends the report, sleeps until OnReportFinished answers or the deadline passes, then raises
// either MatchEnded or MatchEndFailed. The score is taken by value because the routine outlives
// the call that started it.
Engine::Routine RoomController::EndRoutine(NetworkBackend::ScoreForValidation resultData) {
    // Set before the report goes out, because the answer can come inside that call, as it does
    // without a match controller; resetting the flags afterwards would wipe it out.
    isEnding = true;
    endAnswered = false;
    endSucceeded = false;
    ReportEndMatchResult(resultData);
    const float deadline = Engine::Time::RealtimeSinceStartup() + kMatchEndTimeoutSeconds;
    co_await Engine::WaitUntil{[this, deadline] {
        return endAnswered || Engine::Time::RealtimeSinceStartup() >= deadline;
    }};
    // The handle is emptied before any event, so a listener that disposes this controller does not
    // stop the routine calling it. With isEnding down, an answer after the time limit is ignored.
    endRoutine = {};
    isEnding = false;
    if (endAnswered && endSucceeded) {
        const NetworkBackend::MatchResultResponseModel result = matchResult;
        MatchEnded.Invoke(result);
        co_return;
    }
    // This default covers a timeout and a missing match controller. When a failure was answered
    // and the match controller exists, its last error code is used instead.
    std::string code = "2000208";
    if (!endAnswered) {
        Engine::Log::Error("RoomController: the end report had no answer in time");
        if (auto* match = Match())
            match->NotifyErrorMessageController(code, false, false);
    } else if (auto* match = Match()) {
        code = match->LastReportErrorCode();
    }
    MatchEndFailed.Invoke(code);
}

void RoomController::OnReportFinished(bool success, const NetworkBackend::MatchResultResponseModel* result) {
    if (!isEnding)
        return;
    endAnswered = true;
    // Success also needs a result body, because EndRoutine passes the stored copy to MatchEnded.
    endSucceeded = success && result != nullptr;
    if (result != nullptr)
        matchResult = *result;
}

// --- the start sequence ---

void RoomController::OnRoomInfoUpdated(const RoomInfo& record) {
    // The order matters: the flag must be fresh before the three steps read it, and the cancel
    // runs last so that it can undo what this same update has just begun.
    isMatchReadyToStart = record.isMatchReadyToStart;
    RoomInfoUpdated.Invoke();
    TrySelectSeeker();
    TryStartMatch();
    TryCancelStartMatch();
}

void RoomController::TrySelectSeeker() {
    const RoomInfo* room = CurrentRoom();
    if (!isMatchReadyToStart || room == nullptr || room->IsMatchStarted || isSelecting || !IsAllPlayersReady())
        return;
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr)
        return;
    isSelecting = true;
    selectionRoutine = helper->Restart(selectionRoutine, SelectionRoutine());
}

Engine::Routine RoomController::SelectionRoutine() {
    isSelecting = true;
    if (teamController != nullptr)
        teamController->AssignLocalPlayerId(GetLocalPlayerId());
    // TryCancelStartMatch compares later headcounts with this one to notice someone joining.
    currentPlayerAmount = GetPlayerAmount();
    const RoomInfo* room = CurrentRoom();
    // Copied out before the first wait, so the room pointer is not used after a suspension, when
    // it may be stale. With no room the start time is 0 and the countdown ends at once.
    const float startAt = room != nullptr ? room->StartMatchTimestamp : 0.0f;
    for (;;) {
        // Worked out anew from the timestamp on each pass, so late wake-ups do not add up. With
        // 2.5 seconds left, listeners get about 2.5, 1.5 and 0.5, then exactly 0.
        float left = GetDurationFromTimestamp(startAt);
        // A wait ends at a frame: what is left after the last step is the frame's rounding, not time to wait.
        if (left < 1e-3f)
            left = 0;
        MatchReadyUpdated.Invoke(true, left);
        if (left <= 0)
            break;
        co_await Engine::WaitForSeconds{std::min(left, 1.0f)};
    }
    // isSelecting is not lowered here: further room updates can come before the match starts, and
    // each could begin a new countdown.
    selectionRoutine = {};
    // Looked up again after the waits: the match controller may be gone and the host may have
    // changed, so whoever is host at zero selects.
    auto* match = Match();
    if (match != nullptr && match->IsLocalPlayerAHost())
        match->SelectSeeker();
}

void RoomController::TryStartMatch() {
    const RoomInfo* room = CurrentRoom();
    if (!isMatchReadyToStart || room == nullptr || room->IsMatchStarted || isStarting || !room->IsMasterUpdated ||
        !IsRoomMaster())
        return;
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr)
        return;
    isStarting = true;
    startRoutine = helper->Restart(startRoutine, StartRoutine());
}

Engine::Routine RoomController::StartRoutine() {
    isStarting = true;
    // This wait lets TryCancelStartMatch, which runs later in the same room update, stop the
    // routine before StartMatch is called.
    co_await Engine::NextFrame{};
    startRoutine = {};
    if (auto* match = Match())
        match->StartMatch();
}

// Cancels a pending start in two cases. More players than were counted, say 5 against 4, cancel it
// without StartMatchFailed; a room no longer marked ready cancels it with that event. A player
// leaving, 3 against 4, does not cancel it while the room stays ready.
void RoomController::TryCancelStartMatch() {
    const RoomInfo* room = CurrentRoom();
    if ((!isSelecting && !isStarting) || room == nullptr || room->IsMatchStarted)
        return;
    if (room->GetPlayerCount() > currentPlayerAmount) {
        isMatchReadyToStart = false;
        CancelStartMatch(false);
        return;
    }
    if (isMatchReadyToStart)
        return;
    CancelStartMatch(true);
}

// Flags and routines are settled before any event goes out, so a further not-ready update set off
// by a listener finds nothing pending and does not cancel again.
void RoomController::CancelStartMatch(bool raiseFailure) {
    isMatchReadyToStart = false;
    isSelecting = false;
    StopRoutine(selectionRoutine);
    isStarting = false;
    StopRoutine(startRoutine);
    MatchReadyUpdated.Invoke(false, 0.0f);
    if (raiseFailure)
        StartMatchFailed.Invoke(ResultFailureCause::MasterClientUnavailable);
    if (auto* match = Match())
        match->SetMatchReadyToStart(false);
}

// A refusal reaches listeners as MatchReadyUpdated(false, 0), without StartMatchFailed. Success
// only logs and reports the match; the flags stay up until OnGameplayStarted.
void RoomController::OnStartMatchResult(const RoomOperationResult& result) {
    if (!result.IsSuccess) {
        CancelStartMatch(false);
        return;
    }
    Engine::Log::Info("RoomController: match " + GetMatchId() + " started with " + std::to_string(GetPlayerAmount()) +
                      " players");
    if (auto* analytics = ::Korvel::Utilities::SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendMatchStartRegularMatch(GetMatchId(), GetPlayerAmount());
}

void RoomController::OnLeaveRoomResult(const RoomOperationResult&) {
    StopAllProcess();
    LeftRoom.Invoke();
}

void RoomController::OnGameplayStarted(const RoomInfo& record) {
    isSelecting = false;
    isStarting = false;
    // A countdown still running on this client must not report time left or select seekers once
    // play has begun.
    StopRoutine(startRoutine);
    StopRoutine(selectionRoutine);
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr)
        return;
    teamRoutine = helper->Restart(teamRoutine, TeamRoutine(record));
}

// The record is taken by value because the routine may wait for the teams, by which time the
// caller's reference may be gone.
Engine::Routine RoomController::TeamRoutine(RoomInfo record) {
    // Every client loads the stage the record names: an id that names no stage loads nothing.
    if (GameMode::StageId::FromString(record.SelectedMapId) == nullptr) {
        Engine::Log::Error("RoomController: the room's stage '" + record.SelectedMapId + "' names no stage");
        teamRoutine = {};
        if (auto* match = Match())
            match->NotifyErrorMessageController("2000207", false, false);
        co_return;
    }
    if (gameModeController != nullptr)
        gameModeController->SelectMode(GameMode::GameModes::RavoDuzaz);
    if (teamController != nullptr) {
        std::vector<std::string> seekers, hiders;
        for (const auto& p : record.SeekerTeamList)
            seekers.push_back(p.PlayerId);
        for (const auto& p : record.HiderTeamList)
            hiders.push_back(p.PlayerId);
        teamController->AssignLocalPlayerId(GetLocalPlayerId());
        teamController->CreateNewTeam(seekers, hiders);
        // MatchStarted is held back until the teams are assigned. Unlike EndRoutine, this wait has
        // no deadline; StopAllProcess ends it early.
        co_await Engine::WaitUntil{[this] { return teamController->IsTeamAssigned(); }};
    }
    // Emptied before MatchStarted, so a listener that stops all processes does not cut this
    // routine off before the analytics are sent.
    teamRoutine = {};
    const std::string stageId = record.SelectedMapId;
    MatchStarted.Invoke(stageId);
    SendMatchStartPlayer(record);
}

// Reports the local player's role and equipment. The player is found in two steps, from user id to
// actor number and from that to a team; if either fails, a log line is written and nothing is
// sent.
void RoomController::SendMatchStartPlayer(NetworkMatch::RoomInfo& record) {
    using ::Korvel::Utilities::SharedContext;
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    if (analytics == nullptr)
        return;
    auto* users = SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    const std::string playerId = data != nullptr && data->PlayerData ? data->PlayerData->Id : std::string();
    int actorNumber = 0;
    if (!record.TryGetActorNumber(playerId, actorNumber)) {
        Engine::Log::Info("Cannot get actorNumber for playerId : " + playerId);
        return;
    }
    NetworkMatch::PlayerTeamInfo* player = nullptr;
    Team::PlayerTeam team{};
    if (!record.TryGetPlayerAndTeam(actorNumber, player, team)) {
        Engine::Log::Info("Cannot get player team info for actor number : " + std::to_string(actorNumber));
        return;
    }
    EngineServicesHub::MatchStartRegularMatchPlayerParam param;
    param.MatchID = record.MatchId.value_or("");
    param.PlayerRole = Character::PlayerTeamHelper::GetPlayerRole(team, false);
    auto* root = SharedContext::Get<MainGame::GameController>();
    auto* equipment = root != nullptr ? root->GetEquipmentManager() : nullptr;
    // Without preset data the skin fields keep their defaults and the event is still sent; an
    // unset slot goes out as an empty string.
    if (const auto* preset = equipment != nullptr ? equipment->GetMyPresetData() : nullptr) {
        param.SkinHatID = preset->HatId().value_or("");
        param.SkinUpperID = preset->UpperBodyId().value_or("");
        param.SkinLowerID = preset->LowerBodyId().value_or("");
        param.SkinWeaponID = preset->WeaponId().value_or("");
        param.CactchingID = preset->CatchingEffectId().value_or("");
    }
    analytics->SendMatchStartRegularMatchPlayer(param);
}

}  // namespace Korvel::Hushling::Lobby
