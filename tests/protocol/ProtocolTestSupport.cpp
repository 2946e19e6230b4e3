/*
 * Formats delivered game-mode records as text and ends each line with part of the record's id, so
 * that equal lines point to the same record. The constructor subscribes one formatter per event
 * with the log's own address as key, and the destructor removes them by that key; the events
 * object must therefore outlive the log.
 */
#include "ProtocolTestSupport.h"

#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"

namespace ProtocolTest {

using namespace Korvel::Hushling::GameMode;

EventLog::EventLog(GameModeActionEvents& events) : events(events) {
    // Gives, for example, " #0f8fad5b". The subscriptions live on after the constructor returns,
    // which is why they capture this helper by value.
    auto id = [](const BaseGameModeActionData& r) { return " #" + r.ID.ToString().substr(0, 8); };
    events.GameplayStarted.Subscribe(this, [this, id](const StartGameplayActionData& r) {
        lines.push_back("start " + std::string(r.StageID ? r.StageID->Value() : "none") + id(r));
    });
    events.GameplayStateChanged.Subscribe(this, [this, id](const ChangeGameplayStateActionData& r) {
        // std::to_string writes a float with six decimals, so 2.5 becomes "2.500000"; a test that
        // looks for "state 1 at 2.5" has to match by prefix.
        lines.push_back("state " + std::to_string(r.StateType) + " at " + std::to_string(r.StartTime) + id(r));
    });
    events.TeamAssigned.Subscribe(this, [this, id](const AssignTeamActionData& r) {
        std::string teams;
        // Players appear in the table's own order, unsorted, so a change of order between clients
        // would show.
        for (const auto& [player, team] : r.NewPlayerTeamById)
            teams += " " + player + "=" + ToString(team);
        lines.push_back("teams" + teams + (r.OldPlayerTeamById ? " (switch)" : "") + id(r));
    });
    events.GameplayEnded.Subscribe(this, [this, id](const EndGameplayActionData& r) {
        lines.push_back("end " + std::to_string(r.PlayerResult.size()) + " results" + id(r));
    });
    events.HidingObjectVerified.Subscribe(this, [this, id](const VerifyHidingObjectActionData& r) {
        lines.push_back("verify " + std::to_string(r.StateType) + id(r));
    });
    // The one event here that also passes on its origin. The line keeps the sender, and marks the
    // master, because clues are delivered from any client.
    events.ClueActionReceived.Subscribe(this, [this, id](const ClueActionData& r, const ActionOrigin& origin) {
        lines.push_back("clue " + r.OwnerId + " from " + std::to_string(origin.senderActor) +
                        (origin.isFromMaster ? " (master)" : "") + id(r));
    });
    events.StageLayoutReceived.Subscribe(this, [this, id](const GenerateStageActionData& r) {
        lines.push_back("layout " + std::to_string(r.StageGeneratorObjective.AreaDataList.size()) + " areas" + id(r));
    });
}

EventLog::~EventLog() {
    // The formatters hold this pointer, so one left behind would write into a destroyed log. A
    // subscription added in the constructor needs its counterpart here.
    events.GameplayStarted.Unsubscribe(this);
    events.GameplayStateChanged.Unsubscribe(this);
    events.TeamAssigned.Unsubscribe(this);
    events.GameplayEnded.Unsubscribe(this);
    events.HidingObjectVerified.Unsubscribe(this);
    events.ClueActionReceived.Unsubscribe(this);
    events.StageLayoutReceived.Unsubscribe(this);
}

}  // namespace ProtocolTest
