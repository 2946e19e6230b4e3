#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/backend/network/models/MatchModels.h"
#include "game/match/gamedata/ScoreConfig.h"
#include "game/match/results/GameplayResultObjective.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::Players {
class PlayerController;
class PlayerGroupController;
}  // namespace Korvel::Hushling::Players
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
class EndGameplayActionData;
}  // namespace Korvel::Hushling::GameMode
namespace Korvel::Hushling::Lobby {
class RoomController;
}
namespace Korvel::Hushling::ErrorMessage {
class ErrorMessageController;
}

namespace Korvel::Hushling::Gameplay {

class GameplayController;

// The end of a match on one client. The room's master works every player's result out of the teams and the score
// table and publishes it as "EndGameplay"; every client turns that record into the match result, has its own line
// validated by the backend through the room layer, takes the backend's answer as the final result, adds its own
// gold to the wallet (once per match id) and sends the match-end analytics.
//
// Neither wait of the flow can hang: the record is awaited for the game data's property time-out, and a client that
// becomes master meanwhile publishes the record itself, once; the backend's answer ends with the room layer's
// outcome (its answer, its refusal, a transport failure or its own time-out). A failure shows one error popup (the
// room layer's, else "2000208") and credits nothing.
//
// Made by the gameplay controller with the match and owned by it; every collaborator may be null and must outlive
// it. Main thread only.
class GameplayResultController {
public:
    // A registered player of the match as the result names him.
    struct Participant {
        std::string PlayerId;
        std::string PlayerName;
    };
    // The code shown when the record never comes or the room layer showed no popup of its own.
    static constexpr const char* kResultErrorCode = "2000208";

    GameplayResultController(GameplayController* gameplayController, GameData::GameDataManager* gameDataManager,
                             UserData::UserDataManager* userDataManager,
                             Players::PlayerGroupController* playerGroupController, Team::TeamController* teamController,
                             MainGame::GameController* gameController);
    ~GameplayResultController();
    GameplayResultController(const GameplayResultController&) = delete;
    GameplayResultController& operator=(const GameplayResultController&) = delete;

    // The room layer the flow talks to; taken from the application root when made. Resubscribes.
    void UseServices(GameMode::GameModeController* gameMode, Lobby::RoomController* room,
                     ErrorMessage::ErrorMessageController* errors);
    void Subscribe();
    void UnSubscribe();
    void Dispose() { UnSubscribe(); }

    // The whole end-of-match flow; true when the backend's answer became the result (gold and analytics done),
    // false when the flow failed (its popup shown) or the match went away.
    Engine::Task<bool> VerifyResult();

    // The master's computation over the registered players, in registry order.
    EndGameplayResult CreateEndGameplayResult();
    EndGameplayResult CreateEndGameplayResult(const std::vector<Participant>& participants);
    // The winner team of the current teams: Seeker when everybody seeks, else Hider.
    Team::PlayerTeam GetWinnerTeam() const;
    GameplayResultObjective CreateGameplayResultObjective(const EndGameplayResult& result) const;
    void CreateGameplayResultObjectiveData(const EndGameplayResult& result);
    int32_t CalculateFinalScore(const std::string& playerId, bool isWin) const;
    int32_t CalculateGold(int32_t score) const;
    const std::optional<GameplayResultObjective>& GetGameplayResult() const { return gameplayResultObjective; }

    void SetEndGameplayToRoomProperties(const EndGameplayResult& result);
    NetworkBackend::ScoreForValidation CreateScoreForValidation() const;
    std::string CreateScoreForValidationData() const { return CreateScoreForValidation().Serialize(); }
    NetworkBackend::ScoreForValidation::MatchResulEnum GetPlayerMatchResult(int32_t& score) const;
    bool TryGetGoldGain(int32_t& goldGain) const;
    void SetGoldToUserData(int32_t playerGold);
    void UpdatePlayerDataFromMatchResult();
    void SendEndMatchAnalytics();
    void SendMatchEndRegularMatch();
    void SendMatchEndRegularMatchHider();
    void SendMatchEndRegularMatchSeeker();
    void LoadScoreConfig();
    void LoadConfig(Team::PlayerTeam winnerTeam);

    // The room layer's answers to this client's report.
    void OnEndMatchEnded(const NetworkBackend::MatchResultResponseModel& matchResult);
    void OnEndMatchFailed(const std::string& code);
    // "EndGameplay" arrived: a table with repeated player ids or more lines than a room holds is refused (logged)
    // and the wait goes on.
    void OnGameplayEnded(const GameMode::EndGameplayActionData& record);

    bool IsVerifyingScore() const { return isVerifyingScore; }
    // The match ids whose gold this client has added.
    const std::set<std::string>& CreditedMatchIds() const { return creditedMatchIds; }

    // Test switch: this client, as master, never publishes the record (a master that leaves before it does).
    bool failPublish = false;
    // Test switch: edits this client's report before it is sent (a client that lies about the match).
    std::function<void(NetworkBackend::ScoreForValidation&)> editReport;
    // Test switch: the backend match id reported, in place of the match's own.
    std::optional<std::string> matchIdOverride;

    // The average frame rate as the match-end events carry it: the nearest whole number, halves to the even one.
    static int RoundAverageFPS(float fps);

private:
    bool IsMaster() const;
    bool IsMatchGone() const;
    std::string MatchId() const;
    Players::PlayerController* MyPlayer() const;
    std::string LocalPlayerId() const;
    // The local player's own line: the seeker line when it is his, else his line of the hider list.
    const ResultPlayerNode* LocalNode() const;
    std::string EquippedBoosterId(bool isSeeker) const;
    int AverageFPS() const;
    void PublishRecord();
    void ShowError(const std::string& code);
    void ResetForRestart();

    // The match this result belongs to: the handle tells whether it still lives; the owner (which outlives this
    // controller) is only used to detach from its own events.
    Engine::Ref<GameplayController> gameplayController;
    GameplayController* owner = nullptr;
    bool hasGameplayController = false;
    GameData::GameDataManager* gameDataManager;
    UserData::UserDataManager* userDataManager;
    Players::PlayerGroupController* playerGroupController;
    Team::TeamController* teamController;
    MainGame::GameController* gameController;
    GameMode::GameModeController* gameModeController = nullptr;
    Lobby::RoomController* roomController = nullptr;
    ErrorMessage::ErrorMessageController* errorMessageController = nullptr;

    std::optional<GameplayResultObjective> gameplayResultObjective;
    std::optional<EndGameplayResult> endGameplayResult;
    GameData::ScoreData scoreData;
    int32_t plusScoreValue = 0;
    int32_t divideScoreValue = 0;
    // The winner team this client computed as master, for its own analytics.
    std::optional<Team::PlayerTeam> computedWinnerTeam;
    bool isVerifyingScore = false;
    bool isSubscribed = false;
    bool recordPublished = false;
    bool endMatchSent = false;
    bool answerFailed = false;
    int popupsDuringReport = 0;
    std::set<std::string> creditedMatchIds;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::Gameplay
