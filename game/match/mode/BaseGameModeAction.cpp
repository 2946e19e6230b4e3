/*
 * Gives both Process overloads an empty default, so an action overrides just the one for its key
 * or code, and builds the shared log text for unhandled records.
 */
#include "game/match/mode/BaseGameModeAction.h"

#include <string>

#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::GameMode {

void BaseGameModeAction::Process(std::string_view, const BaseGameModeActionData&, const ActionOrigin&) {}

void BaseGameModeAction::Process(std::uint8_t, const BaseGameModeActionData&, const ActionOrigin&) {}

// Name() is virtual, so the text names the concrete action.
void BaseGameModeAction::ReportUnhandled(std::string_view keyOrCode) const {
    Utilities::DebugLogHelper::LogError(
        "This case[" + std::string(keyOrCode) + "] don't handle in " + std::string(Name()),
        Utilities::LogChannel::Development);
}

}  // namespace Korvel::Hushling::GameMode
