/*
 * Serialises a state change and describes it for logs, appending its own lines to the base text;
 * the start time is printed so that it reads back exactly.
 */
#include "game/match/protocol/ChangeGameplayStateActionData.h"

#include "game/match/protocol/InfoText.h"
#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

bool ChangeGameplayStateActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string ChangeGameplayStateActionData::GetInfo() const {
    return BaseGameModeActionData::GetInfo() + "StageType = " + std::to_string(StateType) +
           "\nStartTime = " + InfoText::Float(StartTime) + "\n";
}

}  // namespace Korvel::Hushling::GameMode
