/*
 * Declares one component that runs an online match from connection to result. Callers ask for an
 * operation through the public methods, the room service answers through the RoomCallbacks
 * overrides, and the Event members carry outcomes to listeners. Progress lives in two status
 * values, an optional room record and a set of backend request handles, which these entry points
 * share. Since an answer comes in a later callback, a call that returns has only begun its work;
 * listeners should subscribe before they ask.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/network/models/MatchModels.h"
#include "game/core/utilities/SharedContext.h"
#include "game/multiplayer/network/RoomRecords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Routine.h"
#include "platform/rooms/RoomCallbacks.h"

namespace Korvel::Platform::Rooms {
// The types declared ahead here appear below only as pointers, references or smart pointer
// arguments, so their full definitions are not needed and files that include this header do not
// pull them in.
class RoomClient;
}
namespace Korvel::Generic::NetworkBackend {
// Held through shared_ptr, which accepts an incomplete type here because the deleter is chosen
// where the request object is created.
class NetworkBackendRequestBase;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
struct GameConfig;
}
namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::NetworkMatch {

// The numbers are written out, so inserting or reordering a cause must not shift the existing
// ones: NoRoomId stays 7 wherever it stands. None is the value that goes with a success.
enum class ResultFailureCause : int {
    None = 0,
    NotConnectedToPhotonServer = 1,
    AlreadyJoinningOrInRoom = 2,
    NetworkRequestFailure = 3,
    BackendFailsToProcessRequest = 4,
    NotInRoom = 5,
    DuringCreatingOrJoinningRoom = 6,
    NoRoomId = 7,
    PhotonFailsToCreateRoom = 8,
    PhotonFailsToJoinRoom = 9,
    AlreadyStartMatch = 10,
    NotMasterClient = 11,
    PlayersOnBothTeamNotMatch = 12,
    PlayersNotEnough = 13,
    MasterClientUnavailable = 14,
};

// A default-constructed result is a failure with cause None, so test IsSuccess and do not read
// None as proof that the operation worked.
struct RoomOperationResult {
    bool IsSuccess = false;
    ResultFailureCause FailureCause = ResultFailureCause::None;
    std::string ErrorCode;

    // Both factories fill the struct by position: success flag, cause, code. Reordering the fields
    // means changing these braces too. For example, Failure(NotInRoom, code) gives {false, 5,
    // code}, while Success() leaves the code empty.
    static RoomOperationResult Success() { return {true, ResultFailureCause::None, {}}; }
    // The code is taken by value and moved into the result, so a temporary string is not copied.
    // Nothing here rejects a cause of None, so the caller must pass a real one.
    static RoomOperationResult Failure(ResultFailureCause cause, std::string code) {
        return {false, cause, std::move(code)};
    }
};

// The connection and room layer of every online match: the one connection to the room service, the local player's
// place in a room, the room record (the master client writes it, every other client copies it) and the start
// sequence from ready players to a started match. A component of the boot scene, kept across scene loads and
// registered in SharedContext while it lives. Main thread only; every room-service callback arrives from the
// runtime's network phase.
class RavoDuzazMatchController final : public Engine::Component, public Platform::Rooms::RoomCallbacks {
public:
    // Connecting and disconnecting have values of their own, so "not ServerConnected" does not
    // mean idle: with ConnectingToServer or DisconnectingFromServer an operation is still under
    // way.
    enum class ConnectStatus : int { NotConnected = 0, ConnectingToServer = 1, ServerConnected = 2, DisconnectingFromServer = 3 };
    // Creating and joining are told apart, but there is no value for leaving, so this status alone
    // cannot show that a leave is pending.
    enum class RoomStatus : int { NotInRoom = 0, CreatingRoom = 1, JoiningRoom = 2, InRoom = 3 };

    // A plain value returned by copy, so changing it does not affect the component. Port is
    // optional because "no port given" must stay distinct from a port number, including 0.
    struct PhotonConnectionSetting {
        bool IsUseNameServer = true;
        std::string AppId;
        std::string ServerAddress;
        int KeepAliveInBackground = 0;
        std::optional<int> Port;
        int DisconnectTimeout = 0;
    };

    // In milliseconds, so 3000 is three seconds.
    static constexpr int PLAYER_TIME_TO_LIVE_MILISEC = 3000;
    static constexpr const char* RANDOM_MAP_ID = "Random";
    static constexpr const char* ROOM_INFO_KEY = "RoomInfo";
    static constexpr const char* START_MATCH_ROOM_INFO = "StartMatchRoomInfo";
    // The text differs from the constant's name, so look for "RavoDuzazRoomProperty" when reading
    // room data or logs.
    static constexpr const char* TEAM_FIGHT_ROOM_PROPERTY = "RavoDuzazRoomProperty";
    static constexpr const char* PLAYER_INFO_KEY = "PlayerInfo";
    static constexpr const char* PAUSE_PLAYER_ID_KEY = "PausePlayerId";
    static constexpr const char* PAUSE_INFO_KEY = "PauseInfo";
    // Event codes are one byte, so a new one must fit in 0 to 255 and differ from 101 and 199.
    // Code 101 goes with SetPlayerReadyData.
    static constexpr std::uint8_t SetPlayerReadyEventCode = 101;
    static constexpr std::uint8_t BackToRoomEventCode = 199;

    // Editor values of the boot scene: the room service's application per environment.
    std::string devAppId = "hushling-local";
    std::string stagingAppId = "hushling-staging";
    std::string productionAppId = "hushling-production";

    // Results reach listeners by const reference. A listener that needs one after its handler
    // returns should copy it instead of keeping the reference.
    Engine::Event<const RoomOperationResult&> OnCreateRoomResult;
    Engine::Event<const RoomOperationResult&> OnJoinRoomResult;
    Engine::Event<const RoomOperationResult&> OnLeaveRoomResult;
    // The record is lent for the call. A listener that wants to compare it with a later state
    // needs its own copy, since the room record changes as players come and go.
    Engine::Event<const RoomInfo&> OnRoomInfoUpdated;
    Engine::Event<> OnServerConnected;
    Engine::Event<Platform::Rooms::DisconnectCause> OnServerDisconnected;
    Engine::Event<bool> OnPreLocalPlayerLeftRoom;
    Engine::Event<bool> OnPostLocalPlayerLeftRoom;
    Engine::Event<const RoomOperationResult&> OnStartMatchResult;
    Engine::Event<const RoomInfo&> OnRavoduzazGameplayStarted;
    // The response is a pointer where most other payloads are references, so it can be null; a
    // listener must test it before reading any field, whatever the bool says.
    Engine::Event<bool, const NetworkBackend::MatchResultResponseModel*> OnReportGameplayResultFinished;
    Engine::Event<const std::string&, int, bool> OnPlayerPaused;
    Engine::Event<const std::string&, int, bool> OnPlayerUnpaused;
    Engine::Event<const PlayerTeamInfo&> OnOtherPlayerEnteredRoom;
    Engine::Event<const PlayerTeamInfo&> OnOtherPlayerLeftRoom;
    Engine::Event<> OnBackToLobbyEventReceived;

    // The caller does not own the result. The registration is a member of the component and ends
    // with it, so fetch the pointer when needed instead of storing it.
    static RavoDuzazMatchController* Get();

    ConnectStatus CurrentConnectStatus() const { return connectStatus; }
    RoomStatus CurrentRoomStatus() const { return roomStatus; }
    // Null means there is no room record, which differs from a record with zero players. Otherwise
    // the pointer leads into the optional member, so it dangles once that optional is reset; read
    // what you need and let it go.
    const RoomInfo* CurrentRoomInfo() const { return currentRoomInfo ? &*currentRoomInfo : nullptr; }
    // Follows the same rule as CurrentRoomInfo(), but tests its own optional. Having a room record
    // is no proof that pause data exists, so check each pointer separately.
    const PauseInfo* CurrentPauseInfo() const { return currentPauseInfo ? &*currentPauseInfo : nullptr; }

    // --- connection and room operations ---
    void ConnectToServer();
    void DisconnectFromServer(bool isImmediate);
    bool IsSafeToDisconnectFromServer() const;
    void PrepareToRestart();
    void CreateRoom(const std::string& password, const std::string& mapId);
    void JoinRoom(const std::string& roomId, const std::string& password);
    void JoinOrCreateRoom(const std::string& roomId, const std::string& mapId);
    void LeaveRoom();
    bool IsLocalPlayerAHost() const;
    PhotonConnectionSetting GetPhotonConnectionSetting() const;
    // The backend code is optional while the local one is always supplied, so a missing backend
    // answer can be told from an answer that holds an empty code.
    std::string GetSuitableErrorCode(const std::optional<std::string>& backendErrorCode,
                                     const std::string& localErrorCode) const;
    void NotifyErrorMessageController(const std::string& errorCode, bool isNeedToRestart, bool isAutoClose);

    // --- room state ---
    std::vector<std::string> GetAllPlayerIds() const;
    bool IsLastPlayerInRoom() const;
    // Hands back a writable player entry through info, which is why it is not const like the
    // queries around it. A change made through that pointer is a local edit of the entry.
    bool GetPlayerIdAndTeamInfo(int actorNumber, PlayerTeamInfo*& info, Team::PlayerTeam& team,
                                std::string& playerId);
    const PlayerTeamInfo* GetLocalPlayerTeamInfo() const;
    std::string GetLocalPlayerID() const;
    int GetActorNumber(const std::string& playerId) const;
    bool IsLocalPlayerId(const std::string& id) const;
    bool IsPlayerStillInRoom(const std::string& playerId) const;
    bool IsPlayerStillInRoom(int actorNumber) const;
    bool IsEnoughPlayer() const;
    bool IsEnoughSeeker() const;
    bool IsAllPlayersReady() const;
    bool IsLocalPlayerReadyToStart() const;
    bool HasNoPlayerLeftInAnyTeam() const;
    bool IsMasterClientPaused() const;
    void BackToRoom();
    // The room service's shared clock (0 when not connected).
    double NetworkTime() const;

    // --- match lifecycle ---
    void SetPlayerReady(bool isReady);
    void SetMatchReadyToStart(bool isReady);
    void SetForceStartMatch(bool value);
    void SelectSeeker();
    void StartMatch();
    void ReportGameplayResult(const std::string& playerId, const NetworkBackend::ScoreForValidation& data);
    void EndMatchAndReOpenRoom();
    void KickPlayer(int actorNumber);
    void KickAllPausedPlayers();
    // The seeker draw's source: an index in [0, count). Tests give a fixed sequence.
    void SetRandomSource(std::function<int(int count)> source) { randomIndex = std::move(source); }
    // The code of the last failed end report ("1000001" for a transport failure).
    const std::string& LastReportErrorCode() const { return lastReportErrorCode; }

    // Application pause and resume (the component's own hook calls these).
    void HandleApplicationPause(bool paused);

    // RoomCallbacks
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnDisconnected(Platform::Rooms::DisconnectCause cause) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(Platform::Rooms::ErrorCode code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(Platform::Rooms::ErrorCode code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnPlayerLeftRoom(const Platform::Rooms::RoomPlayer& player) override;
    void OnMasterClientSwitched(const Platform::Rooms::RoomPlayer& newMaster) override;
    void OnRoomPropertiesUpdate(const Platform::Rooms::Properties& changed) override;
    void OnPlayerPropertiesUpdate(const Platform::Rooms::RoomPlayer& player,
                                  const Platform::Rooms::Properties& changed) override;
    void OnEvent(const Platform::Rooms::RoomEvent& event) override;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override { HandleApplicationPause(paused); }
    void OnDestroy() override;

private:
    // Being const, this cannot change attachedClient; EnsureClient() is the form that is free to
    // change members.
    Platform::Rooms::RoomClient* Client() const;
    Platform::Rooms::RoomClient* EnsureClient();
    void Attach(Platform::Rooms::RoomClient* client);
    const GameData::GameConfig* Config() const;
    MainGame::GameController* GetGameController();
    std::string LocalPlayerId() const;
    std::string LocalPlayerName() const;
    int LocalMasterLevel() const;
    bool InRoomWithRecord(const char* operation) const;
    void ClearCachedRoomValues();
    void ForgetPendingRequests();
    void SendLeaveAfterFailure();
    void SendLeaveRoomRequest(const std::string& roomId);

    // Room state.
    PlayerTeamInfo BuildLocalPlayerTeamInfo() const;
    void AddPlayerIntoRoomInfo(const PlayerTeamInfo& player);
    void SetCurrentRoomInfoToRoomProperties();
    void SetMatchReadyFlag(bool value);
    void ApplyRoomOpenFlag();
    void AfterRoomInfoUpdated();
    void SetPlayerPaused(bool isPaused);
    // Takes both the id and the actor number because PauseInfo stores them in two parallel lists,
    // and an entry with only one of them would put the lists out of step.
    void ApplyPlayerPause(const std::string& playerId, int actorNumber, bool isPaused);
    void RefreshAllPlayersPauseInfo();
    void RefreshPlayerInRoomListFromPhotonPlayers(bool publish);
    std::optional<PlayerTeamInfo> ReadPlayerInfo(const Platform::Rooms::RoomPlayer& player) const;
    // The sender's actor number arrives separately from info, which carries an ActorNumber of its
    // own, so the claimed number can be compared with the real sender.
    bool IsAcceptablePlayerInfo(const PlayerTeamInfo& info, int senderActor) const;
    void OnPlayerReadyProcess(const SetPlayerReadyData& data, int senderActor);

    // Match lifecycle.
    void SelectMasterFromTheFirstSeeker();
    void PromoteNewMasterClient();
    void UpdateSyncAlive();
    Engine::Routine SyncAliveRoutine();
    void SendSyncAliveRequest();
    void OnPausedBeforeMatch();
    void OnResumedBeforeMatch();
    void SendMigrateHostRequest(const std::string& roomId);

    int defaultDisconnectTimeout = 10000;
    // One handle for each kind of request, so different kinds can be open together while a slot
    // remembers only the latest of its kind. Shared ownership lets a request outlive this
    // component's hold on it if another owner remains.
    std::shared_ptr<Generic::NetworkBackend::NetworkBackendRequestBase> createRoomRequest, joinRoomRequest,
        leaveRoomRequest, migrateHostRequest, syncAliveRequest, startMatchRequest, sendScoreForValidationBackend,
        deleteRoomRequest;
    // A start asked while the backend is still being told who hosts the room (a new master's sync or host claim):
    // sent once that answer is in, since the backend starts a match only for the room's host.
    bool startAfterHostUpdate = false;
    void StartMatchIfHeldForHost();
    // Borrowed pointers that start null and are not deleted by this class's members, so test them
    // before use.
    UserData::UserDataManager* userDataManager = nullptr;
    GameData::GameDataManager* gameDataManager = nullptr;

    // Connection and room progress are stored apart: ServerConnected with NotInRoom is an ordinary
    // state. Code that changes one must consider whether the other still holds.
    ConnectStatus connectStatus = ConnectStatus::NotConnected;
    RoomStatus roomStatus = RoomStatus::NotInRoom;
    // An empty optional means no record at all. Pointers given out by CurrentRoomInfo() refer to
    // this storage, so resetting it ends their validity.
    std::optional<RoomInfo> currentRoomInfo;
    std::optional<PauseInfo> currentPauseInfo;
    std::string cachedRoomId, cachedMapId, cachedPassword;
    // The room id of the room this client is in, kept until the next room (the leave request after a drop).
    std::string lastRoomId;
    int cacheTotalPlayerInRoom = 0;
    // The component is kept across scene loads, so this flag and those after it carry their values
    // from one match into the next until code clears them.
    bool hasStartedRavoduzazMatch = false;
    bool hasStartedSelectSeeker = false;
    bool isRequiredToDisconnectFromServer = false;
    bool isReadyWhenPaused = false;
    bool isDestroyed = false;
    bool isPromoteNewMasterClient = false;
    Engine::RoutineHandle syncAliveRoutine{};
    Platform::Rooms::RoomClient* attachedClient = nullptr;
    // Empty until a source is set, and calling an empty std::function throws
    // std::bad_function_call. A source must return an index below count: for three players, 0, 1
    // or 2.
    std::function<int(int)> randomIndex;
    // Empty until a report fails. LastReportErrorCode() returns a reference to this member, so a
    // later assignment changes what an earlier caller sees.
    std::string lastReportErrorCode;
    // Backend answers test it before touching this component.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::NetworkMatch
