/*
 * Passes the effect's address on only when GameDataPath accepts the name, otherwise an empty
 * string.
 */
#include "game/match/gamedata/CatchingEffectData.h"

#include "game/match/gamedata/GameDataPath.h"

namespace Korvel::Hushling::GameData {

std::string CatchingEffectData::VfxCatchingEffectPath() const {
    return GameDataPath::IsSafeName(VfxCatchingEffect) ? VfxCatchingEffect : std::string();
}

}  // namespace Korvel::Hushling::GameData
