#pragma once

#include <string>
#include <vector>

#include "game/backend/network/models/MatchModels.h"
#include "game/multiplayer/network/RavoDuzazMatchController.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}

namespace Korvel::Hushling::Lobby {

// The in-room flow every client runs over the match controller: the countdown to the room's start time, the
// master's seeker selection at zero, the start by the master that follows the hand-over, the cancel when the room
// changes under it, the sides once the match has started (then MatchStarted with the stage id), and the end
// report. Its routines run on the shared CoroutineHelper; Dispose stops them and unsubscribes. Main thread only.
class RoomController {
public:
    using PlayerTeamInfo = NetworkMatch::PlayerTeamInfo;
    using ResultFailureCause = NetworkMatch::ResultFailureCause;
    // How long the end report waits for its answer before it gives up with "2000208".
    static constexpr float kMatchEndTimeoutSeconds = 30.0f;

    // Every collaborator may be null (a root without a room flow); the match controller is then looked up on use.
    RoomController(GameData::GameDataManager* gameDataManager = nullptr,
                   GameMode::GameModeController* gameModeController = nullptr,
                   NetworkMatch::RavoDuzazMatchController* matchController = nullptr,
                   Team::TeamController* teamController = nullptr);
    ~RoomController();
    RoomController(const RoomController&) = delete;
    RoomController& operator=(const RoomController&) = delete;

    Engine::Event<const PlayerTeamInfo&> OtherPlayerJoined;
    Engine::Event<> RoomInfoUpdated;
    Engine::Event<bool, float> MatchReadyUpdated;
    Engine::Event<ResultFailureCause> StartMatchFailed;
    // The selected stage id.
    Engine::Event<const std::string&> MatchStarted;
    Engine::Event<> LeftRoom;
    // The player id of another player who left the room.
    Engine::Event<const std::string&> OtherPlayerLeft;
    Engine::Event<const NetworkBackend::MatchResultResponseModel&> MatchEnded;
    // The end report was refused, failed in transport, or had no answer in time; the code was shown.
    Engine::Event<const std::string&> MatchEndFailed;

    bool IsMatchStart() const;
    bool IsPrivateRoom() const;
    bool IsRoomMaster() const;
    bool IsMasterPause() const;
    bool IsAllPlayersReady() const;
    bool IsEnoughPlayer() const;
    bool IsEnoughtSeeker() const;
    bool IsLocalPlayerReady() const;
    std::vector<PlayerTeamInfo> GetPlayerTeamInfo() const;
    const std::string& GetRoomId() const;
    const std::string& GetMatchId() const;
    const std::string& GetMapId() const;
    int GetRoomMasterLevel() const;
    double GetStartRoomTimestamp() const;
    int GetPlayerAmount() const;
    std::string GetLocalPlayerId() const;
    int GetMinPlayerAmount() const;
    float GetDurationFromTimestamp(float timestamp) const;

    void SetReadyToStart(bool isReady);
    void SetMatchReadyToStart(bool isReady);
    void ReportEndMatchResult(const NetworkBackend::ScoreForValidation& resultData);
    void EndMatch(const NetworkBackend::ScoreForValidation& resultData);
    void StopAllProcess();
    void Dispose();

private:
    NetworkMatch::RavoDuzazMatchController* Match() const;
    const NetworkMatch::RoomInfo* CurrentRoom() const;
    void Subscribe();
    void Unsubscribe();
    void OnRoomInfoUpdated(const NetworkMatch::RoomInfo& record);
    void TrySelectSeeker();
    void TryStartMatch();
    void TryCancelStartMatch();
    void CancelStartMatch(bool raiseFailure);
    void OnLeaveRoomResult(const NetworkMatch::RoomOperationResult& result);
    void OnStartMatchResult(const NetworkMatch::RoomOperationResult& result);
    void OnGameplayStarted(const NetworkMatch::RoomInfo& record);
    void OnReportFinished(bool success, const NetworkBackend::MatchResultResponseModel* result);
    Engine::Routine SelectionRoutine();
    Engine::Routine StartRoutine();
    Engine::Routine TeamRoutine(NetworkMatch::RoomInfo record);
    void SendMatchStartPlayer(NetworkMatch::RoomInfo& record);
    Engine::Routine EndRoutine(NetworkBackend::ScoreForValidation resultData);
    void StopRoutine(Engine::RoutineHandle& handle);

    GameData::GameDataManager* gameDataManager;
    GameMode::GameModeController* gameModeController;
    Engine::Ref<NetworkMatch::RavoDuzazMatchController> matchController;
    Team::TeamController* teamController;
    Engine::RoutineHandle selectionRoutine{}, startRoutine{}, teamRoutine{}, endRoutine{};
    int currentPlayerAmount = 0;
    bool isSubscribed = false;
    bool isSelecting = false;
    bool isStarting = false;
    bool isEnding = false;
    bool endAnswered = false;
    bool endSucceeded = false;
    bool isMatchReadyToStart = false;
    NetworkBackend::MatchResultResponseModel matchResult;
};

}  // namespace Korvel::Hushling::Lobby
