#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Hushling::Team {

// What a player plays as: his team, with a ghost told apart from a seeker (a ghost is a caught hider playing on
// the seeker team, so no longer on his first team). Analytics send the lower-cased name: never renumber.
enum class PlayerRole : int32_t {
    None = 0,
    Hider = 1,
    Seeker = 2,
    Ghost = 3,
};

// "None", "Hider", "Seeker", "Ghost", or the number for a value that is no member.
std::string ToString(PlayerRole role);

}  // namespace Korvel::Hushling::Team
