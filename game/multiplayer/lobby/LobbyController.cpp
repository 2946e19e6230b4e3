/*
 * Takes the local player into a room and out again through routines that step on the shared
 * helper. A routine raises a flag such as isJoiningRoom, asks the match controller for the
 * operation and sleeps until the result handler lowers the flag; it then judges the outcome by
 * InRoom and raises the finishing event. Matchmaking adds a backend queue request, a list of room
 * ids to try and two timers. StopAllProcess is the common way back to idle, so a routine that may
 * reach it clears its own handle first.
 */
#include "game/multiplayer/lobby/LobbyController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/network/requests/SignalRStringRequestBase.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Lobby {

namespace NB = NetworkBackend;
using NetworkMatch::RavoDuzazMatchController;
using NetworkMatch::ResultFailureCause;
using NetworkMatch::RoomOperationResult;
using ::Korvel::Utilities::SharedContext;
using ConnectStatus = RavoDuzazMatchController::ConnectStatus;
using RoomStatus = RavoDuzazMatchController::RoomStatus;

namespace {

// One value for the whole process, returned by reference, so a new password applies from the next
// create or join request.
std::string& PasswordSetting() {
    static std::string password = "ClosedSuite";
    return password;
}

// Room ids are the backend's codes: letters and digits only.
bool IsWellFormedRoomId(const std::string& id) {
    // The cast to unsigned char matters because std::isalnum is undefined for negative values.
    // "AB12" passes; "AB-12", an empty id and one of 65 characters do not.
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string Seconds() {
    return std::to_string(Engine::Time::RealtimeSinceStartup());
}

EngineServicesHub::HushlingAnalyticsHandler* Analytics() {
    return SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
}

// The signed-in player's master level, its matchmaking priority.
int MasterLevel() {
    // Reads as 0 while no user data or player data is there, so the analytics calls need no check
    // of their own.
    auto* users = SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    return data != nullptr && data->PlayerData ? data->PlayerData->MasterLevel : 0;
}

// Rounds up but forgives clock noise: 3.2 gives 4, while 3.0000005 still gives 3 because a
// millionth is taken off first. Zero and negative spans give 0.
int WholeSecondsUp(double seconds) {
    return seconds > 0 ? static_cast<int>(std::ceil(seconds - 1e-6)) : 0;
}

const GameData::GameConfig* Config() {
    auto* data = SharedContext::Get<GameData::GameDataManager>();
    return data != nullptr ? &data->GetGameConfig() : nullptr;
}

}  // namespace

const std::string& LobbyController::PrivateRoomPassword() {
    return PasswordSetting();
}

void LobbyController::SetPrivateRoomPassword(std::string password) {
    PasswordSetting() = std::move(password);
}

LobbyController::LobbyController(MainGame::GameController* root, GameMode::GameModeController* gameMode,
                                 Team::TeamController* team)
    : gameController(root), gameModeController(gameMode), teamController(team) {
    matchController.Reset(RavoDuzazMatchController::Get());
    // The room controller has to exist before Subscribe, because the result handlers use it
    // without a null check.
    roomController = std::make_unique<RoomController>(root != nullptr ? root->GetGameDataManager() : nullptr,
                                                      gameMode, matchController.Get(), team);
    Subscribe();
}

LobbyController::~LobbyController() {
    Dispose();
}

RavoDuzazMatchController* LobbyController::Match() const {
    // Held by id and generation: a destroyed match controller reads as absent.
    return matchController.Get();
}

std::string LobbyController::LocalPlayerId() const {
    auto* users = SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    return data != nullptr && data->PlayerData ? data->PlayerData->Id : std::string();
}

// Events are registered with this object as the key, which is how Unsubscribe finds the lambdas
// again. The flag also tells Dispose whether there is anything left to tear down.
void LobbyController::Subscribe() {
    isSubscribed = true;
    if (gameController != nullptr) {
        gameController->OnPreRestart.Subscribe(this, &LobbyController::OnRestart);
        gameController->OnRestartErrorOccured.Subscribe(this, &LobbyController::OnRestart);
    }
    if (auto* match = Match()) {
        match->OnServerConnected.Subscribe(this, [this] { Connected.Invoke(); });
        match->OnServerDisconnected.Subscribe(this, [this](Platform::Rooms::DisconnectCause) {
            // Everything is stopped before the event goes out, so listeners already find the lobby
            // idle and can start something new.
            StopAllProcess();
            Disconnected.Invoke();
        });
        match->OnCreateRoomResult.Subscribe(this, [this](const RoomOperationResult& r) { OnCreateRoomResult(r); });
        match->OnJoinRoomResult.Subscribe(this, [this](const RoomOperationResult& r) { OnJoinRoomResult(r); });
        // Any answer ends the wait, success or failure; LeaveRoomRoutine then looks at the room
        // status itself.
        match->OnLeaveRoomResult.Subscribe(this, [this](const RoomOperationResult&) { isLeavingRoom = false; });
        match->OnPreLocalPlayerLeftRoom.Subscribe(this, [this](bool isLastPlayer) { OnPreLocalPlayerLeftRoom(isLastPlayer); });
        match->OnStartMatchResult.Subscribe(this, [this](const RoomOperationResult& r) { OnStartMatchResult(r); });
    }
}

void LobbyController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (gameController != nullptr) {
        gameController->OnPreRestart.Unsubscribe(this, &LobbyController::OnRestart);
        gameController->OnRestartErrorOccured.Unsubscribe(this, &LobbyController::OnRestart);
    }
    if (auto* match = Match()) {
        match->OnServerConnected.Unsubscribe(this);
        match->OnServerDisconnected.Unsubscribe(this);
        match->OnCreateRoomResult.Unsubscribe(this);
        match->OnJoinRoomResult.Unsubscribe(this);
        match->OnLeaveRoomResult.Unsubscribe(this);
        match->OnPreLocalPlayerLeftRoom.Unsubscribe(this);
        match->OnStartMatchResult.Unsubscribe(this);
    }
}

// Runs once: a second call, such as the destructor's after an explicit Dispose, finds isSubscribed
// false and returns. Matchmaking under way is ended like a cancel, with CreateRoomFinished(false)
// for the listeners, while the events are still connected.
void LobbyController::Dispose() {
    if (!isSubscribed)
        return;
    if (isMatchMaking) {
        isMatchMaking = false;
        StopAllProcess();
        CreateRoomFinished.Invoke(false);
        DisconnectFromServer();
    }
    if (queueMatchRequest) {
        queueMatchRequest->CancelTheRequest();
        queueMatchRequest.reset();
    }
    // StopAllProcess leaves this routine alone, so it is stopped here separately.
    Stop(leaveRoutine);
    if (roomController)
        roomController->Dispose();
    Unsubscribe();
    // Expires the weak pointers held by the queue callbacks, so an answer that arrives later
    // returns before touching this object.
    aliveToken.reset();
}

void LobbyController::OnRestart() {
    StopAllProcess();
    if (auto* match = Match())
        match->PrepareToRestart();
}

bool LobbyController::InRoom() const {
    auto* match = Match();
    return match != nullptr && match->CurrentRoomStatus() == RoomStatus::InRoom;
}

void LobbyController::DisconnectFromServer() {
    if (auto* match = Match())
        match->DisconnectFromServer(false);
}

// The handle is emptied even when there is no helper, so it never refers to a routine that was
// given up.
void LobbyController::Stop(Engine::RoutineHandle& handle) {
    if (handle)
        if (auto* helper = Utilities::CoroutineHelper::Get())
            helper->Stop(handle);
    handle = {};
}

// Stops the routines and lowers every flag they wait on. ConnectRoutine, GetRoomRoutine and
// JoinOrCreateRoutine have no handles here because they are awaited inside the others. A leave in
// progress is not stopped: lowering isLeavingRoom lets its wait end, and it finishes by itself.
void LobbyController::StopAllProcess() {
    Stop(matchMakingRoutine);
    Stop(createRoutine);
    Stop(joinRoutine);
    Stop(cancelableRoutine);
    Stop(timeoutRoutine);
    isMatchMaking = false;
    isCreatingRoom = false;
    isJoiningRoom = false;
    isLeavingRoom = false;
    isGettingRoom = false;
    if (queueMatchRequest) {
        queueMatchRequest->CancelTheRequest();
        queueMatchRequest.reset();
    }
    roomList.clear();
}

// --- operations ---

void LobbyController::MatchMaking() {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        matchMakingRoutine = helper->Restart(matchMakingRoutine, MatchMakingRoutine());
}

// Also the common ending for a timeout or a failed search. It does not check whether matchmaking
// runs, so a call while idle still raises CreateRoomFinished(false) and disconnects.
void LobbyController::CancelMatchMaking() {
    isMatchMaking = false;
    StopAllProcess();
    CreateRoomFinished.Invoke(false);
    DisconnectFromServer();
}

void LobbyController::CreateRoom() {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        createRoutine = helper->Restart(createRoutine, CreateRoomRoutine());
}

void LobbyController::JoinRoom(const std::string& roomId) {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        joinRoutine = helper->Restart(joinRoutine, JoinRoomRoutine(roomId));
}

void LobbyController::LeaveRoom() {
    if (auto* helper = Utilities::CoroutineHelper::Get())
        leaveRoutine = helper->Restart(leaveRoutine, LeaveRoomRoutine());
}

// --- routines ---

Engine::Routine LobbyController::ConnectRoutine() {
    auto* match = Match();
    if (match == nullptr)
        co_return;
    if (match->CurrentConnectStatus() == ConnectStatus::NotConnected)
        match->ConnectToServer();
    co_await Engine::WaitUntil{[this] {
        auto* m = Match();
        return m == nullptr || m->CurrentConnectStatus() == ConnectStatus::ServerConnected;
    }};
}

Engine::Routine LobbyController::CancelableTimer() {
    // Without a game config the wait is 0 seconds. The same fallback applies in TimeoutTimer.
    const GameData::GameConfig* config = Config();
    co_await Engine::WaitForSeconds{static_cast<float>(config != nullptr ? config->MatchMakingCancelableAfterSec : 0)};
    cancelableRoutine = {};
    if (isMatchMaking)
        OnMatchMakingCancelable.Invoke();
}

Engine::Routine LobbyController::TimeoutTimer() {
    const GameData::GameConfig* config = Config();
    co_await Engine::WaitForSeconds{static_cast<float>(config != nullptr ? config->MatchMakingTimeoutSec : 0)};
    // Cleared before CancelMatchMaking, whose StopAllProcess would otherwise stop the very routine
    // it is called from.
    timeoutRoutine = {};
    if (!isMatchMaking)
        co_return;
    OnMatchMakingTimeoutOrErrorOccured.Invoke();
    CancelMatchMaking();
}

// Runs quick matchmaking from start to end: starts the timers, connects, waits for room ids and
// tries them in order until one leads into a room. An empty list or a list without success ends in
// CancelMatchMaking. TimeoutTimer can end all of this at any wait.
Engine::Routine LobbyController::MatchMakingRoutine() {
    // Needs no null check, since MatchMaking starts this routine only through an existing helper.
    auto* helper = Utilities::CoroutineHelper::Get();
    isMatchMaking = true;
    startMatchMakingTimeStamp = Engine::Time::time();
    cancelableRoutine = helper->Restart(cancelableRoutine, CancelableTimer());
    timeoutRoutine = helper->Restart(timeoutRoutine, TimeoutTimer());
    // Listeners hear this again for each room id, because JoinOrCreateRoutine raises it too.
    JoinRoomStarted.Invoke(true);
    co_await ConnectRoutine();
    co_await GetRoomRoutine();
    if (queueMatchRequest) {
        queueMatchRequest->CancelTheRequest();
        queueMatchRequest.reset();
    }
    // Covers every way the search can fail: a refused queue request, a failed signal, and an empty
    // or malformed id all end the wait without adding to the list.
    if (roomList.empty()) {
        matchMakingRoutine = {};
        JoinRoomFinished.Invoke(false, false);
        OnMatchMakingTimeoutOrErrorOccured.Invoke();
        CancelMatchMaking();
        co_return;
    }
    // A copy, because the loop spans many frames while roomList can be cleared by StopAllProcess.
    const std::vector<std::string> ids = roomList;
    for (const std::string& roomId : ids) {
        co_await JoinOrCreateRoutine(roomId);
        if (InRoom()) {
            // The handle goes first so that StopAllProcess ends the two timers but not this
            // routine. The matchmaking flag stays up until here because the result handlers read
            // it for their reports.
            matchMakingRoutine = {};
            isMatchMaking = false;
            StopAllProcess();
            co_return;
        }
    }
    matchMakingRoutine = {};
    OnMatchMakingTimeoutOrErrorOccured.Invoke();
    CancelMatchMaking();
}

// Fills roomList through two separate answers. The backend's reply to the queue request only
// confirms the place in the queue, and the wait goes on; the room id comes later through the
// second callback, the push signal. A failed reply ends the wait at once, since no room will
// follow from it.
Engine::Routine LobbyController::GetRoomRoutine() {
    isGettingRoom = true;
    co_await ConnectRoutine();
    roomList.clear();
    const std::string playerId = LocalPlayerId();
    auto* backend = SharedContext::Get<Generic::NetworkBackend::NetworkBackendManager>();
    std::string connectionId;
    if (backend != nullptr && backend->SignalRController() != nullptr &&
        backend->SignalRController()->TryGetConnectionId(connectionId)) {
        // Sent ahead of the queue request so the backend has the current push connection, but not
        // awaited. A failure is logged and the search continues.
        std::make_shared<NB::UpdateSignalRBackendRequest>(playerId, connectionId, [](bool success, const auto*) {
            if (!success)
                Engine::Log::Error("Fail TO UpdateSignalRBackendRequest() before the match making!");
        })->RequestToBackend();
    } else {
        Engine::Log::Error("FAIL TO GET CONNECTION ID FROM THE SIGNALR CONTROLLER WHILE STARTING A MATCH MAKING!!");
    }
    // The callbacks may run after Dispose, so they check this token before using the captured
    // object.
    std::weak_ptr<int> alive = aliveToken;
    queueMatchRequest = std::make_shared<NB::QueueMatchBackendRequest>(
        playerId, kMapId,
        [this, alive](bool success, const NB::QueueMatchBackendRequest::Answer* answer) {
            if (alive.expired())
                return;
            Engine::Log::Info(std::string("MATCH MAKING REQUEST RECEIVED, NETWORK SUCCESS: ") +
                              (success ? "True" : "False") + ", TIME: " + Seconds());
            if (!success || answer == nullptr) {
                Engine::Log::Info("QueueMatch request has failed from the network layer.");
                isGettingRoom = false;
                return;
            }
            if (!answer->IsSuccess) {
                Engine::Log::Info("QueueMatch request has failed result from backend. error message: " +
                                  answer->Error.value_or(""));
                isGettingRoom = false;
                return;
            }
            OnMatchMakingQueueNumberReceived.Invoke(answer->Data.value_or(0));
            if (auto* analytics = Analytics())
                analytics->SendMatchMakingStart(answer->Data.value_or(0), MasterLevel());
        },
        [this, alive](bool success, const std::string&, const std::string& roomId) {
            if (alive.expired())
                return;
            Engine::Log::Info("SIGNAL_R MATCH MAKING RECEIVED, ROOM ID " + roomId + ", AT TIME " + Seconds() + " ");
            // Lowered before the checks, so a bad signal ends the wait as well; the list then
            // stays empty and the caller treats the search as failed.
            isGettingRoom = false;
            if (!success) {
                Engine::Log::Info("GetRoom signal request has failed.");
                return;
            }
            if (roomId.empty()) {
                Engine::Log::Info("GetRoom signal roomId is null or empty.");
                return;
            }
            if (!IsWellFormedRoomId(roomId)) {
                Engine::Log::Error("LobbyController: skipped a matchmaking room id that is no room code");
                return;
            }
            roomList.push_back(roomId);
        });
    queueMatchRequest->RequestToBackend();
    Engine::Log::Info("MATCH MAKING REQUEST SENT, TIME: " + Seconds());
    co_await Engine::WaitWhile{[this] { return isGettingRoom; }};
}

// The id is taken by value so the coroutine owns it across its waits. Depending on whether the
// room was there, the answer comes through OnJoinRoomResult or OnCreateRoomResult, and both lower
// isJoiningRoom.
Engine::Routine LobbyController::JoinOrCreateRoutine(std::string roomId) {
    isJoiningRoom = true;
    JoinRoomStarted.Invoke(isMatchMaking);
    Engine::Log::Info("JoinOrCreate " + roomId + " starts, TIME: " + Seconds());
    co_await ConnectRoutine();
    // Without a match controller no result would arrive, so the flag is lowered here to keep the
    // wait below from lasting forever.
    if (auto* match = Match())
        match->JoinOrCreateRoom(roomId, kMapId);
    else
        isJoiningRoom = false;
    co_await Engine::WaitWhile{[this] { return isJoiningRoom; }};
    Engine::Log::Info("JoinOrCreate " + roomId + " ends, TIME: " + Seconds());
    if (InRoom())
        JoinRoomFinished.Invoke(true, true);
    else
        JoinRoomFinished.Invoke(false, !isMatchMaking);
}

Engine::Routine LobbyController::CreateRoomRoutine() {
    isCreatingRoom = true;
    CreateRoomStarted.Invoke(isMatchMaking);
    co_await ConnectRoutine();
    if (auto* match = Match())
        match->CreateRoom(isPrivateRoom ? PrivateRoomPassword() : std::string(), kMapId);
    else
        isCreatingRoom = false;
    co_await Engine::WaitWhile{[this] { return isCreatingRoom; }};
    // Cleared before the events, so a listener that calls CreateRoom or StopAllProcess does not
    // stop the routine that is calling it.
    createRoutine = {};
    if (InRoom()) {
        CreateRoomFinished.Invoke(true);
    } else {
        CreateRoomFinished.Invoke(false);
        DisconnectFromServer();
    }
}

// By value, because JoinRoom only holds a reference to the caller's string, which may be gone when
// the routine resumes.
Engine::Routine LobbyController::JoinRoomRoutine(std::string roomId) {
    isJoiningRoom = true;
    JoinRoomStarted.Invoke(isMatchMaking);
    co_await ConnectRoutine();
    if (auto* match = Match())
        match->JoinRoom(roomId, PrivateRoomPassword());
    else
        isJoiningRoom = false;
    co_await Engine::WaitWhile{[this] { return isJoiningRoom; }};
    joinRoutine = {};
    if (InRoom())
        JoinRoomFinished.Invoke(true, true);
    else
        JoinRoomFinished.Invoke(false, !isMatchMaking);
}

Engine::Routine LobbyController::LeaveRoomRoutine() {
    isLeavingRoom = true;
    if (auto* match = Match())
        match->LeaveRoom();
    // The answer may never come (the backend is gone): the routine ends on its own after a bound.
    const float deadline = Engine::Time::RealtimeSinceStartup() + kLeaveTimeoutSeconds;
    co_await Engine::WaitUntil{
        [this, deadline] { return !isLeavingRoom || Engine::Time::RealtimeSinceStartup() >= deadline; }};
    leaveRoutine = {};
    // Read before the flag is lowered, because a flag still up at this point is the only sign that
    // the deadline ended the wait.
    const bool timedOut = isLeavingRoom;
    isLeavingRoom = false;
    if (timedOut)
        Engine::Log::Error("LobbyController: no answer to the leave request in time");
    auto* match = Match();
    // A timeout counts as having left. If an answer came but the match controller still reports a
    // room, LeftRoom is not raised, though the disconnect below follows in either case.
    if (timedOut || match == nullptr || match->CurrentRoomStatus() == RoomStatus::NotInRoom)
        LeftRoom.Invoke();
    DisconnectFromServer();
}

// --- results ---

void LobbyController::OnCreateRoomResult(const RoomOperationResult& result) {
    // Lowers both flags, since a join-or-create that had to make the room is answered here while
    // JoinOrCreateRoutine waits on isJoiningRoom.
    isCreatingRoom = false;
    isJoiningRoom = false;
    if (result.IsSuccess) {
        Engine::Log::Info("LobbyController: room " + roomController->GetRoomId() + " created" +
                          (isMatchMaking ? " by matchmaking" : ""));
        if (auto* analytics = Analytics()) {
            if (isMatchMaking) {
                // Ending up in a newly created room counts as a search that found nobody: the wait
                // is reported as a failure, then the new lobby.
                analytics->SendMatchMakingFail(MatchMakingWaitingSeconds());
                analytics->SendMatchMakingLobbyCreated(roomController->GetRoomId(), isPrivateRoom, MasterLevel());
            } else {
                analytics->SendLobbyRoomCreate(roomController->GetRoomId(), isPrivateRoom,
                                               roomController->GetRoomMasterLevel());
            }
        }
        return;
    }
    // Only matchmaking is wound up here. A plain create needs no more than the lowered flag, as
    // CreateRoomRoutine then raises the failure and disconnects itself.
    if (isMatchMaking) {
        isMatchMaking = false;
        StopAllProcess();
        CreateRoomFinished.Invoke(false);
        DisconnectFromServer();
    }
    if (auto* match = Match())
        match->NotifyErrorMessageController(result.ErrorCode, false, false);
}

void LobbyController::OnJoinRoomResult(const RoomOperationResult& result) {
    isJoiningRoom = false;
    if (result.IsSuccess) {
        Engine::Log::Info("LobbyController: joined room " + roomController->GetRoomId());
        if (auto* analytics = Analytics()) {
            if (isMatchMaking)
                analytics->SendMatchMakingSuccess(MatchMakingWaitingSeconds());
            // The room's own kind: a private room joined by its code counts as private.
            analytics->SendMatchMakingJoinLobby(roomController->GetRoomId(), roomController->IsPrivateRoom(),
                                                isMatchMaking, roomController->GetPlayerAmount());
        }
        return;
    }
    // These two causes concern the one room, so matchmaking goes on: MatchMakingRoutine wakes and
    // tries the next id. Any other cause ends the whole search. Outside matchmaking,
    // JoinRoomRoutine reports the failure.
    if (isMatchMaking && result.FailureCause != ResultFailureCause::BackendFailsToProcessRequest &&
        result.FailureCause != ResultFailureCause::PhotonFailsToJoinRoom) {
        isMatchMaking = false;
        StopAllProcess();
        CreateRoomFinished.Invoke(false);
        DisconnectFromServer();
    }
}

// Runs before the player is out, while the room's id, kind and level can still be read. Leaving
// after the match has started is not reported as a lobby exit.
void LobbyController::OnPreLocalPlayerLeftRoom(bool isLastPlayer) {
    auto* analytics = Analytics();
    if (analytics == nullptr || roomController->GetRoomId().empty() || roomController->IsMatchStart())
        return;
    const std::string roomId = roomController->GetRoomId();
    const bool isPrivate = roomController->IsPrivateRoom();
    const int level = roomController->GetRoomMasterLevel();
    if (isLastPlayer)
        analytics->SendLobbyRoomDestroy(roomId, isPrivate, level, RoomWaitingSeconds());
    else
        analytics->SendLobbyRoomExit(roomId, isPrivate, level, RoomWaitingSeconds());
}

void LobbyController::OnStartMatchResult(const RoomOperationResult& result) {
    // Only the room master reports, so the other players do not count the same start again.
    if (!result.IsSuccess || !roomController->IsRoomMaster())
        return;
    if (auto* analytics = Analytics())
        analytics->SendLobbyRoomStart(roomController->GetRoomId(), roomController->IsPrivateRoom(),
                                      roomController->GetRoomMasterLevel(), RoomWaitingSeconds());
}

int LobbyController::MatchMakingWaitingSeconds() const {
    return WholeSecondsUp(Engine::Time::time() - startMatchMakingTimeStamp);
}

int LobbyController::RoomWaitingSeconds() const {
    auto* match = Match();
    if (match == nullptr || roomController->GetRoomId().empty())
        return 0;
    // Both times come from the room's network clock rather than the local one, so they can be
    // subtracted from each other.
    return WholeSecondsUp(match->NetworkTime() - roomController->GetStartRoomTimestamp());
}

}  // namespace Korvel::Hushling::Lobby
