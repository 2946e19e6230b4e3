/*
 * Serialises the stage layout record and, for logs, appends the layout's own description to the
 * base lines.
 */
#include "game/match/protocol/GenerateStageActionData.h"

#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

bool GenerateStageActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string GenerateStageActionData::GetInfo() const {
    return BaseGameModeActionData::GetInfo() + StageGeneratorObjective.GetInfo();
}

}  // namespace Korvel::Hushling::GameMode
