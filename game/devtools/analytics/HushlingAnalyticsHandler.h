#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/core/utilities/SharedContext.h"
#include "game/match/rules/PlayerRole.h"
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
