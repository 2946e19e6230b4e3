/*
 * Turns a team into its name, or into its number when no case matches.
 */
#include "game/match/rules/PlayerTeam.h"

namespace Korvel::Hushling::Team {

std::string ToString(PlayerTeam team) {
    switch (team) {
        case PlayerTeam::None:
            return "None";
        case PlayerTeam::Hider:
            return "Hider";
        case PlayerTeam::Seeker:
            return "Seeker";
    }
    // 3 is Ghost in PlayerRole but no team here, so it gives "3".
    return std::to_string(static_cast<std::int32_t>(team));
}

}  // namespace Korvel::Hushling::Team
