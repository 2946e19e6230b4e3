/*
 * Routes decoded gameplay records to their typed events. The two Process overloads compare the
 * incoming property key or event code with the GameModeConfig constants, cast the record to the
 * matching type and invoke one event of param.Events with it. They keep no state, so a record
 * matters only to whoever is subscribed at that moment. A key or code without a branch goes to
 * ReportUnhandled.
 */
#include "game/match/mode/GameModeGameplayAction.h"

#include <string>

#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"

namespace Korvel::Hushling::GameMode {

// The handler has checked each record's type against its key or code, so the casts below hold.
void GameModeGameplayAction::Process(std::string_view key, const BaseGameModeActionData& record,
                                     const ActionOrigin& /*origin*/) {
    // Events may be null. The null test sits inside each branch, not in the key comparison, so a
    // known key with no events object is dropped quietly and never falls through to
    // ReportUnhandled.
    GameModeActionEvents* events = param.Events;
    if (key == GameModeConfig::ChangeGameplayStateKey) {
        if (events != nullptr)
            events->GameplayStateChanged.Invoke(static_cast<const ChangeGameplayStateActionData&>(record));
    } else if (key == GameModeConfig::AssignTeamKey) {
        if (events != nullptr)
            events->TeamAssigned.Invoke(static_cast<const AssignTeamActionData&>(record));
    } else if (key == GameModeConfig::EndGameplayKey) {
        if (events != nullptr)
            events->GameplayEnded.Invoke(static_cast<const EndGameplayActionData&>(record));
    } else if (key == GameModeConfig::VerifyHidingObjectKey) {
        if (events != nullptr)
            events->HidingObjectVerified.Invoke(static_cast<const VerifyHidingObjectActionData&>(record));
    } else {
        ReportUnhandled(key);
    }
}

void GameModeGameplayAction::Process(std::uint8_t code, const BaseGameModeActionData& record,
                                     const ActionOrigin& origin) {
    // Only the clue event passes the origin on, so its subscribers can tell who sent it;
    // subscribers of the stage layout get the record alone.
    GameModeActionEvents* events = param.Events;
    if (code == GameModeConfig::ClueActionCode) {
        if (events != nullptr)
            events->ClueActionReceived.Invoke(static_cast<const ClueActionData&>(record), origin);
    } else if (code == GameModeConfig::GenerateStageActionCode) {
        if (events != nullptr)
            events->StageLayoutReceived.Invoke(static_cast<const GenerateStageActionData&>(record));
    } else {
        // The code is turned into decimal text because ReportUnhandled takes a string; code 9 is
        // reported as "9".
        ReportUnhandled(std::to_string(code));
    }
}

}  // namespace Korvel::Hushling::GameMode
