/*
 * Writes the record as JSON text through the shared codec helper and appends the state number to
 * the base record's readable description.
 */
#include "game/match/protocol/VerifyHidingObjectActionData.h"

#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

bool VerifyHidingObjectActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string VerifyHidingObjectActionData::GetInfo() const {
    return BaseGameModeActionData::GetInfo() + "StageType = " + std::to_string(StateType) + "\n";
}

}  // namespace Korvel::Hushling::GameMode
