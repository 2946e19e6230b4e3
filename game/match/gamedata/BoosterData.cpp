/*
 * Derives a booster's team and prefab name from its catalogue fields.
 */
#include "game/match/gamedata/BoosterData.h"

#include "game/core/utilities/StringExtension.h"

namespace Korvel::Hushling::GameData {

// Letter case does not matter: "SEEKER" matches too.
Team::PlayerTeam BoosterData::PlayerTeam() const {
    return Utilities::StringExtension::EqualsIgnoringAsciiCase(team, "seeker") ? Team::PlayerTeam::Seeker
                                                                               : Team::PlayerTeam::Hider;
}

std::string BoosterData::BoosterPrefabName() const {
    using Utilities::StringExtension;
    // For example, the short name "DashShoe" gives "booster_dashshoe".
    return "booster_" + (Type != nullptr ? StringExtension::ToLowerAscii(Type->ShortName()) : std::string());
}

}  // namespace Korvel::Hushling::GameData
