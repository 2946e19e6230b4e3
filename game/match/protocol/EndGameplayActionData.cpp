/*
 * Serialises the match results through the shared record writer; the log text stays the base's.
 */
#include "game/match/protocol/EndGameplayActionData.h"

#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

bool EndGameplayActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

}  // namespace Korvel::Hushling::GameMode
