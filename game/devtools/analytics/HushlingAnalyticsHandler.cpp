/*
 * Turns game events into single lines of text, each an event name followed by its parameters.
 * Every public sender only formats its line and passes it to Send, which appends it to the list of
 * sent events and echoes it to the development log. Flush then records how far that list had
 * grown. Most parameters are written as a blank, a key, an equals sign and the value, so the key
 * texts and their order are the format that readers of the list depend on.
 */
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/StringExtension.h"
#include "platform/engine/ComponentRegistry.h"

// Placed outside the namespace, hence the fully qualified class; the text is the same name written
// with dots.
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::EngineServicesHub::HushlingAnalyticsHandler,
                            "Korvel.Hushling.EngineServicesHub.HushlingAnalyticsHandler")

namespace Korvel::Hushling::EngineServicesHub {

using ::Korvel::Utilities::SharedContext;

// Registration starts here and is held in a member until OnDestroy releases it, so the shared
// context should not be asked for this handler before Awake has run.
void HushlingAnalyticsHandler::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<HushlingAnalyticsHandler>(this);
}

// Ends what Awake began, so that the context does not go on offering a destroyed component.
void HushlingAnalyticsHandler::OnDestroy() {
    registration.Release();
}

// The common end of every sender. The operation appears only in the log line, not in the stored
// event: error code E1 is stored as "Generic_errorPopup errorCode=E1" and logged as
// "[HushlingAnalyticsHandler] SendGenericErrorPopup : Generic_errorPopup errorCode=E1".
void HushlingAnalyticsHandler::Send(std::string line, const char* operation) {
    sent.push_back(std::move(line));
    // Reads the text back from the list because line was moved from just above.
    Utilities::DebugLogHelper::Log(std::string("[HushlingAnalyticsHandler] ") + operation + " : " + sent.back());
}

// The values here are bare words without keys, told apart by position: login type "guest" with an
// automatic login gives "Account_logIn guest auto".
void HushlingAnalyticsHandler::SendAccountLogin(const std::string& loginType, bool isAutoLogin) {
    Send("Account_logIn " + loginType + (isAutoLogin ? " auto" : " manual"), "SendAccountLogin");
}

// Bare words again, with the login type first although it is the second argument: (true, "guest")
// gives "Register_Complete_logIn guest new".
void HushlingAnalyticsHandler::SendRegisterCompleteLogin(bool isNewUser, const std::string& loginType) {
    Send("Register_Complete_logIn " + loginType + (isNewUser ? " new" : " existing"), "SendRegisterCompleteLogin");
}

// Carries the same matchID and playerRole keys as the resume event, which lets the two be paired.
void HushlingAnalyticsHandler::SendMatchPauseRegularMatch(const std::string& matchId, Team::PlayerRole playerRole) {
    Send("Gameplay_matchPause_RegularMatch matchID=" + matchId +
             " playerRole=" + ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(playerRole)),
         "SendMatchPauseRegularMatch");
}

// The pause length comes from the caller; nothing here measures it or checks that a pause event
// was sent before.
void HushlingAnalyticsHandler::SendMatchResumeRegularMatch(const std::string& matchId, Team::PlayerRole playerRole,
                                                           int pauseTime) {
    Send("Gameplay_matchResume_RegularMatch matchID=" + matchId +
             " playerRole=" + ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(playerRole)) +
             " pauseTime=" + std::to_string(pauseTime),
         "SendMatchResumeRegularMatch");
}

void HushlingAnalyticsHandler::SendGenericErrorPopup(const std::string& errorCode) {
    Send("Generic_errorPopup errorCode=" + errorCode, "SendGenericErrorPopup");
}

// The flag's conditional needs its parentheses, since + binds tighter than ?:. An empty text still
// writes its key, so the number and order of keys stay fixed.
void HushlingAnalyticsHandler::SendRegularMatchObjectSelection(const RegularMatchObjectSelectionParam& param) {
    Send("Gameplay_matchAction_RegularMatchObjectSelection matchID=" + param.MatchID + " playerRole=" +
             ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(param.PlayerRole)) +
             " gamePhase=" + param.GamePhase + " rerollCount=" + std::to_string(param.RerollCount) +
             " objectSelect=" + param.ObjectSelect + " autoPick=" + (param.IsAutoPick ? "true" : "false"),
         "SendRegularMatchObjectSelection");
}

// The amount is written as given by the caller; this handler keeps no booster count of its own.
void HushlingAnalyticsHandler::SendRegularMatchBoosterUse(const RegularMatchBoosterUseParam& param) {
    Send("Gameplay_matchAction_RegularMatchBoosterUse matchID=" + param.MatchID + " playerRole=" +
             ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(param.PlayerRole)) +
             " boosterID=" + param.BoosterID + " remainingAmount=" + std::to_string(param.RemainingAmount),
         "SendRegularMatchBoosterUse");
}

// Shares matchID, playerRole and boosterID with the use event, and ends with the outcome in place
// of the remaining amount.
void HushlingAnalyticsHandler::SendRegularMatchBoosterEnd(const RegularMatchBoosterEndParam& param) {
    Send("Gameplay_matchAction_RegularMatchBoosterEnd matchID=" + param.MatchID + " playerRole=" +
             ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(param.PlayerRole)) +
             " boosterID=" + param.BoosterID + " isSuccess=" + (param.IsSuccess ? "true" : "false"),
         "SendRegularMatchBoosterEnd");
}

namespace {

// Shorthand for the long qualified call. Being declared here, it can be used only by the senders
// below this point.
std::string Lower(const std::string& text) {
    return ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(text);
}
// Returns a std::string so that it can stand anywhere in a chain of + operators.
std::string Flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The result is a team, not a role: it goes through the PlayerTeam overload of ToString before
// being lowered.
void HushlingAnalyticsHandler::SendMatchEndRegularMatch(const std::string& matchId, Team::PlayerTeam matchResult,
                                                        int playerCount) {
    Send("Gameplay_matchEnd_RegularMatch matchID=" + matchId + " matchResult=" + Lower(Team::ToString(matchResult)) +
             " playerCount=" + std::to_string(playerCount),
         "SendMatchEndRegularMatch");
}

// Keys here are capitalised like the param's members ("MatchID", "PlayerRole"), unlike the
// "matchID" and "playerRole" of the other match events, so a search by key must allow for both.
// Hider and ghost figures share the one line. A new member needs its key added here by hand, in
// the struct's order.
void HushlingAnalyticsHandler::SendMatchEndRegularMatchHider(const MatchEndRegularMatchHiderParam& p) {
    Send("Gameplay_matchEnd_RegularMatchHider MatchID=" + p.MatchID + " PlayerRole=" +
             Lower(Team::ToString(p.PlayerRole)) + " PlayerRoleChangeCount=" + std::to_string(p.PlayerRoleChangeCount) +
             " PlayerScore=" + std::to_string(p.PlayerScore) + " IsPlayerWin=" + Flag(p.IsPlayerWin) +
             " PlayerReward=" + std::to_string(p.PlayerReward) + " ObjectSelectStart=" + p.ObjectSelectStart +
             " ObjectSelectNight=" + p.ObjectSelectNight + " TransformCount=" + std::to_string(p.TransformCount) +
             " IdleCount=" + std::to_string(p.IdleCount) + " HighestIdleTime=" + std::to_string(p.HighestIdleTime) +
             " LowestIdleTime=" + std::to_string(p.LowestIdleTime) + " HiderBoosterID=" + p.HiderBoosterID +
             " HiderBoosterCount=" + std::to_string(p.HiderBoosterCount) +
             " HiderBoosterSuccessCount=" + std::to_string(p.HiderBoosterSuccessCount) + " WeaponType=" + p.WeaponType +
             " GhostAttackCount=" + std::to_string(p.GhostAttackCount) +
             " GhostAttackSuccessCount=" + std::to_string(p.GhostAttackSuccessCount) +
             " GhostBoosterID=" + p.GhostBoosterID + " GhostBoosterCount=" + std::to_string(p.GhostBoosterCount) +
             " GhostBoosterSuccessCount=" + std::to_string(p.GhostBoosterSuccessCount) +
             " AverageFPS=" + std::to_string(p.AverageFPS) + " IsResultMissMatch=" + Flag(p.IsResultMissMatch),
         "SendMatchEndRegularMatchHider");
}

// Follows the capitalised keys of the hider report, but is a separate event with its own, shorter
// set. The reward is 64 bits wide, and std::to_string picks the matching overload, so large values
// are not cut.
void HushlingAnalyticsHandler::SendMatchEndRegularMatchSeeker(const MatchEndRegularMatchSeekerParam& p) {
    Send("Gameplay_matchEnd_RegularMatchSeeker MatchID=" + p.MatchID + " PlayerRole=" +
             Lower(Team::ToString(p.PlayerRole)) + " PlayerScore=" + std::to_string(p.PlayerScore) +
             " IsPlayerWin=" + Flag(p.IsPlayerWin) + " PlayerReward=" + std::to_string(p.PlayerReward) +
             " WeaponType=" + p.WeaponType + " AttackCount=" + std::to_string(p.AttackCount) +
             " AttackSuccessCount=" + std::to_string(p.AttackSuccessCount) + " BoosterID=" + p.BoosterID +
             " BoosterCount=" + std::to_string(p.BoosterCount) +
             " BoosterSuccessCount=" + std::to_string(p.BoosterSuccessCount) +
             " AverageFPS=" + std::to_string(p.AverageFPS) + " IsResultMissMatch=" + Flag(p.IsResultMissMatch),
         "SendMatchEndRegularMatchSeeker");
}

namespace {

// The one place where the private flag becomes a word, so that matchmaking and lobby events agree
// on it.
const char* RoomType(bool isPrivate) {
    return isPrivate ? "private" : "public";
}
// The tail shared by the exit, destroy and match start events of a lobby room. It begins with a
// blank, so callers append it directly to the event name: ("r1", true, 2, 30) gives " roomID=r1
// roomType=private roomMatchmakingPriority=2 roomWaitingTime=30".
std::string RoomFields(const std::string& roomId, bool isPrivate, int priority, int waiting) {
    return " roomID=" + roomId + " roomType=" + RoomType(isPrivate) + " roomMatchmakingPriority=" +
           std::to_string(priority) + " roomWaitingTime=" + std::to_string(waiting);
}
}  // namespace

// Opens the matchmaking events; success and failure report only a waiting time, with no id to link
// them to this line, so the order in the list is what connects them.
void HushlingAnalyticsHandler::SendMatchMakingStart(int queueAhead, int matchMakingPriority) {
    Send("PreGameplay_matchmaking_matchmakingStart queueAhead=" + std::to_string(queueAhead) +
             " matchmakingPriority=" + std::to_string(matchMakingPriority),
         "SendMatchMakingStart");
}

void HushlingAnalyticsHandler::SendMatchMakingSuccess(int waitingTime) {
    Send("PreGameplay_matchmaking_matchmakingSuccess waitingTime=" + std::to_string(waitingTime),
         "SendMatchMakingSuccess");
}

void HushlingAnalyticsHandler::SendMatchMakingFail(int waitingTime) {
    Send("PreGameplay_matchmaking_matchmakingFail waitingTime=" + std::to_string(waitingTime), "SendMatchMakingFail");
}

// The priority key is "matchmakingPriority" here, while the lobby room events call theirs
// "roomMatchmakingPriority".
void HushlingAnalyticsHandler::SendMatchMakingLobbyCreated(const std::string& roomId, bool isPrivate,
                                                           int matchMakingPriority) {
    Send("PreGameplay_matchmaking_lobbyCreated roomID=" + roomId + " roomType=" + RoomType(isPrivate) +
             " matchmakingPriority=" + std::to_string(matchMakingPriority),
         "SendMatchMakingLobbyCreated");
}

// The join type is derived from the flag: true writes "matchmaking", false "manual".
void HushlingAnalyticsHandler::SendMatchMakingJoinLobby(const std::string& roomId, bool isPrivate, bool isMatchMaking,
                                                        int playerCount) {
    Send("PreGameplay_matchmaking_joinLobby roomID=" + roomId + " roomType=" + RoomType(isPrivate) +
             " joinType=" + (isMatchMaking ? "matchmaking" : "manual") + " playerCount=" + std::to_string(playerCount),
         "SendMatchMakingJoinLobby");
}

// Spells its fields out instead of using RoomFields, because a room being created has no waiting
// time to report.
void HushlingAnalyticsHandler::SendLobbyRoomCreate(const std::string& roomId, bool isPrivate,
                                                   int roomMatchMakingPriority) {
    Send("PreGameplay_lobbyRoom_lobbyCreate roomID=" + roomId + " roomType=" + RoomType(isPrivate) +
             " roomMatchmakingPriority=" + std::to_string(roomMatchMakingPriority),
         "SendLobbyRoomCreate");
}

void HushlingAnalyticsHandler::SendLobbyRoomExit(const std::string& roomId, bool isPrivate,
                                                 int roomMatchMakingPriority, int roomWaitingTime) {
    Send("PreGameplay_lobbyRoom_lobbyExit" + RoomFields(roomId, isPrivate, roomMatchMakingPriority, roomWaitingTime),
         "SendLobbyRoomExit");
}

// Differs from the exit event in its name only; both take the same fields from RoomFields.
void HushlingAnalyticsHandler::SendLobbyRoomDestroy(const std::string& roomId, bool isPrivate,
                                                    int roomMatchMakingPriority, int roomWaitingTime) {
    Send("PreGameplay_lobbyRoom_lobbyDestroy" + RoomFields(roomId, isPrivate, roomMatchMakingPriority, roomWaitingTime),
         "SendLobbyRoomDestroy");
}

void HushlingAnalyticsHandler::SendLobbyRoomStart(const std::string& roomId, bool isPrivate,
                                                  int roomMatchMakingPriority, int roomWaitingTime) {
    Send("PreGameplay_lobbyRoom_matchStart" + RoomFields(roomId, isPrivate, roomMatchMakingPriority, roomWaitingTime),
         "SendLobbyRoomStart");
}

void HushlingAnalyticsHandler::SendMatchStartRegularMatch(const std::string& matchId, int playerCount) {
    Send("Gameplay_matchStart_RegularMatch matchID=" + matchId + " playerCount=" + std::to_string(playerCount),
         "SendMatchStartRegularMatch");
}

// The last key is "skinCatchingID" although the member is spelled CactchingID; keep the two apart
// when renaming either.
void HushlingAnalyticsHandler::SendMatchStartRegularMatchPlayer(const MatchStartRegularMatchPlayerParam& param) {
    Send("Gameplay_matchStart_RegularMatchPlayer matchID=" + param.MatchID + " playerRole=" +
             ::Korvel::Hushling::Utilities::StringExtension::ToLowerAscii(Team::ToString(param.PlayerRole)) +
             " skinHatID=" + param.SkinHatID + " skinUpperID=" + param.SkinUpperID + " skinLowerID=" +
             param.SkinLowerID + " skinWeaponID=" + param.SkinWeaponID + " skinCatchingID=" + param.CactchingID,
         "SendMatchStartRegularMatchPlayer");
}

// Nothing is removed from the list: the count marks the end of the flushed part. After three
// events and a Flush it is 3, and a fourth event leaves it at 3 until the next Flush makes it 4.
void HushlingAnalyticsHandler::Flush() {
    flushed = sent.size();
    Utilities::DebugLogHelper::Log("[HushlingAnalyticsHandler] Flush : " + std::to_string(flushed) + " event(s)");
}

}  // namespace Korvel::Hushling::EngineServicesHub
