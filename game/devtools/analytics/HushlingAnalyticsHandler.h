#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/utilities/SharedContext.h"
#include "game/match/rules/PlayerRole.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::EngineServicesHub {

// The parameters of a booster use and of its end in a regular match.
struct RegularMatchBoosterUseParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::string BoosterID;
    int RemainingAmount = 0;
};
struct RegularMatchBoosterEndParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::string BoosterID;
    bool IsSuccess = false;
};

// Per-run state of the analytics (cleared on the root's pre-restart event).
struct HushlingAnalyticsManager {
    bool IsNewUser = false;
};

// The parameters of a hiding-object pick.
struct RegularMatchObjectSelectionParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::string GamePhase;
    int RerollCount = 0;
    std::string ObjectSelect;
    bool IsAutoPick = false;
};

// The match-end report of a hider or ghost, and of a seeker, in a regular match.
struct MatchEndRegularMatchHiderParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::int32_t PlayerRoleChangeCount = 0;
    std::int32_t PlayerScore = 0;
    bool IsPlayerWin = false;
    std::int64_t PlayerReward = 0;
    std::string ObjectSelectStart;
    std::string ObjectSelectNight;
    std::int32_t TransformCount = 0;
    std::int32_t IdleCount = 0;
    std::int32_t HighestIdleTime = 0;
    std::int32_t LowestIdleTime = 0;
    std::string HiderBoosterID;
    std::int32_t HiderBoosterCount = 0;
    std::int32_t HiderBoosterSuccessCount = 0;
    std::string WeaponType;
    std::int32_t GhostAttackCount = 0;
    std::int32_t GhostAttackSuccessCount = 0;
    std::string GhostBoosterID;
    std::int32_t GhostBoosterCount = 0;
    std::int32_t GhostBoosterSuccessCount = 0;
    std::int32_t AverageFPS = 0;
    bool IsResultMissMatch = false;
};
struct MatchEndRegularMatchSeekerParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::int32_t PlayerScore = 0;
    bool IsPlayerWin = false;
    std::int64_t PlayerReward = 0;
    std::string WeaponType;
    std::int32_t AttackCount = 0;
    std::int32_t AttackSuccessCount = 0;
    std::string BoosterID;
    std::int32_t BoosterCount = 0;
    std::int32_t BoosterSuccessCount = 0;
    std::int32_t AverageFPS = 0;
    bool IsResultMissMatch = false;
};

// The parameters of a match start as the local player sees it: its role and its equipped ids.
struct MatchStartRegularMatchPlayerParam {
    std::string MatchID;
    Team::PlayerRole PlayerRole = Team::PlayerRole::None;
    std::string SkinHatID;
    std::string SkinUpperID;
    std::string SkinLowerID;
    std::string SkinWeaponID;
    std::string CactchingID;
};

// The single sender of analytics events, registered while it exists. This platform has no analytics service: an
// event is kept in SentEvents, in the order sent (its name, then its parameters), and written to the development
// log; Flush hands over what was sent so far, which here only logs.
class HushlingAnalyticsHandler final : public Engine::Component {
public:
    void SendAccountLogin(const std::string& loginType, bool isAutoLogin);
    void SendRegisterCompleteLogin(bool isNewUser, const std::string& loginType);
    // "Gameplay_matchPause_RegularMatch" with "matchID" and "playerRole" (the role's name in lower case).
    void SendMatchPauseRegularMatch(const std::string& matchId, Team::PlayerRole playerRole);
    // "Gameplay_matchResume_RegularMatch" with "matchID", "playerRole" and "pauseTime" (whole seconds).
    void SendMatchResumeRegularMatch(const std::string& matchId, Team::PlayerRole playerRole, int pauseTime);
    // "Generic_errorPopup" with "errorCode": the code as asked, before any fallback to the default one.
    void SendGenericErrorPopup(const std::string& errorCode);
    // "Gameplay_matchAction_RegularMatchObjectSelection" with "matchID", "playerRole" (lower case), "gamePhase",
    // "rerollCount", "objectSelect" and "autoPick".
    void SendRegularMatchObjectSelection(const RegularMatchObjectSelectionParam& param);
    // "Gameplay_matchAction_RegularMatchBoosterUse" with "matchID", "playerRole" (lower case), "boosterID" and
    // "remainingAmount".
    void SendRegularMatchBoosterUse(const RegularMatchBoosterUseParam& param);
    // "Gameplay_matchAction_RegularMatchBoosterEnd" with "matchID", "playerRole" (lower case), "boosterID" and
    // "isSuccess".
    void SendRegularMatchBoosterEnd(const RegularMatchBoosterEndParam& param);
    // "Gameplay_matchEnd_RegularMatch" with "matchID", "matchResult" (the team's name in lower case) and
    // "playerCount".
    void SendMatchEndRegularMatch(const std::string& matchId, Team::PlayerTeam matchResult, int playerCount);
    // "Gameplay_matchEnd_RegularMatchHider" and "Gameplay_matchEnd_RegularMatchSeeker" with the param's members in
    // order, each under its own name.
    void SendMatchEndRegularMatchHider(const MatchEndRegularMatchHiderParam& param);
    void SendMatchEndRegularMatchSeeker(const MatchEndRegularMatchSeekerParam& param);
    // Matchmaking and the lobby room. "roomType" is "private" or "public"; waiting times are whole seconds.
    // "PreGameplay_matchmaking_matchmakingStart" with "queueAhead" and "matchmakingPriority".
    void SendMatchMakingStart(int queueAhead, int matchMakingPriority);
    // "PreGameplay_matchmaking_matchmakingSuccess" / "..._matchmakingFail" with "waitingTime".
    void SendMatchMakingSuccess(int waitingTime);
    void SendMatchMakingFail(int waitingTime);
    // "PreGameplay_matchmaking_lobbyCreated" with "roomID", "roomType" and "matchmakingPriority".
    void SendMatchMakingLobbyCreated(const std::string& roomId, bool isPrivate, int matchMakingPriority);
    // "PreGameplay_matchmaking_joinLobby" with "roomID", "roomType", "joinType" ("matchmaking" or "manual") and
    // "playerCount".
    void SendMatchMakingJoinLobby(const std::string& roomId, bool isPrivate, bool isMatchMaking, int playerCount);
    // "PreGameplay_lobbyRoom_lobbyCreate" with "roomID", "roomType" and "roomMatchmakingPriority".
    void SendLobbyRoomCreate(const std::string& roomId, bool isPrivate, int roomMatchMakingPriority);
    // "PreGameplay_lobbyRoom_lobbyExit" / "..._lobbyDestroy" / "..._matchStart" with "roomID", "roomType",
    // "roomMatchmakingPriority" and "roomWaitingTime".
    void SendLobbyRoomExit(const std::string& roomId, bool isPrivate, int roomMatchMakingPriority, int roomWaitingTime);
    void SendLobbyRoomDestroy(const std::string& roomId, bool isPrivate, int roomMatchMakingPriority,
                              int roomWaitingTime);
    void SendLobbyRoomStart(const std::string& roomId, bool isPrivate, int roomMatchMakingPriority, int roomWaitingTime);
    // "Gameplay_matchStart_RegularMatch" with "matchID" and "playerCount".
    void SendMatchStartRegularMatch(const std::string& matchId, int playerCount);
    // "Gameplay_matchStart_RegularMatchPlayer" with "matchID", "playerRole" (lower case), "skinHatID",
    // "skinUpperID", "skinLowerID", "skinWeaponID" and "skinCatchingID".
    void SendMatchStartRegularMatchPlayer(const MatchStartRegularMatchPlayerParam& param);
    void Flush();

    HushlingAnalyticsManager& Manager() { return manager; }
    const std::vector<std::string>& SentEvents() const { return sent; }
    // How many of SentEvents the last Flush handed over.
    std::size_t FlushedEventCount() const { return flushed; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Send(std::string line, const char* operation);

    HushlingAnalyticsManager manager;
    std::vector<std::string> sent;
    ::Korvel::Utilities::SharedContext::Registration registration;
    std::size_t flushed = 0;
};

}  // namespace Korvel::Hushling::EngineServicesHub
