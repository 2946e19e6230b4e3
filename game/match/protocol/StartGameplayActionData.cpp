/*
 * Turns the start-gameplay record into its JSON text and into a readable description, in which a
 * null stage prints as an empty id.
 */
#include "game/match/protocol/StartGameplayActionData.h"

#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

bool StartGameplayActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string StartGameplayActionData::GetInfo() const {
    return BaseGameModeActionData::GetInfo() +
           "StageID = " + (StageID != nullptr ? std::string(StageID->Value()) : std::string()) + "\n";
}

}  // namespace Korvel::Hushling::GameMode
