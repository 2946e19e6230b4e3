/*
 * Runs one player's stay in a networked room, from connecting through creating, joining and
 * leaving a room to starting and ending a match. Room creation, password joins and match starts go
 * to a backend first and then to a room-service client whose callbacks land here, with
 * connectStatus and roomStatus deciding what may begin. The master edits currentRoomInfo and
 * publishes it as a room property, and other clients replace their copy when that property
 * changes. Update carries out work that callbacks postpone: a delayed disconnect, taking over as
 * master and the periodic sync.
 */
#include "game/multiplayer/network/RavoDuzazMatchController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/JsonHelper.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/StageId.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"
#include "platform/rooms/wire/EnetTransport.h"

namespace Korvel::Hushling::NetworkMatch {

HUSHLING_REGISTER_COMPONENT(RavoDuzazMatchController, "Korvel.Hushling.NetworkMatch.RavoDuzazMatchController");

namespace NB = NetworkBackend;
using ::Korvel::Utilities::SharedContext;
using Platform::Rooms::DisconnectCause;
using Platform::Rooms::Properties;
using Platform::Rooms::PropertyValue;
using Platform::Rooms::RoomClient;
using Platform::Rooms::RoomPlayer;
using Team::PlayerTeam;
using Utilities::DebugLogHelper;
using Utilities::JsonHelper;

namespace {

// Serves two purposes: refusals decided locally report this code, and GetSuitableErrorCode treats
// the same value coming from the backend as if no code had been sent.
constexpr const char* kDefaultCode = "9999999";
// Goes into results when a backend request brings no answer at all. Those branches report through
// the result event alone and show no error popup, unlike the branches for an answer that says
// failure.
constexpr const char* kNetworkFailureCode = "1000001";

// Returns null when the property holds another type, which is how callers turn away a value of the
// wrong kind without an exception. The pointer refers into the given value, so that value must
// outlive its use.
const std::string* AsString(const PropertyValue& value) {
    return std::get_if<std::string>(&value);
}

const char* StatusName(RavoDuzazMatchController::RoomStatus status) {
    switch (status) {
        case RavoDuzazMatchController::RoomStatus::NotInRoom: return "NotInRoom";
        case RavoDuzazMatchController::RoomStatus::CreatingRoom: return "CreatingRoom";
        case RavoDuzazMatchController::RoomStatus::JoiningRoom: return "JoiningRoom";
        case RavoDuzazMatchController::RoomStatus::InRoom: return "InRoom";
    }
    return "?";
}

// Code points of a UTF-8 text; names are limited in characters, not bytes.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    // In UTF-8 a continuation byte has the top bits 10, so counting the other bytes counts code
    // points. For the two bytes C3 A9 the mask gives C0, which counts, and then 80, which is
    // skipped, so the pair is one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Tells a numeric server address from an environment name such as "staging", which decides whether
// the connection bypasses the name server. It tests the shape of the text: hexadecimal digits with
// colons, or four dot-separated groups of one to three digits.
bool IsIpLiteral(const std::string& text) {
    if (text.empty())
        return false;
    // A colon marks the IPv6 form. Dots are accepted along with it because an IPv6 address may end
    // in a dotted IPv4 part.
    if (text.find(':') != std::string::npos)
        return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    int parts = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0)
                return false;
            // A group is checked and counted when its dot arrives, and the digit counter starts
            // again for the next group. An empty group, as in "1..2", has already been turned away
            // by the test for zero digits.
            ++parts;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (++digits > 3)
                return false;
        } else {
            return false;
        }
    }
    // The last group has no dot after it, so it is checked here. "1.2.3" ends with two dots
    // counted and fails, and "1.2.3." ends with three dots but no digits and fails too.
    return parts == 3 && digits > 0;
}

}  // namespace

RavoDuzazMatchController* RavoDuzazMatchController::Get() {
    return SharedContext::Get<RavoDuzazMatchController>();
}

// Exposes the three app ids to the engine under these field names. GetPhotonConnectionSetting
// later picks one of them by the server name in the remote configuration.
void RavoDuzazMatchController::Fields(Engine::FieldVisitor& visitor) {
    visitor("devAppId", devAppId);
    visitor("stagingAppId", stagingAppId);
    visitor("productionAppId", productionAppId);
}

// Keeps the object across scene loads and registers it, so that Get and other lookups through
// SharedContext find this instance until OnDestroy releases the registration.
void RavoDuzazMatchController::Awake() {
    Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<RavoDuzazMatchController>(this);
    std::random_device device;
    auto engine = std::make_shared<std::mt19937>(device());
    // Yields a uniform index from 0 to count - 1, so count must be at least 1. The generator sits
    // behind a shared pointer so that copies of the lambda advance one common state instead of
    // repeating each other's draws.
    randomIndex = [engine](int count) { return std::uniform_int_distribution<int>(0, count - 1)(*engine); };
}

// Caches the two managers. Methods that need them before this has run, or when the lookup gave
// null, ask SharedContext again, so they do not depend on Start having completed.
void RavoDuzazMatchController::Start() {
    userDataManager = SharedContext::Get<UserData::UserDataManager>();
    gameDataManager = SharedContext::Get<GameData::GameDataManager>();
    if (RoomClient* client = Client()) {
        // The client's own timeout is remembered before any setting changes it. It is the fallback
        // when the remote configuration gives no timeout, and EnsureClient passes it to a client
        // it makes.
        defaultDisconnectTimeout = client->DisconnectTimeoutMs();
        Attach(client);
    }
}

// Detaches from the client first so that it stops calling into this object, then sets the flag and
// drops the token that pending backend answers watch. An answer that arrives later finds its weak
// pointer expired and returns before it touches any member.
void RavoDuzazMatchController::OnDestroy() {
    Attach(nullptr);
    isDestroyed = true;
    aliveToken.reset();
    registration.Release();
}

// The client is asked for afresh on each use because the room network owns it and it can be
// replaced. Callers must be ready for null, which is the result when there is no runtime.
RoomClient* RavoDuzazMatchController::Client() const {
    Engine::Runtime* runtime = GetRuntime();
    return runtime != nullptr ? Platform::Rooms::RoomNetwork::Of(*runtime).Client() : nullptr;
}

// Moves the callback registration from the old client to the given one; null just detaches.
// Passing the client already attached does nothing, so repeated calls cannot register this object
// twice.
void RavoDuzazMatchController::Attach(RoomClient* client) {
    if (client == attachedClient)
        return;
    // The old client is touched only while it is still the network's current one. A client that
    // has been replaced may already be destroyed, and attachedClient would then be a dangling
    // pointer.
    if (attachedClient != nullptr && attachedClient == Client())
        attachedClient->RemoveCallbackTarget(this);
    attachedClient = client;
    if (client != nullptr) {
        client->AddCallbackTarget(this);
        // The master may close other players' connections (kicks).
        client->EnableCloseConnection(true);
        // A client already in a room before this component attached (a harness that joins rooms itself) counts as
        // in that room; no room record is made for it, and its connection stays the harness's own.
        if (roomStatus == RoomStatus::NotInRoom && client->InRoom())
            roomStatus = RoomStatus::InRoom;
    }
}

// Returns the current client or builds one with an ENet transport. The result is null when there
// is no runtime or the transport cannot be made; ConnectToServer treats that as a connection that
// did not start.
RoomClient* RavoDuzazMatchController::EnsureClient() {
    if (RoomClient* client = Client()) {
        Attach(client);
        return client;
    }
    Engine::Runtime* runtime = GetRuntime();
    if (runtime == nullptr)
        return nullptr;
    std::string error;
    auto transport = Platform::Rooms::EnetTransport::CreateClient(error);
    if (!transport) {
        Engine::Log::Error("RavoDuzazMatchController: no room-service transport: " + error);
        return nullptr;
    }
    Platform::Rooms::ClientSettings settings;
    settings.userId = LocalPlayerId();
    settings.disconnectTimeoutMs = defaultDisconnectTimeout;
    // The client's clock counts seconds from this moment. A steady clock is used so that changes
    // to the system time cannot make it jump or run backwards.
    const auto origin = std::chrono::steady_clock::now();
    auto client = std::make_unique<RoomClient>(settings, std::move(transport), [origin] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    });
    // The raw pointer is taken before the move because RoomNetwork becomes the owner on the next
    // line. Attaching comes after that, when Client() already returns the new object.
    RoomClient* made = client.get();
    Platform::Rooms::RoomNetwork::Of(*runtime).SetClient(std::move(client));
    Attach(made);
    return made;
}

// Gives a pointer into the data manager, or null when no manager is found. Each caller has its own
// answer to null, for instance one seeker place in AddPlayerIntoRoomInfo and "not enough" in
// IsEnoughPlayer.
const GameData::GameConfig* RavoDuzazMatchController::Config() const {
    auto* data = gameDataManager != nullptr ? gameDataManager : SharedContext::Get<GameData::GameDataManager>();
    return data != nullptr ? &data->GetGameConfig() : nullptr;
}

MainGame::GameController* RavoDuzazMatchController::GetGameController() {
    return SharedContext::Get<MainGame::GameController>();
}

// An empty string means that no user data is loaded. IsLocalPlayerId therefore rejects empty ids,
// as otherwise an empty id would match a player who is not known yet.
std::string RavoDuzazMatchController::LocalPlayerId() const {
    auto* users = userDataManager != nullptr ? userDataManager : SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    return data != nullptr && data->PlayerData ? data->PlayerData->Id : std::string();
}

std::string RavoDuzazMatchController::LocalPlayerName() const {
    auto* users = userDataManager != nullptr ? userDataManager : SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    return data != nullptr && data->PlayerData ? data->PlayerData->Name : std::string();
}

int RavoDuzazMatchController::LocalMasterLevel() const {
    auto* users = userDataManager != nullptr ? userDataManager : SharedContext::Get<UserData::UserDataManager>();
    auto* data = users != nullptr ? users->UserData() : nullptr;
    return data != nullptr && data->PlayerData ? data->PlayerData->MasterLevel : 0;
}

double RavoDuzazMatchController::NetworkTime() const {
    RoomClient* client = Client();
    return client != nullptr ? client->ServerTime() : 0.0;
}

// --- connection ---

RavoDuzazMatchController::PhotonConnectionSetting RavoDuzazMatchController::GetPhotonConnectionSetting() const {
    // Starts from values that can be used as they are, the name server with devAppId and the
    // remembered timeout, so that the early return for a missing configuration still gives a full
    // setting.
    PhotonConnectionSetting setting;
    setting.IsUseNameServer = true;
    setting.AppId = devAppId;
    setting.KeepAliveInBackground = 0;
    setting.DisconnectTimeout = defaultDisconnectTimeout;
    using RemoteConfig = FireBaseRemoteConfig::RemoteConfigController;
    auto* remote = SharedContext::Get<RemoteConfig>();
    // The configuration is read only after a successful fetch. Any other status leaves config null
    // and leads to the fallback branch.
    auto config = remote != nullptr && remote->LastConfigStatus() == RemoteConfig::ConfigStatus::Success
                      ? remote->GameEnvironmentConfig()
                      : nullptr;
    if (config == nullptr) {
        DebugLogHelper::LogError("RemoteConfigController.LastConfigStatus is still not success; unable to access data. "
                                 "devAppId: " + devAppId + " will be used instead. KeepAlive will be " +
                                     std::to_string(setting.KeepAliveInBackground),
                                 Utilities::LogChannel::StagingAndDevelopment);
        return setting;
    }
    setting.KeepAliveInBackground = config->PhotonKeepAliveInBackground;
    if (config->PhotonDisconnectTimeout)
        setting.DisconnectTimeout = *config->PhotonDisconnectTimeout;
    // Picks the route from one text. A numeric address connects directly with the configured port
    // and keeps devAppId; "staging" stays on the name server and uses stagingAppId; an
    // unrecognised word is logged and leaves the devAppId set at the top.
    const std::string& server = config->PhotonEnvironmentServer;
    if (IsIpLiteral(server)) {
        setting.IsUseNameServer = false;
        setting.ServerAddress = server;
        setting.Port = config->PhotonEnvironmentPort;
    } else if (server == "dev") {
        setting.AppId = devAppId;
    } else if (server == "staging") {
        setting.AppId = stagingAppId;
    } else if (server == "production") {
        setting.AppId = productionAppId;
    } else {
        Engine::Log::Info("Undefined phontonEnvironmentServer: " + server + ", devAppId will be use instead.");
    }
    return setting;
}

// Begins a connection unless one exists or is under way. Success is reported later, through
// OnConnectedToMaster and OnJoinedLobby; a start that fails at once is reported before this
// returns.
void RavoDuzazMatchController::ConnectToServer() {
    if (connectStatus != ConnectStatus::NotConnected) {
        Engine::Log::Info("Do not call ConnectToServer() when it already connecting or connected.");
        // A caller who arrives after the connection is complete would wait in vain for the event,
        // so it is raised again. While the connection is still being made, the event to come will
        // serve this caller too.
        if (connectStatus == ConnectStatus::ServerConnected)
            OnServerConnected.Invoke();
        return;
    }
    RoomClient* client = EnsureClient();
    connectStatus = ConnectStatus::ConnectingToServer;
    // A disconnect request left over from before must not reach the new connection, since Update
    // would carry it out as soon as the lobby is joined.
    isRequiredToDisconnectFromServer = false;
    const PhotonConnectionSetting setting = GetPhotonConnectionSetting();
    bool started = false;
    if (client != nullptr) {
        client->SetKeepAliveInBackgroundSeconds(setting.KeepAliveInBackground);
        client->SetDisconnectTimeoutMs(setting.DisconnectTimeout);
        // A missing port is passed as 0. The result says just whether an attempt began, not
        // whether the connection succeeded.
        started = setting.IsUseNameServer
                      ? client->ConnectUsingNameServer(setting.AppId)
                      : client->ConnectToMaster(setting.ServerAddress,
                                                static_cast<std::uint16_t>(setting.Port.value_or(0)), setting.AppId);
    }
    if (!started) {
        // No connection attempt is under way, so no disconnect callback will come: end it here.
        connectStatus = ConnectStatus::NotConnected;
        Engine::Log::Error("RavoDuzazMatchController: the room service connection could not start.");
        OnServerDisconnected.Invoke(DisconnectCause::ExceptionOnConnect);
        NotifyErrorMessageController("2000101", false, false);
    }
}

// Reaching the master server is only half of the connection: the controller counts as connected
// once the lobby is joined. During a disconnect no join is sent, as it would work against the
// teardown.
void RavoDuzazMatchController::OnConnectedToMaster() {
    RoomClient* client = Client();
    Engine::Log::Info(std::string("OfflineMode: ") + (client != nullptr && client->OfflineMode() ? "True" : "False"));
    if (client != nullptr && !client->InLobby() && connectStatus != ConnectStatus::DisconnectingFromServer)
        client->JoinLobby();
}

// Completes the connection. Joining the lobby again while already connected is ignored, so
// listeners hear OnServerConnected from here once per connection, and a join that arrives during a
// disconnect does not revive the status.
void RavoDuzazMatchController::OnJoinedLobby() {
    if (connectStatus == ConnectStatus::ServerConnected || connectStatus == ConnectStatus::DisconnectingFromServer)
        return;
    connectStatus = ConnectStatus::ServerConnected;
    OnServerConnected.Invoke();
}

// A create or join still in flight has a backend request or room callback outstanding, so
// disconnecting must wait for its outcome. The statuses for connecting and disconnecting fail this
// test as well.
bool RavoDuzazMatchController::IsSafeToDisconnectFromServer() const {
    return connectStatus == ConnectStatus::ServerConnected && roomStatus != RoomStatus::CreatingRoom &&
           roomStatus != RoomStatus::JoiningRoom;
}

void RavoDuzazMatchController::PrepareToRestart() {
    if (connectStatus != ConnectStatus::NotConnected)
        DisconnectFromServer(false);
}

// Tears the connection down, leaving the room first if there is one. The state is not reset here
// but in OnDisconnected, when the client confirms.
void RavoDuzazMatchController::DisconnectFromServer(bool isImmediate) {
    if (connectStatus == ConnectStatus::NotConnected)
        return;
    // When the moment is wrong the wish is just noted. Update calls again each frame until the
    // test passes, or until OnDisconnected clears the flag because the connection ended by itself.
    if (!IsSafeToDisconnectFromServer()) {
        isRequiredToDisconnectFromServer = true;
        return;
    }
    isRequiredToDisconnectFromServer = false;
    // LeaveRoom goes by roomStatus and queues the leave on the client, so it has to come before
    // Disconnect.
    if (roomStatus == RoomStatus::InRoom)
        LeaveRoom();
    connectStatus = ConnectStatus::DisconnectingFromServer;
    if (RoomClient* client = Client()) {
        client->Disconnect();
        // Pushes the queued commands out now instead of leaving them for the client's next regular
        // send, for a caller who cannot wait for another frame.
        if (isImmediate)
            client->SendOutgoingCommands();
    }
    ForgetPendingRequests();
}

// Drops the controller's handles on these requests. StartMatch reads three of them as "still in
// flight", so a stale handle would make a later start look like a duplicate or hold it for an
// answer that belongs to the old connection.
void RavoDuzazMatchController::ForgetPendingRequests() {
    createRoomRequest.reset();
    joinRoomRequest.reset();
    leaveRoomRequest.reset();
    migrateHostRequest.reset();
    syncAliveRequest.reset();
    startMatchRequest.reset();
    deleteRoomRequest.reset();
}

// Returns to the state before any connection, whatever stage had been reached. It covers both a
// requested disconnect and a connection that dropped.
void RavoDuzazMatchController::OnDisconnected(DisconnectCause cause) {
    connectStatus = ConnectStatus::NotConnected;
    roomStatus = RoomStatus::NotInRoom;
    isRequiredToDisconnectFromServer = false;
    currentRoomInfo.reset();
    startAfterHostUpdate = false;
    currentPauseInfo.reset();
    ClearCachedRoomValues();
    // Raised after the reset, so a listener may call ConnectToServer right from its handler and
    // find the status NotConnected.
    OnServerDisconnected.Invoke(cause);
    // A disconnect this client asked for is expected and shows no popup. Other causes, such as a
    // timeout, are logged and shown to the player.
    if (cause != DisconnectCause::None && cause != DisconnectCause::DisconnectByClient) {
        Engine::Log::Info(std::string("Disconnect from Photon Server unusally because of the DisconnectCause.") +
                          Platform::Rooms::ToString(cause));
        NotifyErrorMessageController("2000101", false, false);
    }
}

// The room id, map and password bridge the time between the backend's answer and the joined room,
// where OnJoinedRoom uses them. Setting the player count to 0 makes the first record of the next
// room count as growth.
void RavoDuzazMatchController::ClearCachedRoomValues() {
    cachedRoomId.clear();
    cachedMapId.clear();
    cachedPassword.clear();
    cacheTotalPlayerInRoom = 0;
    hasStartedRavoduzazMatch = false;
    isPromoteNewMasterClient = false;
}

// Chooses the code to show. The backend's code is used only when the game's error data knows it,
// since the popup could not explain it otherwise: an undefined backend code with the local code
// "2000203" gives "2000203".
std::string RavoDuzazMatchController::GetSuitableErrorCode(const std::optional<std::string>& backendErrorCode,
                                                           const std::string& localErrorCode) const {
    if (!backendErrorCode || backendErrorCode->empty() || *backendErrorCode == kDefaultCode)
        return localErrorCode;
    auto* root = SharedContext::Get<MainGame::GameController>();
    auto* errors = root != nullptr ? root->GetErrorMessageController() : nullptr;
    std::shared_ptr<const GameData::ErrorCodeData> info;
    // A missing error controller falls through to the local code just as an undefined code does,
    // because nothing can confirm that the backend's code has a text.
    if (errors != nullptr && errors->TryGetErrorCodeInfo(*backendErrorCode, info))
        return *backendErrorCode;
    Engine::Log::Info("ErrorCode: " + *backendErrorCode +
                      " from the backend is not defined in frontend. If you want it to be defined, please add it to "
                      "the gamedata file.");
    return localErrorCode;
}

void RavoDuzazMatchController::NotifyErrorMessageController(const std::string& errorCode, bool isNeedToRestart,
                                                            bool isAutoClose) {
    auto* root = GetGameController();
    auto* errors = root != nullptr ? root->GetErrorMessageController() : nullptr;
    if (errors == nullptr) {
        Engine::Log::Error("RavoDuzazMatchController: no error popup for " + errorCode);
        return;
    }
    // The callback captures just the flag and not this object, so the popup may outlive the
    // controller. The game controller is looked up again inside it because the one found now may
    // be gone when the popup finishes.
    errors->ShowError(errorCode, isNeedToRestart, isAutoClose, [isNeedToRestart] {
        if (!isNeedToRestart)
            return;
        if (auto* game = SharedContext::Get<MainGame::GameController>())
            game->RestartGame(true);
    });
}

// --- room operations ---

namespace {
Platform::Rooms::RoomOptions DefaultRoomOptions(const GameData::GameConfig* config) {
    Platform::Rooms::RoomOptions options;
    // The limit is clamped before it is narrowed to eight bits. A configured 300 becomes 255,
    // while a bare cast would wrap it to 44. Without a configuration the value is 0.
    options.maxPlayers = static_cast<std::uint8_t>(std::clamp(config != nullptr ? config->MaxPlayerPerRoom : 0, 0, 255));
    options.playerTtlMs = RavoDuzazMatchController::PLAYER_TIME_TO_LIVE_MILISEC;
    options.isVisible = false;
    return options;
}
}  // namespace

// Creates a room in two steps: the backend makes its record and returns an id, then the room
// service opens a room under that id. Success is reported from OnJoinedRoom, once the creator is
// inside.
void RavoDuzazMatchController::CreateRoom(const std::string& password, const std::string& mapId) {
    auto refuse = [this](const std::string& text, ResultFailureCause cause) {
        Engine::Log::Info(text);
        OnCreateRoomResult.Invoke(RoomOperationResult::Failure(cause, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
    };
    if (connectStatus != ConnectStatus::ServerConnected)
        return refuse("Still not connected to photon server yet.", ResultFailureCause::NotConnectedToPhotonServer);
    if (roomStatus != RoomStatus::NotInRoom)
        return refuse("Already in the room or creating or joinning room", ResultFailureCause::AlreadyJoinningOrInRoom);
    // Set before the request goes out, so that a second create or join is refused and a disconnect
    // waits while the answer is pending.
    roomStatus = RoomStatus::CreatingRoom;
    const std::string playerId = LocalPlayerId();
    auto request = std::make_shared<NB::CreateRoomBackendRequest>(
        playerId, password, mapId, playerId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::CreateRoomBackendRequest::Answer* answer) {
            // The weak pointer is tested first because isDestroyed is read through this, which may
            // no longer exist. The other backend answers that use this object follow the same
            // order.
            if (alive.expired() || isDestroyed)
                return;
            createRoomRequest.reset();
            if (!success || answer == nullptr) {
                Engine::Log::Info("Network request to CreateMatch has failed.");
                roomStatus = RoomStatus::NotInRoom;
                OnCreateRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::NetworkRequestFailure, kNetworkFailureCode));
                return;
            }
            if (!answer->IsSuccess || !answer->Data || !answer->Data->Id || answer->Data->Id->empty()) {
                Engine::Log::Info("CreateMatchResponsed's request from the backend has failed. Error Code: " +
                                  answer->ErrorCode.value_or("") + " Error: " + answer->Error.value_or(""));
                roomStatus = RoomStatus::NotInRoom;
                const std::string code = GetSuitableErrorCode(answer->ErrorCode, "2000202");
                OnCreateRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::BackendFailsToProcessRequest, code));
                NotifyErrorMessageController(code, false, false);
                return;
            }
            // Kept for the steps that follow: OnJoinedRoom builds the first room record from the
            // map and password, and the failure path needs the id to withdraw from the backend's
            // room.
            cachedRoomId = *answer->Data->Id;
            cachedMapId = answer->Data->MapId.value_or("");
            cachedPassword = answer->Data->Password.value_or("");
            RoomClient* client = Client();
            // A refusal by the client takes the same path as a failure reported by the service,
            // because the backend already holds a room that has to be given up.
            if (client == nullptr || !client->CreateRoom(cachedRoomId, DefaultRoomOptions(Config())))
                OnCreateRoomFailed(Platform::Rooms::ErrorCode::NotAllowedInState, "the client refused the create");
        });
    // The handle is stored before sending. If an answer came back during the send, its reset would
    // then clear this handle instead of being overwritten by it.
    createRoomRequest = request;
    request->RequestToBackend();
}

// The room exists but the player is not inside it yet. Staying in CreatingRoom tells OnJoinedRoom
// to report through the create result and not the join result.
void RavoDuzazMatchController::OnCreatedRoom() {
    roomStatus = RoomStatus::CreatingRoom;
}

// Withdraws the player from the backend's room after the room service step failed, as the backend
// may already list the player there. It reads cachedRoomId, so it must run before
// ClearCachedRoomValues; an empty id means there is nothing to withdraw from.
void RavoDuzazMatchController::SendLeaveAfterFailure() {
    const std::string playerId = LocalPlayerId();
    if (cachedRoomId.empty() || !Generic::NetworkBackend::NetworkBackendManager::IsAlive())
        return;
    auto leave = std::make_shared<NB::LeaveRoomBackendRequest>(
        playerId, cachedRoomId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::LeaveRoomBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            if (!success || answer == nullptr) {
                Engine::Log::Info("Fail when LeaveRoomByCreateOrJoinFailed request.");
                return;
            }
            if (!answer->IsSuccess)
                NotifyErrorMessageController(GetSuitableErrorCode(answer->ErrorCode, "2000204"), false, false);
        });
    leave->RequestToBackend();
}

// Undoes a half-finished create: the player leaves the backend's room, the room itself is deleted,
// and only then is the cached id cleared. The delete's answer is ignored, since the create has
// failed either way.
void RavoDuzazMatchController::OnCreateRoomFailed(Platform::Rooms::ErrorCode code, const std::string& message) {
    Engine::Log::Info("Fail to create a room, photon code: " + std::string(Platform::Rooms::ToString(code)) +
                      ", message: " + message);
    roomStatus = RoomStatus::NotInRoom;
    SendLeaveAfterFailure();
    if (!cachedRoomId.empty() && Generic::NetworkBackend::NetworkBackendManager::IsAlive()) {
        auto remove = std::make_shared<NB::DeleteRoomBackendRequest>(LocalPlayerId(), cachedRoomId,
                                                                     [](bool, const auto*) {});
        deleteRoomRequest = remove;
        remove->RequestToBackend();
    }
    ClearCachedRoomValues();
    OnCreateRoomResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::PhotonFailsToCreateRoom, "2000103"));
    NotifyErrorMessageController("2000103", false, false);
}

// Joins in two steps like CreateRoom: the backend checks the id and password, then the room
// service is entered under the id the backend returned. Each refusal raises OnJoinRoomResult, so
// the caller gets an outcome even when nothing was sent.
void RavoDuzazMatchController::JoinRoom(const std::string& roomId, const std::string& password) {
    auto refuse = [this](const std::string& text, ResultFailureCause cause) {
        Engine::Log::Info(text);
        OnJoinRoomResult.Invoke(RoomOperationResult::Failure(cause, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
    };
    if (connectStatus != ConnectStatus::ServerConnected)
        return refuse("Cannot JoinRoom while not fully connected to a photon server.",
                      ResultFailureCause::NotConnectedToPhotonServer);
    if (roomId.empty())
        return refuse("RoomId cannot be null or empty. It must be a unique value.", ResultFailureCause::NoRoomId);
    if (roomStatus != RoomStatus::NotInRoom)
        return refuse("Fail to JoinRoom with roomId: " + roomId + " because roomStatus is " + StatusName(roomStatus),
                      ResultFailureCause::AlreadyJoinningOrInRoom);
    if (RoomClient* client = Client())
        Engine::Log::Info("Rooms known: " + std::to_string(client->CountOfRooms()));
    roomStatus = RoomStatus::JoiningRoom;
    auto request = std::make_shared<NB::JoinRoomBackendRequest>(
        LocalPlayerId(), roomId, password,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::JoinRoomBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            joinRoomRequest.reset();
            if (!success || answer == nullptr) {
                Engine::Log::Info("Network failure for joinMatchRequest to the backend.");
                roomStatus = RoomStatus::NotInRoom;
                OnJoinRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::NetworkRequestFailure, kNetworkFailureCode));
                return;
            }
            if (!answer->IsSuccess || !answer->Data || !answer->Data->Id || answer->Data->Id->empty()) {
                Engine::Log::Info("Fail to join room from the backend with an error message: " +
                                  answer->Error.value_or("") + "; Probably wrong password or room is not available.");
                roomStatus = RoomStatus::NotInRoom;
                const std::string code = GetSuitableErrorCode(answer->ErrorCode, "2000203");
                OnJoinRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::BackendFailsToProcessRequest, code));
                NotifyErrorMessageController(code, false, false);
                return;
            }
            // The id from the answer is used from here on, not the argument, so the room service
            // and the later backend requests refer to the room the backend named.
            cachedRoomId = *answer->Data->Id;
            cachedPassword = answer->Data->Password.value_or("");
            cachedMapId = answer->Data->MapId.value_or("");
            RoomClient* client = Client();
            if (client == nullptr || !client->JoinRoom(cachedRoomId))
                OnJoinRoomFailed(Platform::Rooms::ErrorCode::NotAllowedInState, "the client refused the join");
        });
    joinRoomRequest = request;
    request->RequestToBackend();
}

// Sends the leave request as a failed create does, but no delete, since other players may be in
// the room this one failed to enter.
void RavoDuzazMatchController::OnJoinRoomFailed(Platform::Rooms::ErrorCode code, const std::string& message) {
    Engine::Log::Info("Fail to join a room, photon code: " + std::string(Platform::Rooms::ToString(code)) +
                      ", message: " + message);
    roomStatus = RoomStatus::NotInRoom;
    SendLeaveAfterFailure();
    ClearCachedRoomValues();
    OnJoinRoomResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::PhotonFailsToJoinRoom, "2000104"));
    NotifyErrorMessageController("2000104", false, false);
}

// Goes straight to the room service without asking the backend. The outcome arrives through the
// join result even when the room is newly created, because the status is JoiningRoom throughout.
void RavoDuzazMatchController::JoinOrCreateRoom(const std::string& roomId, const std::string& mapId) {
    auto refuse = [this](const std::string& text, ResultFailureCause cause) {
        Engine::Log::Info(text);
        OnJoinRoomResult.Invoke(RoomOperationResult::Failure(cause, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
    };
    if (connectStatus != ConnectStatus::ServerConnected)
        return refuse("Cannot JoinOrCreateRoom while not fully connected to a photon server.",
                      ResultFailureCause::NotConnectedToPhotonServer);
    if (roomId.empty())
        return refuse("RoomId cannot be null or empty. It must be a unique value.", ResultFailureCause::NoRoomId);
    if (roomStatus != RoomStatus::NotInRoom)
        return refuse("Fail to JoinOrCreateRoom with roomId: " + roomId + " because roomStatus is " +
                          StatusName(roomStatus),
                      ResultFailureCause::AlreadyJoinningOrInRoom);
    roomStatus = RoomStatus::JoiningRoom;
    // If this player turns out to be the first, no record exists in the room and OnJoinedRoom
    // builds one from these values. Clearing the password keeps one from an earlier attempt out of
    // that record.
    cachedRoomId = roomId;
    cachedMapId = mapId;
    cachedPassword.clear();
    RoomClient* client = Client();
    if (client == nullptr || !client->JoinOrCreateRoom(roomId, DefaultRoomOptions(Config())))
        OnJoinRoomFailed(Platform::Rooms::ErrorCode::NotAllowedInState, "the client refused the join");
}

// Checks the status and then just asks the client to leave. The backend request, the cleanup and
// the successful result follow from OnLeftRoom.
void RavoDuzazMatchController::LeaveRoom() {
    if (roomStatus == RoomStatus::CreatingRoom || roomStatus == RoomStatus::JoiningRoom) {
        Engine::Log::Info("Currently, not supporting leave room while room status is creating or joining.");
        OnLeaveRoomResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::DuringCreatingOrJoinningRoom, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
        return;
    }
    if (roomStatus == RoomStatus::NotInRoom) {
        Engine::Log::Info("Cannot leave room when status is not in room.");
        OnLeaveRoomResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::NotInRoom, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
        return;
    }
    if (RoomClient* client = Client())
        client->LeaveRoom();
}

// Asks for both the client's view and roomStatus, because the client can be in the room slightly
// before OnJoinedRoom has prepared the record. Outside a room the answer is false.
bool RavoDuzazMatchController::IsLocalPlayerAHost() const {
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom() || roomStatus != RoomStatus::InRoom) {
        Engine::Log::Info("Fail to get IsLocalPlayerAHost() because not in the room yet.");
        return false;
    }
    return client->IsMasterClient();
}

// Finishes both create and join. It obtains the room record, adds the local player, publishes that
// player's entry and raises the result that belongs to the operation that began it.
void RavoDuzazMatchController::OnJoinedRoom() {
    RoomClient* client = Client();
    if (client == nullptr)
        return;
    // Saved before it is overwritten, as it is the one trace of whether a create or a join led
    // here.
    const RoomStatus previous = roomStatus;
    roomStatus = RoomStatus::InRoom;
    lastRoomId = client->RoomName();
    PlayerTeamInfo local = BuildLocalPlayerTeamInfo();
    local.ActorNumber = client->LocalActorNumber();
    local.IsMasterClient = client->IsMasterClient();
    std::optional<RoomInfo> info;
    // A record already published by the master is adopted. When the property is missing, is not a
    // string or does not parse, a new record is built from the cached values, which is the normal
    // course for the first player in a room.
    if (auto value = client->RoomProperty(ROOM_INFO_KEY); value && AsString(*value) != nullptr) {
        RoomInfo read;
        if (JsonHelper::TryDeserialize(*AsString(*value), read))
            info = std::move(read);
    }
    if (!info) {
        info.emplace();
        info->RoomId = client->RoomName();
        info->SelectedMapId = cachedMapId;
        info->Password = cachedPassword;
        info->StartRoomTimestamp = client->ServerTime();
        info->RoomMasterLevel = LocalMasterLevel();
    }
    currentRoomInfo = std::move(info);
    // Puts the player into the local copy at once, so that lookups such as GetLocalPlayerTeamInfo
    // work right away. On a client that is not master, the next published record replaces this
    // copy.
    AddPlayerIntoRoomInfo(local);
    ClearCachedRoomValues();
    // The pause record must exist before the pause properties are handled, because
    // ApplyPlayerPause and RefreshAllPlayersPauseInfo return at once without it.
    currentPauseInfo.emplace();
    std::string json;
    // This property is how the master learns of the player: its OnPlayerPropertiesUpdate checks
    // the entry, adds it to the record and publishes the result to the whole room.
    if (JsonHelper::TrySerialize(local, json))
        client->SetLocalPlayerProperties({{PLAYER_INFO_KEY, json}});
    SetPlayerPaused(false);
    RefreshAllPlayersPauseInfo();
    // Several players that join-or-create one room race each other twice, at the backend and at the room service,
    // and the two may crown different hosts. The room service's master is the one who starts the match, and the
    // backend starts it only for its host: the master claims the host role at once.
    if (client->IsMasterClient())
        SendMigrateHostRequest(client->RoomName());
    if (previous == RoomStatus::CreatingRoom)
        OnCreateRoomResult.Invoke(RoomOperationResult::Success());
    else
        OnJoinRoomResult.Invoke(RoomOperationResult::Success());
}

// Asks the backend to make the local player host of the room. While the answer is pending,
// StartMatch holds back, because a start sent too early would come from a player the backend does
// not regard as host.
void RavoDuzazMatchController::SendMigrateHostRequest(const std::string& roomId) {
    if (!Generic::NetworkBackend::NetworkBackendManager::IsAlive())
        return;
    const std::string playerId = LocalPlayerId();
    auto request = std::make_shared<NB::MigrateHostBackendRequest>(
        playerId, roomId, playerId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::MigrateHostBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            migrateHostRequest.reset();
            // The handle is reset just above because this call tests it. A held start proceeds
            // even if the request failed; the backend then decides whether to accept it.
            StartMatchIfHeldForHost();
            // Starting the match can run listeners, and one of them may destroy this controller,
            // so the flag is read again before going on.
            if (isDestroyed)
                return;
            if (!success || answer == nullptr || !answer->IsSuccess)
                Engine::Log::Warning("RavoDuzazMatchController: the backend did not take this master as the room's "
                                     "host; a start may be refused");
        });
    migrateHostRequest = request;
    request->RequestToBackend();
}

// Tells the backend about a departure that has already happened at the room service, and raises
// OnLeaveRoomResult for each outcome. The id is a parameter because OnLeftRoom clears the record
// before the answer can be expected.
void RavoDuzazMatchController::SendLeaveRoomRequest(const std::string& roomId) {
    auto request = std::make_shared<NB::LeaveRoomBackendRequest>(
        LocalPlayerId(), roomId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::LeaveRoomBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            leaveRoomRequest.reset();
            if (!success || answer == nullptr) {
                OnLeaveRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::NetworkRequestFailure, kNetworkFailureCode));
                return;
            }
            if (!answer->IsSuccess) {
                const std::string code = GetSuitableErrorCode(answer->ErrorCode, "2000204");
                OnLeaveRoomResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::BackendFailsToProcessRequest, code));
                NotifyErrorMessageController(code, false, false);
                return;
            }
            OnLeaveRoomResult.Invoke(RoomOperationResult::Success());
        });
    leaveRoomRequest = request;
    request->RequestToBackend();
}

// Cleans up after leaving, whether the player chose to or was removed. What depends on the record
// comes first, then the early event, then the reset and the late event.
void RavoDuzazMatchController::OnLeftRoom() {
    // A drop delivers room-left before the disconnect: the record may be gone already, the room id is not.
    const std::string roomId = currentRoomInfo ? currentRoomInfo->RoomId : lastRoomId;
    bool isLastPlayer = false;
    if (Generic::NetworkBackend::NetworkBackendManager::IsAlive() && !roomId.empty()) {
        SendLeaveRoomRequest(roomId);
        // Counts the players in the record, so it has to run before the reset below. A lone
        // player's departure also deletes the backend's room; if the record is already gone the
        // answer is false and no delete is sent.
        if (IsLastPlayerInRoom()) {
            auto remove = std::make_shared<NB::DeleteRoomBackendRequest>(LocalPlayerId(), roomId,
                                                                         [](bool, const auto*) {});
            deleteRoomRequest = remove;
            remove->RequestToBackend();
            isLastPlayer = true;
        }
    }
    // Listeners here can still read the record and the room status. Those of
    // OnPostLocalPlayerLeftRoom see the controller outside the room and may begin a new create or
    // join.
    OnPreLocalPlayerLeftRoom.Invoke(isLastPlayer);
    currentRoomInfo.reset();
    startAfterHostUpdate = false;
    currentPauseInfo.reset();
    ClearCachedRoomValues();
    if (syncAliveRoutine) {
        StopCoroutine(syncAliveRoutine);
        syncAliveRoutine = {};
    }
    hasStartedRavoduzazMatch = false;
    hasStartedSelectSeeker = false;
    roomStatus = RoomStatus::NotInRoom;
    OnPostLocalPlayerLeftRoom.Invoke(isLastPlayer);
}

// --- room state ---

PlayerTeamInfo RavoDuzazMatchController::BuildLocalPlayerTeamInfo() const {
    // Collects what the user data offers and leaves missing parts at their defaults. The actor
    // number and master flag are not filled in: OnJoinedRoom adds them, and without the right
    // number the master would refuse the entry.
    PlayerTeamInfo info;
    info.PlayerId = LocalPlayerId();
    info.PlayerName = LocalPlayerName();
    auto* users = userDataManager != nullptr ? userDataManager : SharedContext::Get<UserData::UserDataManager>();
    if (auto* data = users != nullptr ? users->UserData() : nullptr) {
        info.PlayerRank = data->GetPlayerRank();
        if (data->PlayerData)
            info.PlayerLevel = data->PlayerData->GetPlayerLevel();
        if (data->PlayerMatchProgression)
            info.PlayerMatchPlayed = data->PlayerMatchProgression->GetPlayerMatchPlayed();
        if (data->PlayerInventory)
            info.PlayerSkinOwned = data->PlayerInventory->GetPlayerSkinOwned();
        info.Preset = Network::EquipmentPresetRecord::From(data->PlayerEquipmentData);
    }
    return info;
}

// Fills the seeker places first and sends everyone after that to the hiders. With a limit of 1 the
// first player becomes seeker and the second a hider; SelectSeeker may rearrange the teams later.
void RavoDuzazMatchController::AddPlayerIntoRoomInfo(const PlayerTeamInfo& player) {
    if (!currentRoomInfo)
        return;
    const GameData::GameConfig* config = Config();
    const int maxSeekers = config != nullptr ? config->MaxSeekerPerRoom : 1;
    if (static_cast<int>(currentRoomInfo->SeekerTeamList.size()) < maxSeekers)
        currentRoomInfo->SeekerTeamList.push_back(player);
    else
        currentRoomInfo->HiderTeamList.push_back(player);
    // Tells the other clients whom a change is about. AfterRoomInfoUpdated names this player when
    // it reports someone entering or leaving.
    currentRoomInfo->latestUpdatePlayerTeamInfo = player;
}

// Publishes the whole record, not a difference, so a receiver needs no earlier version. It does
// not check for the master role itself. If serialization fails, the record published before stays
// in place.
void RavoDuzazMatchController::SetCurrentRoomInfoToRoomProperties() {
    RoomClient* client = Client();
    if (!currentRoomInfo || client == nullptr)
        return;
    std::string json;
    if (!JsonHelper::TrySerialize(*currentRoomInfo, json)) {
        Engine::Log::Error("Fail to TrySerialize() for RoomInfo.");
        return;
    }
    // The first property marks the change as a record update: OnRoomPropertiesUpdate ignores
    // changes that lack it.
    client->SetRoomProperties({{TEAM_FIGHT_ROOM_PROPERTY, true}, {ROOM_INFO_KEY, json}});
    DebugLogHelper::Log("Update room custom properties with json: [" + std::to_string(json.size()) + "] = " + json,
                        Utilities::LogChannel::StagingAndDevelopment);
}

// Derives the room's open state from the record: a match that is ready to start closes the room to
// newcomers, and clearing the flag opens it again.
void RavoDuzazMatchController::ApplyRoomOpenFlag() {
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom() || !currentRoomInfo) {
        Engine::Log::Info("Fail to SetPhotonRoomOpen() because not in the room yet.");
        return;
    }
    // Only the master may change the room's options; the others' copies follow its record.
    if (client->IsMasterClient())
        client->SetRoomOpen(!currentRoomInfo->isMatchReadyToStart);
}

void RavoDuzazMatchController::SetMatchReadyFlag(bool value) {
    if (!currentRoomInfo)
        return;
    currentRoomInfo->isMatchReadyToStart = value;
    ApplyRoomOpenFlag();
}

// Receives each published record. Other clients replace their copy with it, and master and others
// alike then notify listeners and react to what changed.
void RavoDuzazMatchController::OnRoomPropertiesUpdate(const Properties& changed) {
    if (!changed.contains(TEAM_FIGHT_ROOM_PROPERTY) || !currentRoomInfo)
        return;
    RoomClient* client = Client();
    if (client == nullptr)
        return;
    // The master keeps its own copy because that is the source of the record. Reading back an echo
    // of an earlier publish could undo edits made since.
    if (!client->IsMasterClient()) {
        auto it = changed.find(ROOM_INFO_KEY);
        if (it == changed.end() || AsString(it->second) == nullptr) {
            Engine::Log::Info("Cannot find ROOM_INFO_KEY: RoomInfo in the updated custom room properties.");
            return;
        }
        const std::string& json = *AsString(it->second);
        DebugLogHelper::Log("GetRoomInfoFromProperties() with json: " + json,
                            Utilities::LogChannel::StagingAndDevelopment);
        // Parsed into a separate object, so a text that fails halfway cannot leave the current
        // record partly overwritten.
        RoomInfo read;
        if (!JsonHelper::TryDeserialize(json, read)) {
            Engine::Log::Error("RavoDuzazMatchController: a room record that does not read is ignored; the copy "
                               "stays (from actor " + std::to_string(client->MasterClientActorNumber()) + ")");
            return;
        }
        currentRoomInfo = std::move(read);
    }
    OnRoomInfoUpdated.Invoke(*currentRoomInfo);
    AfterRoomInfoUpdated();
}

// Turns a record into events by comparing it with what was seen before: the player count for
// entering and leaving, and two flags for the match start and the seeker selection.
void RavoDuzazMatchController::AfterRoomInfoUpdated() {
    if (!currentRoomInfo)
        return;
    const std::string localId = LocalPlayerId();
    const int count = currentRoomInfo->GetPlayerCount();
    if (currentRoomInfo->latestUpdatePlayerTeamInfo && currentRoomInfo->latestUpdatePlayerTeamInfo->PlayerId != localId) {
        // A copy, because listeners run while it is in use and may change or drop the record. For
        // the same reason the record is tested again after the events.
        const PlayerTeamInfo latest = *currentRoomInfo->latestUpdatePlayerTeamInfo;
        // With a cached count of 3, a record of 4 players means the latest one entered, and a
        // record of 2 means that one left. An equal count, as after a readiness change, reports
        // neither.
        if (count > cacheTotalPlayerInRoom)
            OnOtherPlayerEnteredRoom.Invoke(latest);
        else if (count < cacheTotalPlayerInRoom)
            OnOtherPlayerLeftRoom.Invoke(latest);
    }
    // Updated even when the latest change concerns the local player, so that the next comparison
    // starts from the right number.
    cacheTotalPlayerInRoom = count;
    if (!currentRoomInfo)
        return;
    // The record keeps IsMatchStarted set through later updates, so the flag limits the event to
    // one per match. EndMatchAndReOpenRoom and the back-to-room event clear it for the next match.
    if (currentRoomInfo->IsMatchStarted && !hasStartedRavoduzazMatch) {
        hasStartedRavoduzazMatch = true;
        const RoomInfo record = *currentRoomInfo;
        OnRavoduzazGameplayStarted.Invoke(record);
        return;
    }
    // Runs once per selection, as SelectSeeker clears the flag before it publishes. Clients that
    // are not master just note that it happened; the master goes on to hand its role to the first
    // seeker.
    if (currentRoomInfo->IsSeekerSelected && !hasStartedSelectSeeker) {
        hasStartedSelectSeeker = true;
        RoomClient* client = Client();
        if (client != nullptr && client->IsMasterClient())
            SelectMasterFromTheFirstSeeker();
    }
}

// Gives nothing when the property is missing, is not a string or does not parse. Whether the
// content is believable is a separate question for IsAcceptablePlayerInfo.
std::optional<PlayerTeamInfo> RavoDuzazMatchController::ReadPlayerInfo(const RoomPlayer& player) const {
    auto value = player.Property(PLAYER_INFO_KEY);
    if (!value || AsString(*value) == nullptr) {
        Engine::Log::Error("Fail to case object to PlayerTeamInfo.");
        return std::nullopt;
    }
    PlayerTeamInfo info;
    if (!JsonHelper::TryDeserialize(*AsString(*value), info)) {
        Engine::Log::Error("Fail to case object to PlayerTeamInfo.");
        return std::nullopt;
    }
    return info;
}

// Checks an entry a player wrote about itself before it enters the shared record. The sender's
// actor number comes from the room service, so the entry's claims are measured against it: actor 5
// cannot submit an entry that names actor 3.
bool RavoDuzazMatchController::IsAcceptablePlayerInfo(const PlayerTeamInfo& info, int senderActor) const {
    RoomClient* client = Client();
    auto refuse = [&](const std::string& why) {
        Engine::Log::Error("RavoDuzazMatchController: refused the PlayerInfo of actor " + std::to_string(senderActor) +
                           ": " + why);
        return false;
    };
    if (info.ActorNumber != senderActor)
        return refuse("it names actor " + std::to_string(info.ActorNumber));
    if (info.PlayerId.empty())
        return refuse("it names no player");
    // The master flag is accepted only from the actor the room service regards as master. Without
    // a client the claim cannot be confirmed and is refused.
    if (info.IsMasterClient && (client == nullptr || client->MasterClientActorNumber() != senderActor))
        return refuse("it claims the master role");
    const GameData::GameConfig* config = Config();
    // The limit counts characters and not bytes, so names in scripts with several bytes per
    // character get the same length. A limit of 0 or less turns the check off.
    if (config != nullptr && config->MaxPlayerName > 0 &&
        CharacterCount(info.PlayerName) > static_cast<std::size_t>(config->MaxPlayerName))
        return refuse("its name is longer than " + std::to_string(config->MaxPlayerName));
    if (currentRoomInfo && config != nullptr && config->MaxPlayerPerRoom > 0) {
        Team::PlayerTeam team;
        // A player already listed, by actor number or by player id, replaces an entry and takes no
        // new place. Only a newcomer is refused when the record is full.
        const bool listed = currentRoomInfo->IsPlayerExistByActorNumber(senderActor, team) ||
                            currentRoomInfo->IsPlayerExistByPlayerId(info.PlayerId, team);
        if (!listed && currentRoomInfo->GetPlayerCount() >= config->MaxPlayerPerRoom)
            return refuse("the room is full");
    }
    return true;
}

// Pause changes are handled on every client, each keeping its own pause record. Changes to the
// player's entry are for the master, which merges them into the room record and publishes it.
void RavoDuzazMatchController::OnPlayerPropertiesUpdate(const RoomPlayer& player, const Properties& changed) {
    if (!currentRoomInfo)
        return;
    RoomClient* client = Client();
    if (client == nullptr)
        return;
    if (changed.contains(PAUSE_INFO_KEY) || changed.contains(PAUSE_PLAYER_ID_KEY)) {
        // Both values are read from the player and not from the change, because a change may carry
        // just one of them and both are needed to act.
        auto paused = player.Property(PAUSE_INFO_KEY);
        auto id = player.Property(PAUSE_PLAYER_ID_KEY);
        if (paused && id && std::holds_alternative<bool>(*paused) && AsString(*id) != nullptr)
            ApplyPlayerPause(*AsString(*id), player.actorNumber, std::get<bool>(*paused));
    }
    if (!client->IsMasterClient() || !changed.contains(PLAYER_INFO_KEY))
        return;
    auto info = ReadPlayerInfo(player);
    if (!info || !IsAcceptablePlayerInfo(*info, player.actorNumber))
        return;
    // Worked out anew from the room service, so an entry that leaves the flag unset for the real
    // master is corrected.
    info->IsMasterClient = player.actorNumber == client->MasterClientActorNumber();
    Team::PlayerTeam team;
    if (currentRoomInfo->IsPlayerExistByPlayerId(info->PlayerId, team)) {
        // Readiness travels by the ready event (or the master's own change), never by "PlayerInfo": a late copy of
        // the entry (the master's own, echoed after it pressed ready) must not undo it.
        PlayerTeamInfo* existing = nullptr;
        Team::PlayerTeam existingTeam;
        if (currentRoomInfo->TryGetPlayerAndTeam(info->ActorNumber, existing, existingTeam) && existing != nullptr)
            info->IsReady = existing->IsReady;
        // A known player is removed and added again below, so the fresh entry takes the place of
        // the old one. Since adding fills seeker places first, a hider can move to the seekers if
        // a place is free at that moment.
        currentRoomInfo->RemoveActorNumber(info->ActorNumber);
        if (currentPauseInfo)
            currentPauseInfo->RemovePausePlayer(info->ActorNumber);
    }
    // Guards against a second entry for one actor, for example when the entry above was listed
    // under the same player id.
    if (!currentRoomInfo->IsPlayerExistByActorNumber(player.actorNumber, team))
        AddPlayerIntoRoomInfo(*info);
    SetCurrentRoomInfoToRoomProperties();
}

// Removes a departed player from the pause record and from the local copy of the room record. An
// inactive player is kept, since it may return within the time the room allows.
void RavoDuzazMatchController::OnPlayerLeftRoom(const RoomPlayer& player) {
    if (player.isInactive || !currentRoomInfo)
        return;
    if (currentPauseInfo && currentPauseInfo->Contains(player.actorNumber)) {
        Engine::Log::Info("Removing pause player from currentPauseInfo, ActorNumber: " +
                          std::to_string(player.actorNumber));
        currentPauseInfo->RemovePausePlayer(player.actorNumber);
    }
    PlayerTeamInfo* entry = nullptr;
    Team::PlayerTeam team;
    std::optional<PlayerTeamInfo> removed;
    // The entry is copied before the removal because the pointer refers into the list that is
    // about to shrink.
    if (currentRoomInfo->TryGetPlayerAndTeam(player.actorNumber, entry, team))
        removed = *entry;
    currentRoomInfo->RemoveActorNumber(player.actorNumber);
    RoomClient* client = Client();
    if (client != nullptr && client->IsMasterClient()) {
        // Names the departed player in the published record, so that the others can raise
        // OnOtherPlayerLeftRoom for the right one.
        if (removed)
            currentRoomInfo->latestUpdatePlayerTeamInfo = removed;
        SetCurrentRoomInfoToRoomProperties();
        Engine::Log::Info("Player with ActorNumber: " + std::to_string(player.actorNumber) +
                          " has left the room. Send sync alive to update with the backend.");
        SendSyncAliveRequest();
    }
}

// Just notes the promotion. The takeover rebuilds and publishes the record, and Update does that
// outside the callback.
void RavoDuzazMatchController::OnMasterClientSwitched(const RoomPlayer& newMaster) {
    RoomClient* client = Client();
    if (client != nullptr && newMaster.actorNumber == client->LocalActorNumber())
        isPromoteNewMasterClient = true;
}

// Writes the player id together with the flag because receivers need both. The id comes from the
// room record when the player is listed there, otherwise from the user data.
void RavoDuzazMatchController::SetPlayerPaused(bool isPaused) {
    RoomClient* client = Client();
    if (client == nullptr)
        return;
    const PlayerTeamInfo* local = GetLocalPlayerTeamInfo();
    client->SetLocalPlayerProperties(
        {{PAUSE_PLAYER_ID_KEY, local != nullptr ? local->PlayerId : LocalPlayerId()}, {PAUSE_INFO_KEY, isPaused}});
}

// Compares the reported state with the pause record and raises an event only on a real change.
// Repeats do nothing, which lets RefreshAllPlayersPauseInfo replay all properties at will.
void RavoDuzazMatchController::ApplyPlayerPause(const std::string& playerId, int actorNumber, bool isPaused) {
    if (!currentPauseInfo)
        return;
    if (playerId.empty()) {
        Engine::Log::Info("playerId is null or empty during OnPlayerPausedProcess(), actor number: " +
                          std::to_string(actorNumber));
        return;
    }
    RoomClient* client = Client();
    const bool isMaster = client != nullptr && client->MasterClientActorNumber() == actorNumber;
    if (isPaused && !currentPauseInfo->Contains(playerId)) {
        currentPauseInfo->AddPausePlayer(playerId, actorNumber);
        OnPlayerPaused.Invoke(playerId, actorNumber, isMaster);
    } else if (!isPaused && currentPauseInfo->Contains(actorNumber)) {
        currentPauseInfo->RemovePausePlayer(actorNumber);
        OnPlayerUnpaused.Invoke(playerId, actorNumber, isMaster);
    }
}

void RavoDuzazMatchController::RefreshAllPlayersPauseInfo() {
    RoomClient* client = Client();
    if (client == nullptr || !currentPauseInfo)
        return;
    // Goes from the back so that removing an element does not shift those still to be visited. The
    // decrement inside the condition ends the loop at index 0 without the unsigned counter
    // wrapping, and an empty list is skipped.
    for (std::size_t i = currentPauseInfo->PausedActorNumbers.size(); i-- > 0;)
        if (client->Player(currentPauseInfo->PausedActorNumbers[i]) == nullptr)
            currentPauseInfo->RemovePausePlayerAt(i);
    for (const RoomPlayer* player : client->PlayerList()) {
        auto paused = player->Property(PAUSE_INFO_KEY);
        auto id = player->Property(PAUSE_PLAYER_ID_KEY);
        if (paused && id && std::holds_alternative<bool>(*paused) && AsString(*id) != nullptr)
            ApplyPlayerPause(*AsString(*id), player->actorNumber, std::get<bool>(*paused));
    }
}

// Brings the record in line with who is really in the room, for moments when callbacks may have
// been missed, such as a pause or a change of master.
void RavoDuzazMatchController::RefreshPlayerInRoomListFromPhotonPlayers(bool publish) {
    RoomClient* client = Client();
    if (client == nullptr || !currentRoomInfo)
        return;
    // Those who are gone are removed first. This frees their places before the check for a full
    // room is applied to the players added below.
    for (int actor : currentRoomInfo->GetAvailableActorNumbers())
        if (client->Player(actor) == nullptr)
            currentRoomInfo->RemoveActorNumber(actor);
    for (const RoomPlayer* player : client->PlayerList()) {
        Team::PlayerTeam team;
        if (currentRoomInfo->IsPlayerExistByActorNumber(player->actorNumber, team))
            continue;
        auto info = ReadPlayerInfo(*player);
        if (info && IsAcceptablePlayerInfo(*info, player->actorNumber))
            AddPlayerIntoRoomInfo(*info);
    }
    if (publish)
        SetCurrentRoomInfoToRoomProperties();
}

// Handles two messages between players: the return to the room, which readies this client for
// another match start, and the ready request addressed to the master.
void RavoDuzazMatchController::OnEvent(const Platform::Rooms::RoomEvent& event) {
    if (event.code == BackToRoomEventCode) {
        hasStartedRavoduzazMatch = false;
        OnBackToLobbyEventReceived.Invoke();
        return;
    }
    if (event.code != SetPlayerReadyEventCode || !event.content)
        return;
    auto data = SetPlayerReadyData::Read(*event.content);
    if (!data)
        return;
    // A player may change its own readiness and nobody else's. The sender number comes from the
    // event itself, so a request that names another actor is dropped.
    if (data->ActorNumber != event.senderActor) {
        Engine::Log::Error("RavoDuzazMatchController: ignored a ready request for actor " +
                           std::to_string(data->ActorNumber) + " sent by actor " + std::to_string(event.senderActor));
        return;
    }
    OnPlayerReadyProcess(*data, event.senderActor);
}

// The master applies a ready request to its record and publishes it, and that is how all clients,
// the sender among them, learn the new state.
void RavoDuzazMatchController::OnPlayerReadyProcess(const SetPlayerReadyData& data, int senderActor) {
    RoomClient* client = Client();
    if (client == nullptr || !client->IsMasterClient()) {
        Engine::Log::Info("Only master client should receive and process OnPlayerReadyProcess().");
        return;
    }
    if (!currentRoomInfo)
        return;
    // Readiness is frozen once the match is about to start or running, so a late request cannot
    // upset a countdown.
    if (currentRoomInfo->isMatchReadyToStart || currentRoomInfo->IsMatchStarted) {
        Engine::Log::Info("Match already started, cannot change ready.");
        return;
    }
    PlayerTeamInfo* entry = nullptr;
    Team::PlayerTeam team;
    if (!currentRoomInfo->TryGetPlayerAndTeam(data.ActorNumber, entry, team)) {
        Engine::Log::Info("Fail to find PlayerTeam for using an actor number: " + std::to_string(data.ActorNumber) +
                          " (from actor " + std::to_string(senderActor) + ")");
        return;
    }
    if (entry->IsReady == data.IsPlayerReady) {
        Engine::Log::Warning("Cannot SetPlayerReady() because the value is already similar on master.");
        return;
    }
    entry->IsReady = data.IsPlayerReady;
    // Any change of readiness cancels a forced start and with it the match-ready flag, so the
    // decision to start has to be made again on the new state.
    SetForceStartMatch(false);
    SetCurrentRoomInfoToRoomProperties();
}

// Sends the event that OnEvent answers by clearing the started flag and telling listeners. The
// room record is left as it is; EndMatchAndReOpenRoom resets that.
void RavoDuzazMatchController::BackToRoom() {
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom()) {
        Engine::Log::Info("Not in room, fail to RaiseEventBackToRoom().");
        return;
    }
    client->RaiseEvent(BackToRoomEventCode, std::nullopt, Platform::Rooms::ReceiverGroup::All);
}

// --- queries ---

bool RavoDuzazMatchController::InRoomWithRecord(const char* operation) const {
    // Both conditions are needed because the status and the record are changed at different points
    // in joining and leaving. The operation name is used in the log text.
    if (roomStatus == RoomStatus::InRoom && currentRoomInfo)
        return true;
    Engine::Log::Error(std::string("[RavoDuzazMatchController] ") + operation + " : not in room");
    return false;
}

std::vector<std::string> RavoDuzazMatchController::GetAllPlayerIds() const {
    return InRoomWithRecord("GetAllPlayerIds") ? currentRoomInfo->GetAllPlayerId() : std::vector<std::string>{};
}

// Fewer than two ids also covers an empty list. Without a record the answer is false, so an
// unknown state never leads to deleting the backend's room.
bool RavoDuzazMatchController::IsLastPlayerInRoom() const {
    return currentRoomInfo && currentRoomInfo->GetAllPlayerId().size() < 2;
}

// The outputs are reset first, so a failed call leaves null and None, while playerId keeps its old
// value. On success info points into the record and becomes invalid when the team lists change.
bool RavoDuzazMatchController::GetPlayerIdAndTeamInfo(int actorNumber, PlayerTeamInfo*& info, PlayerTeam& team,
                                                      std::string& playerId) {
    info = nullptr;
    team = PlayerTeam::None;
    if (!InRoomWithRecord("GetPlayerIdAndTeamInfo"))
        return false;
    if (!currentRoomInfo->TryGetPlayerAndTeam(actorNumber, info, team)) {
        Engine::Log::Info("Fail to find PlayerTeam for using an actor number: " + std::to_string(actorNumber));
        return false;
    }
    playerId = info->PlayerId;
    return true;
}

// The lookup needs a non-const record, hence the cast. The pointer leads to the live entry, which
// SetPlayerReady and OnPausedBeforeMatch use to edit it; it does not survive a replacement of the
// record.
const PlayerTeamInfo* RavoDuzazMatchController::GetLocalPlayerTeamInfo() const {
    RoomClient* client = Client();
    if (!currentRoomInfo || client == nullptr)
        return nullptr;
    PlayerTeamInfo* info = nullptr;
    Team::PlayerTeam team;
    auto& record = const_cast<RoomInfo&>(*currentRoomInfo);
    return record.TryGetPlayerAndTeam(client->LocalActorNumber(), info, team) ? info : nullptr;
}

std::string RavoDuzazMatchController::GetLocalPlayerID() const {
    const PlayerTeamInfo* local = GetLocalPlayerTeamInfo();
    return local != nullptr ? local->PlayerId : std::string();
}

int RavoDuzazMatchController::GetActorNumber(const std::string& playerId) const {
    int actor = -1;
    if (currentRoomInfo)
        currentRoomInfo->TryGetActorNumber(playerId, actor);
    return actor;
}

bool RavoDuzazMatchController::IsLocalPlayerId(const std::string& id) const {
    return !id.empty() && id == LocalPlayerId();
}

// Goes from the player id to the actor number through the record, then asks the room service
// whether that actor is present. An id that is not listed gives -1 and counts as absent.
bool RavoDuzazMatchController::IsPlayerStillInRoom(const std::string& playerId) const {
    if (playerId.empty()) {
        Engine::Log::Info("playerId is null or empty.");
        return false;
    }
    const int actor = GetActorNumber(playerId);
    return actor >= 0 && IsPlayerStillInRoom(actor);
}

bool RavoDuzazMatchController::IsPlayerStillInRoom(int actorNumber) const {
    RoomClient* client = Client();
    return client != nullptr && client->InRoom() && client->Player(actorNumber) != nullptr;
}

bool RavoDuzazMatchController::IsEnoughPlayer() const {
    const GameData::GameConfig* config = Config();
    if (!InRoomWithRecord("IsEnoughPlayer") || config == nullptr)
        return false;
    const int count = currentRoomInfo->GetPlayerCount();
    return config->MinPlayerPerRoom <= count && count <= config->MaxPlayerPerRoom;
}

bool RavoDuzazMatchController::IsEnoughSeeker() const {
    const GameData::GameConfig* config = Config();
    if (!InRoomWithRecord("IsEnoughSeeker") || config == nullptr)
        return false;
    const int seekers = static_cast<int>(currentRoomInfo->SeekerTeamList.size());
    return config->MinSeekerPerRoom <= seekers && seekers <= config->MaxSeekerPerRoom;
}

// True when the number of players is within limits and each one is ready. A forced start skips
// both tests, so it can hold even with too few players.
bool RavoDuzazMatchController::IsAllPlayersReady() const {
    if (!InRoomWithRecord("IsAllPlayersReady"))
        return false;
    if (currentRoomInfo->ForceStartMatch)
        return true;
    if (!IsEnoughPlayer())
        return false;
    for (const auto* list : {&currentRoomInfo->SeekerTeamList, &currentRoomInfo->HiderTeamList})
        for (const auto& player : *list)
            if (!player.IsReady)
                return false;
    return true;
}

bool RavoDuzazMatchController::IsLocalPlayerReadyToStart() const {
    const PlayerTeamInfo* local = GetLocalPlayerTeamInfo();
    return local != nullptr && local->IsReady;
}

// True as soon as one of the two teams has nobody present: with three hiders and no seeker left,
// it is true. Presence is asked of the room service, because the record can still list someone who
// is gone. Without a record it is true as well.
bool RavoDuzazMatchController::HasNoPlayerLeftInAnyTeam() const {
    if (!InRoomWithRecord("HasNoPlayerLeftInAnyTeam"))
        return true;
    auto anyPresent = [&](const std::vector<PlayerTeamInfo>& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& p) { return IsPlayerStillInRoom(p.ActorNumber); });
    };
    return !anyPresent(currentRoomInfo->SeekerTeamList) || !anyPresent(currentRoomInfo->HiderTeamList);
}

bool RavoDuzazMatchController::IsMasterClientPaused() const {
    RoomClient* client = Client();
    if (!InRoomWithRecord("IsMasterClientPaused") || client == nullptr || !currentPauseInfo)
        return false;
    return currentPauseInfo->Contains(client->MasterClientActorNumber());
}

// --- match lifecycle ---

void RavoDuzazMatchController::SetPlayerReady(bool isReady) {
    // The master writes its own readiness into the record and publishes it. Other players send a
    // request to the master, and their own copy changes when the published record returns.
    const PlayerTeamInfo* local = GetLocalPlayerTeamInfo();
    if (local == nullptr) {
        Engine::Log::Info("PlayerTeamInfo is null.");
        return;
    }
    if (local->IsReady == isReady) {
        Engine::Log::Warning("Cannot SetPlayerReady() because the value is already similar.");
        return;
    }
    // No null test is needed here: GetLocalPlayerTeamInfo returns an entry only when a client
    // exists.
    RoomClient* client = Client();
    if (client->IsMasterClient()) {
        const_cast<PlayerTeamInfo*>(local)->IsReady = isReady;
        SetCurrentRoomInfoToRoomProperties();
        return;
    }
    SetPlayerReadyData data(local->PlayerId, local->ActorNumber, isReady);
    std::string json;
    if (data.TrySerialize(json))
        client->RaiseEvent(SetPlayerReadyEventCode, json, Platform::Rooms::ReceiverGroup::MasterClient);
}

// Begins or cancels the countdown, for the master alone. Cancelling also clears everyone's
// readiness, so the players have to confirm again.
void RavoDuzazMatchController::SetMatchReadyToStart(bool isReady) {
    if (!currentRoomInfo) {
        Engine::Log::Info("[RavoDuzazMatchController] SetMatchReadyToStart : Not in room");
        return;
    }
    if (!IsLocalPlayerAHost())
        return;
    SetMatchReadyFlag(isReady);
    if (isReady) {
        // Starts from the room service's time, which all clients share; the game mode may put its
        // own game time in its place.
        float now = static_cast<float>(NetworkTime());
        if (auto* root = GetGameController(); root != nullptr && root->GetGameModeController() != nullptr)
            root->GetGameModeController()->TryGetGameTime(now);
        const GameData::GameConfig* config = Config();
        // The record carries the moment of the start and not the remaining time, so a delay in
        // delivery does not shift it. At time 100 with a countdown of 5 the start is set to 105.
        currentRoomInfo->StartMatchTimestamp = now + (config != nullptr ? config->StartMatchCountdownDuration : 0.0f);
    } else {
        currentRoomInfo->SetAllPlayersNotReady();
        ApplyRoomOpenFlag();
    }
    SetCurrentRoomInfoToRoomProperties();
}

// Changes the flag and the match-ready state together. The room's open state is sent at once, but
// the record is not: the callers here publish it once their other edits are done.
void RavoDuzazMatchController::SetForceStartMatch(bool value) {
    if (!currentRoomInfo)
        return;
    currentRoomInfo->ForceStartMatch = value;
    SetMatchReadyFlag(value);
}

// Draws the seekers at random from the players who are not paused, swaps them into the seeker list
// and publishes. A forced start keeps the teams as they are.
void RavoDuzazMatchController::SelectSeeker() {
    if (currentRoomInfo && currentRoomInfo->ForceStartMatch) {
        hasStartedSelectSeeker = false;
        currentRoomInfo->IsSeekerSelected = true;
        SetCurrentRoomInfoToRoomProperties();
        return;
    }
    if (roomStatus != RoomStatus::InRoom || !currentRoomInfo) {
        Engine::Log::Info("[RavoDuzazMatchController] SelectSeeker : Need to be in the room first before can pick team.");
        OnStartMatchResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::NotInRoom, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
        return;
    }
    const GameData::GameConfig* config = Config();
    const int minPlayers = config != nullptr ? config->MinPlayerPerRoom : 0;
    const int seekersWanted = config != nullptr ? config->MinSeekerPerRoom : 0;
    std::vector<int> candidates;
    // Paused players cannot be drawn and do not count toward the minimum. With a minimum of 4,
    // five players of whom two are paused leave 3 candidates, and the selection fails.
    for (const auto* list : {&currentRoomInfo->SeekerTeamList, &currentRoomInfo->HiderTeamList})
        for (const auto& player : *list)
            if (!currentPauseInfo || !currentPauseInfo->Contains(player.ActorNumber))
                candidates.push_back(player.ActorNumber);
    // The draw needs at least one seeker and as many candidates as seekers, or it could never finish.
    if (static_cast<int>(candidates.size()) < minPlayers || seekersWanted < 1 ||
        static_cast<int>(candidates.size()) < seekersWanted) {
        OnStartMatchResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::PlayersNotEnough, "2000213"));
        NotifyErrorMessageController("2000213", false, false);
        return;
    }
    // Each draw takes one of the candidates not drawn yet, uniformly.
    std::vector<int> pool = candidates;
    std::vector<int> drawn;
    while (static_cast<int>(drawn.size()) < seekersWanted) {
        const int count = static_cast<int>(pool.size());
        // The clamp keeps the index inside the pool whatever randomIndex returns, and a missing
        // generator means the first candidate. The pool is not empty here, as the test above
        // ensured enough candidates.
        const int index = std::clamp(randomIndex ? randomIndex(count) : 0, 0, count - 1);
        drawn.push_back(pool[index]);
        pool.erase(pool.begin() + index);
    }
    auto& seekers = currentRoomInfo->SeekerTeamList;
    auto& hiders = currentRoomInfo->HiderTeamList;
    auto isDrawn = [&](int actor) { return std::find(drawn.begin(), drawn.end(), actor) != drawn.end(); };
    // Swaps one drawn player at a time. With seeker 1, hiders 2, 3, 4 and player 3 drawn, 3 leaves
    // the hiders, 1 moves to their end, and the result is seeker 3 with hiders 2, 4, 1.
    for (int actor : drawn) {
        if (RoomInfo::TryGetPlayerByActorNumber(seekers, actor) != nullptr)
            continue;
        auto it = std::find_if(hiders.begin(), hiders.end(), [&](const auto& p) { return p.ActorNumber == actor; });
        if (it == hiders.end())
            continue;
        // Copied before the erase, which invalidates the iterator.
        PlayerTeamInfo entry = *it;
        hiders.erase(it);
        if (!seekers.empty()) {
            // Looks for a seeker who was not drawn to give up the place. If there is none, the
            // drawn player is simply added and the seeker list grows by one.
            auto out = std::find_if(seekers.begin(), seekers.end(),
                                    [&](const auto& p) { return !isDrawn(p.ActorNumber) && p.ActorNumber != 0; });
            if (out != seekers.end()) {
                PlayerTeamInfo moved = *out;
                seekers.erase(out);
                hiders.push_back(moved);
            }
        }
        seekers.push_back(entry);
    }
    // Cleared before publishing, so that the update of this record runs the hand-over of the
    // master role in AfterRoomInfoUpdated again.
    hasStartedSelectSeeker = false;
    currentRoomInfo->IsSeekerSelected = true;
    SetCurrentRoomInfoToRoomProperties();
}

// Makes the first seeker the master. If that is the local player, the record is marked and
// published here; otherwise the role is passed on, and the new master sets IsMasterUpdated in
// PromoteNewMasterClient after its OnMasterClientSwitched callback.
void RavoDuzazMatchController::SelectMasterFromTheFirstSeeker() {
    RoomClient* client = Client();
    if (!currentRoomInfo || client == nullptr || currentRoomInfo->SeekerTeamList.empty())
        return;
    PlayerTeamInfo& first = currentRoomInfo->SeekerTeamList.front();
    if (first.ActorNumber == client->LocalActorNumber()) {
        first.IsMasterClient = true;
        currentRoomInfo->IsMasterUpdated = true;
        SetCurrentRoomInfoToRoomProperties();
        return;
    }
    if (client->Player(first.ActorNumber) == nullptr) {
        Engine::Log::Info("[RavoDuzazMatchController] SelectMasterFromTheFirstSeeker : cannot set master number = " +
                          std::to_string(first.ActorNumber));
        return;
    }
    client->SetMasterClient(first.ActorNumber);
}

// Takes over the record on the client that has just become master. The flag is cleared first, so a
// switch leads to one attempt even if a check below ends it early.
void RavoDuzazMatchController::PromoteNewMasterClient() {
    isPromoteNewMasterClient = false;
    RoomClient* client = Client();
    if (roomStatus != RoomStatus::InRoom || !currentRoomInfo || client == nullptr) {
        Engine::Log::Info("[RavoDuzazMatchController] PromoteNewMasterClient : not in room");
        return;
    }
    const RoomPlayer* master = client->MasterClient();
    if (master == nullptr) {
        Engine::Log::Info("[RavoDuzazMatchController] PromoteNewMasterClient : cannot promote master");
        return;
    }
    // Brings the player list up to date before it becomes the shared version. Nothing is published
    // yet, since the master flags are still to be set.
    RefreshPlayerInRoomListFromPhotonPlayers(false);
    for (PlayerTeamInfo* player : currentRoomInfo->AllPlayers())
        player->IsMasterClient = player->ActorNumber == master->actorNumber;
    // Before the match the backend is told of the new host through a sync. The IsMasterUpdated
    // mark is set only when this switch completes a seeker selection for a match that is ready.
    if (!hasStartedRavoduzazMatch) {
        if (currentRoomInfo->isMatchReadyToStart && currentRoomInfo->IsSeekerSelected)
            currentRoomInfo->IsMasterUpdated = true;
        SendSyncAliveRequest();
    }
    SetCurrentRoomInfoToRoomProperties();
}

// Called after each of the two answers a start may wait for. While the other is pending it
// returns, so the later answer triggers the start. The flag is cleared first because StartMatch
// may set it again.
void RavoDuzazMatchController::StartMatchIfHeldForHost() {
    if (!startAfterHostUpdate || syncAliveRequest || migrateHostRequest)
        return;
    startAfterHostUpdate = false;
    StartMatch();
}

// Asks the backend for a match id and, when it arrives, publishes the started match. Listeners on
// each client then start the game from that record.
void RavoDuzazMatchController::StartMatch() {
    auto refuse = [this](const std::string& text, ResultFailureCause cause) {
        Engine::Log::Info(text);
        OnStartMatchResult.Invoke(RoomOperationResult::Failure(cause, kDefaultCode));
        NotifyErrorMessageController(kDefaultCode, false, false);
    };
    if (roomStatus != RoomStatus::InRoom || !currentRoomInfo)
        return refuse("Need to be in the room first before can StartMatch().", ResultFailureCause::NotInRoom);
    // A pending request counts as a started match, so pressing start twice cannot make the backend
    // open two matches.
    if (currentRoomInfo->IsMatchStarted || startMatchRequest)
        return refuse("Match already start, cannot StartMatch() again.", ResultFailureCause::AlreadyStartMatch);
    if (!IsLocalPlayerAHost())
        return refuse("Cannot StartMatch(), you need to be a host (master client).", ResultFailureCause::NotMasterClient);
    // The placeholder for a random map is resolved to Stage1 in the record itself, so the stage
    // check, the backend request and the published record all see a real stage id.
    if (currentRoomInfo->SelectedMapId == RANDOM_MAP_ID)
        currentRoomInfo->SelectedMapId = std::string(GameMode::StageId::Stage1.Value());
    // Every client loads the stage the record names: an id that names no stage starts nothing.
    if (GameMode::StageId::FromString(currentRoomInfo->SelectedMapId) == nullptr)
        return refuse("StartMatch(): '" + currentRoomInfo->SelectedMapId + "' names no stage.",
                      ResultFailureCause::NotInRoom);
    // The backend may still be learning who the host is. The start is remembered and repeated by
    // StartMatchIfHeldForHost instead of risking a refusal.
    if (syncAliveRequest || migrateHostRequest) {
        startAfterHostUpdate = true;
        return;
    }
    auto request = std::make_shared<NB::StartMatchBackendRequest>(
        LocalPlayerId(), currentRoomInfo->RoomId, currentRoomInfo->SelectedMapId,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::StartMatchBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            startMatchRequest.reset();
            if (!success || answer == nullptr) {
                Engine::Log::Info("Network failure has happenned with StartMatchBackendRequest");
                OnStartMatchResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::NetworkRequestFailure, kNetworkFailureCode));
                return;
            }
            if (!answer->IsSuccess || !answer->Data || !answer->Data->Id) {
                Engine::Log::Info("Backend has failed to process StartMatchBackendRequest. Error: " +
                                  answer->Error.value_or(""));
                const std::string code = GetSuitableErrorCode(answer->ErrorCode, "2000207");
                OnStartMatchResult.Invoke(
                    RoomOperationResult::Failure(ResultFailureCause::BackendFailsToProcessRequest, code));
                NotifyErrorMessageController(code, false, false);
                return;
            }
            // The player may have left, or lost the connection, while the backend was working.
            // There is then no record to receive the match id.
            if (roomStatus != RoomStatus::InRoom || !currentRoomInfo) {
                Engine::Log::Info("Player is not in room anymore, cannot assign match id:");
                OnStartMatchResult.Invoke(RoomOperationResult::Failure(ResultFailureCause::NotInRoom, kDefaultCode));
                NotifyErrorMessageController(kDefaultCode, false, false);
                return;
            }
            Engine::Log::Info("StartMatchBackendRequest from backend is successful!");
            if (currentRoomInfo->ForceStartMatch)
                SetForceStartMatch(false);
            // Publishing this flag is what starts the game: each client that sees it in
            // AfterRoomInfoUpdated raises OnRavoduzazGameplayStarted.
            currentRoomInfo->IsMatchStarted = true;
            currentRoomInfo->MatchId = *answer->Data->Id;
            SetCurrentRoomInfoToRoomProperties();
            OnStartMatchResult.Invoke(RoomOperationResult::Success());
        });
    startMatchRequest = request;
    request->RequestToBackend();
}

// Sends the scores to the backend and passes its verdict to listeners. It is refused unless this
// client has seen the match start.
void RavoDuzazMatchController::ReportGameplayResult(const std::string& playerId,
                                                    const NB::ScoreForValidation& data) {
    if (!hasStartedRavoduzazMatch) {
        Engine::Log::Info("Ravoduzaz match not started, fail to end match");
        // The event carries no error code, so the code is stored before it is raised and listeners
        // can read it from there. The failure branches below keep the same order.
        lastReportErrorCode = kDefaultCode;
        OnReportGameplayResultFinished.Invoke(false, nullptr);
        NotifyErrorMessageController(kDefaultCode, false, false);
        return;
    }
    auto request = std::make_shared<NB::SendScoreForValidationBackendRequest>(
        playerId, data,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success,
                                                       const NB::SendScoreForValidationBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            sendScoreForValidationBackend.reset();
            if (!success || answer == nullptr) {
                Engine::Log::Info("Request for validation to the backend has a network failure.");
                lastReportErrorCode = kNetworkFailureCode;
                OnReportGameplayResultFinished.Invoke(false, nullptr);
                return;
            }
            if (!answer->IsSuccess || !answer->Data) {
                Engine::Log::Info("Backend: Send score for validation to the backend has failed, message: " +
                                  answer->Error.value_or(""));
                const std::string code = GetSuitableErrorCode(answer->ErrorCode, "2000208");
                lastReportErrorCode = code;
                OnReportGameplayResultFinished.Invoke(false, nullptr);
                NotifyErrorMessageController(code, false, false);
                return;
            }
            Engine::Log::Info("Backend: Send score for validation to the backend completed");
            // A local copy whose address goes to the listeners. It lives until this callback
            // returns, so a listener that needs the result for longer must copy it.
            const NB::MatchResultResponseModel result = *answer->Data;
            OnReportGameplayResultFinished.Invoke(true, &result);
        });
    sendScoreForValidationBackend = request;
    request->RequestToBackend();
}

// Returns the room to waiting: the started flags and everyone's readiness are cleared, the record
// is published, and the backend hears of it through a sync. With IsMatchStarted false, the
// master's periodic sync resumes as well.
void RavoDuzazMatchController::EndMatchAndReOpenRoom() {
    if (!currentRoomInfo)
        return;
    hasStartedRavoduzazMatch = false;
    currentRoomInfo->IsMatchStarted = false;
    currentRoomInfo->SetAllPlayersNotReady();
    ApplyRoomOpenFlag();
    SetCurrentRoomInfoToRoomProperties();
    SendSyncAliveRequest();
}

// Closes another player's connection after checking the room, the master role and the target. The
// departure then arrives through the usual OnPlayerLeftRoom callback, so the record is not touched
// here.
void RavoDuzazMatchController::KickPlayer(int actorNumber) {
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom()) {
        Engine::Log::Info("Fail to call KickPlayer() when you are not in the room.");
        return;
    }
    if (!client->IsMasterClient()) {
        Engine::Log::Info("You cannot kick player if you are not the master.");
        return;
    }
    if (client->Player(actorNumber) == nullptr) {
        Engine::Log::Info("Unable to find actorNumber: " + std::to_string(actorNumber) + " in the current photon room.");
        return;
    }
    client->CloseConnection(actorNumber);
}

void RavoDuzazMatchController::KickAllPausedPlayers() {
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom()) {
        Engine::Log::Info("Fail to call KickAllPausedPlayers() when you are not in the room.");
        return;
    }
    if (!client->IsMasterClient()) {
        Engine::Log::Info("You cannot kick pause players if you are not the master.");
        return;
    }
    // The actors are collected first and removed afterwards, because a kick may change the player
    // list being walked. The local player is left out even when marked as paused.
    std::vector<int> paused;
    for (const RoomPlayer* player : client->PlayerList())
        if (player->actorNumber != client->LocalActorNumber() && currentPauseInfo &&
            currentPauseInfo->Contains(player->actorNumber))
            paused.push_back(player->actorNumber);
    for (int actor : paused)
        KickPlayer(actor);
}

// --- keep-alive ---

void RavoDuzazMatchController::UpdateSyncAlive() {
    // Keeps one timer routine running while the local player is master of a room whose match has
    // not started, and stops it when any of that ceases to hold. Each routine sends once; the next
    // frame starts another, which makes it periodic.
    RoomClient* client = Client();
    const bool wanted = roomStatus == RoomStatus::InRoom && currentRoomInfo && client != nullptr &&
                        client->IsMasterClient() && !currentRoomInfo->IsMatchStarted;
    if (!wanted) {
        if (syncAliveRoutine) {
            StopCoroutine(syncAliveRoutine);
            syncAliveRoutine = {};
        }
        return;
    }
    if (!syncAliveRoutine)
        syncAliveRoutine = StartCoroutine(SyncAliveRoutine());
}

Engine::Routine RavoDuzazMatchController::SyncAliveRoutine() {
    const GameData::GameConfig* config = Config();
    // A missing or non-positive interval falls back to 15 seconds; a wait of zero would send a
    // request nearly every frame.
    const float interval =
        config != nullptr && config->RoomSyncAliveTimeInterval > 0 ? config->RoomSyncAliveTimeInterval : 15.0f;
    co_await Engine::WaitForSeconds{interval};
    // Cleared before sending, because SendSyncAliveRequest stops the routine this handle names,
    // which would be the one running now. It also lets UpdateSyncAlive start the next wait.
    syncAliveRoutine = {};
    RoomClient* client = Client();
    // Checked again because the room, the match or the master role may have changed during the
    // wait.
    if (roomStatus != RoomStatus::InRoom || !currentRoomInfo || currentRoomInfo->IsMatchStarted) {
        Engine::Log::Info("SyncAliveRoutine() should be stopped when not in room and match has already started.");
        co_return;
    }
    if (client == nullptr || !client->IsMasterClient()) {
        Engine::Log::Info("Must be a master client (host) to send SyncAliveBackendRequest() but somehow it is not. "
                          "Something in the workflow is wrong");
        co_return;
    }
    SendSyncAliveRequest();
}

// Reports the current players, host, map and match state to the backend. It is called by the timer
// and also directly when a player leaves, the master changes or a match ends.
void RavoDuzazMatchController::SendSyncAliveRequest() {
    // A direct call restarts the wait. With an interval of 15 seconds and a player leaving after
    // 10, the next periodic request comes about 15 seconds after that one and not 5.
    if (syncAliveRoutine) {
        StopCoroutine(syncAliveRoutine);
        syncAliveRoutine = {};
    }
    if (!currentRoomInfo)
        return;
    Engine::Log::Info("Sending SyncAliveBackendRequest.");
    const std::string localId = LocalPlayerId();
    auto request = std::make_shared<NB::SyncAliveBackendRequest>(
        currentRoomInfo->GetAllPlayerId(), localId, LocalPlayerName(), currentRoomInfo->RoomId, localId,
        currentRoomInfo->SelectedMapId, currentRoomInfo->Password, currentRoomInfo->IsMatchStarted,
        [this, alive = std::weak_ptr<int>(aliveToken)](bool success, const NB::SyncAliveBackendRequest::Answer* answer) {
            if (alive.expired() || isDestroyed)
                return;
            syncAliveRequest.reset();
            // Comes after the reset, since a start is held while this handle is set. It runs on
            // failure too, so a lost answer cannot hold the match back for good.
            StartMatchIfHeldForHost();
            if (isDestroyed)
                return;
            if (!success || answer == nullptr) {
                Engine::Log::Info("Network failure has happenned with SyncAliveBackendRequest");
                return;
            }
            if (!answer->IsSuccess) {
                Engine::Log::Info("Backend has failed to process SyncAliveBackendRequest. Error: " +
                                  answer->Error.value_or(""));
                NotifyErrorMessageController(GetSuitableErrorCode(answer->ErrorCode, "2000206"), false, false);
                return;
            }
            Engine::Log::Info("SyncAlive from backend is successful!");
        });
    syncAliveRequest = request;
    request->RequestToBackend();
}

// --- pause ---

void RavoDuzazMatchController::HandleApplicationPause(bool paused) {
    // Reacts when the application goes to the background or returns. Outside a room, or without a
    // full connection, there is nobody to inform.
    RoomClient* client = Client();
    if (roomStatus != RoomStatus::InRoom || connectStatus != ConnectStatus::ServerConnected || client == nullptr)
        return;
    SetPlayerPaused(paused);
    if (paused) {
        OnPausedBeforeMatch();
        // Sent at once because the system may suspend the application before the next frame, and
        // the others would not learn of the pause.
        client->SendOutgoingCommands();
    } else {
        // Players may have come, gone or paused in the meantime, so both lists are refreshed
        // before readiness is restored on top of them.
        RefreshPlayerInRoomListFromPhotonPlayers(false);
        RefreshAllPlayersPauseInfo();
        OnResumedBeforeMatch();
    }
}

// Withdraws readiness so that a match does not start around an absent player. A master in
// mid-countdown cancels it for everyone; in other cases just the player's own readiness is
// withdrawn and remembered for the return.
void RavoDuzazMatchController::OnPausedBeforeMatch() {
    if (!currentRoomInfo || currentRoomInfo->IsMatchStarted)
        return;
    RoomClient* client = Client();
    if (client != nullptr && client->IsMasterClient() && currentRoomInfo->isMatchReadyToStart) {
        currentRoomInfo->SetAllPlayersNotReady();
        ApplyRoomOpenFlag();
        SetCurrentRoomInfoToRoomProperties();
        return;
    }
    isReadyWhenPaused = IsLocalPlayerReadyToStart();
    if (isReadyWhenPaused) {
        SetPlayerReady(false);
        // On a client that is not master, SetPlayerReady only sends a request. The local copy is
        // changed at once because, if it still said ready on a quick return, SetPlayerReady(true)
        // would see no difference and send nothing.
        if (const PlayerTeamInfo* local = GetLocalPlayerTeamInfo())
            const_cast<PlayerTeamInfo*>(local)->IsReady = false;
    }
}

// Restores the readiness given up on pausing, once. If the match has become ready in the meantime
// it is left alone, since readiness is frozen at that stage.
void RavoDuzazMatchController::OnResumedBeforeMatch() {
    if (!currentRoomInfo || currentRoomInfo->IsMatchStarted)
        return;
    if (isReadyWhenPaused) {
        isReadyWhenPaused = false;
        if (!currentRoomInfo->isMatchReadyToStart)
            SetPlayerReady(true);
    }
}

// --- frame ---

void RavoDuzazMatchController::Update() {
    // The client may have been replaced elsewhere since the last frame. Attaching comes first so
    // that the steps below work with a client that reports to this object.
    if (RoomClient* client = Client(); client != attachedClient)
        Attach(client);
    // Retried each frame until the pending create or join has ended. It comes before the promotion
    // because a disconnect that goes through makes a takeover pointless.
    if (isRequiredToDisconnectFromServer)
        DisconnectFromServer(false);
    if (isPromoteNewMasterClient)
        PromoteNewMasterClient();
    UpdateSyncAlive();
}

}  // namespace Korvel::Hushling::NetworkMatch
