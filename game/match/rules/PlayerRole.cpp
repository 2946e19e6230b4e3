/*
 * Turns a role into its name; the switch has no default, so unmatched values drop to the numeric
 * return.
 */
#include "game/match/rules/PlayerRole.h"

namespace Korvel::Hushling::Team {

std::string ToString(PlayerRole role) {
    switch (role) {
        case PlayerRole::None:
            return "None";
        case PlayerRole::Hider:
            return "Hider";
        case PlayerRole::Seeker:
            return "Seeker";
        case PlayerRole::Ghost:
            return "Ghost";
    }
    // A cast value such as 7 gives "7".
    return std::to_string(static_cast<int32_t>(role));
}

}  // namespace Korvel::Hushling::Team
