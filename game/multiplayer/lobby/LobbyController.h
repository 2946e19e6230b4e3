#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/multiplayer/lobby/RoomController.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::NetworkBackend {
class QueueMatchBackendRequest;
}

namespace Korvel::Hushling::Lobby {

// What the lobby screens and the match end use to get the local player into a room and out again: quick
// matchmaking through the backend's queue and the push hub, creating a public or private room, joining a room by
// its id, leaving and cancelling. Each is a frame-stepped routine on the shared CoroutineHelper that connects to
// the room service first, asks the match controller for the operation and waits for it; outcomes are raised as
// the events below. Owns the room controller. Made once by the root, disposed with it. Main thread only.
class LobbyController {
public:
    // The map every create, queue and join-or-create names.
    static constexpr const char* kMapId = "random_stage_2x3";
    // How long the leave routine waits for the leave answer before it ends on its own.
    static constexpr float kLeaveTimeoutSeconds = 10.0f;

    LobbyController(MainGame::GameController* root, GameMode::GameModeController* gameMode, Team::TeamController* team);
    ~LobbyController();
    LobbyController(const LobbyController&) = delete;
    LobbyController& operator=(const LobbyController&) = delete;

    // The password of private rooms: a deployment setting every client and the backend share.
    static const std::string& PrivateRoomPassword();
    static void SetPrivateRoomPassword(std::string password);

    Engine::Event<> Connected;
    Engine::Event<bool> CreateRoomStarted;
    Engine::Event<bool> CreateRoomFinished;
    Engine::Event<bool> JoinRoomStarted;
    // (success, isEndProcess)
    Engine::Event<bool, bool> JoinRoomFinished;
    Engine::Event<> OnMatchMakingCancelable;
    Engine::Event<> OnMatchMakingTimeoutOrErrorOccured;
    Engine::Event<int> OnMatchMakingQueueNumberReceived;
    Engine::Event<> LeftRoom;
    Engine::Event<> Disconnected;

    RoomController* GetRoomController() const { return roomController.get(); }
    float StartMatchMakingTimeStamp() const { return startMatchMakingTimeStamp; }

    void MatchMaking();
    void CancelMatchMaking();
    void CreateRoom();
    void JoinRoom(const std::string& roomId);
    void LeaveRoom();
    void SetPrivateRoom(bool value) { isPrivateRoom = value; }
    bool IsPrivateRoom() const { return isPrivateRoom; }
    // Whether the match controller is in a room.
    bool InRoom() const;
    bool IsMatchMaking() const { return isMatchMaking; }
    void StopAllProcess();
    void Dispose();

private:
    NetworkMatch::RavoDuzazMatchController* Match() const;
    void Subscribe();
    void Unsubscribe();
    void OnRestart();
    void OnCreateRoomResult(const NetworkMatch::RoomOperationResult& result);
    void OnJoinRoomResult(const NetworkMatch::RoomOperationResult& result);
    void OnPreLocalPlayerLeftRoom(bool isLastPlayer);
    void OnStartMatchResult(const NetworkMatch::RoomOperationResult& result);
    void DisconnectFromServer();
    std::string LocalPlayerId() const;
    // Whole seconds (rounded up) since matchmaking began, and since the room was made on the room clock.
    int MatchMakingWaitingSeconds() const;
    int RoomWaitingSeconds() const;

    Engine::Routine ConnectRoutine();
    Engine::Routine MatchMakingRoutine();
    Engine::Routine GetRoomRoutine();
    Engine::Routine JoinOrCreateRoutine(std::string roomId);
    Engine::Routine CreateRoomRoutine();
    Engine::Routine JoinRoomRoutine(std::string roomId);
    Engine::Routine LeaveRoomRoutine();
    Engine::Routine CancelableTimer();
    Engine::Routine TimeoutTimer();
    void Stop(Engine::RoutineHandle& handle);

    MainGame::GameController* gameController;
    GameMode::GameModeController* gameModeController;
    Team::TeamController* teamController;
    Engine::Ref<NetworkMatch::RavoDuzazMatchController> matchController;
    std::unique_ptr<RoomController> roomController;
    float startMatchMakingTimeStamp = 0;
    Engine::RoutineHandle matchMakingRoutine{}, cancelableRoutine{}, timeoutRoutine{}, createRoutine{}, joinRoutine{},
        leaveRoutine{};
    std::vector<std::string> roomList;
    bool isSubscribed = false;
    bool isPrivateRoom = false;
    bool isCreatingRoom = false;
    bool isJoiningRoom = false;
    bool isLeavingRoom = false;
    bool isGettingRoom = false;
    bool isMatchMaking = false;
    std::shared_ptr<NetworkBackend::QueueMatchBackendRequest> queueMatchRequest;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::Lobby
