#pragma once

#include <cstdint>

namespace Korvel::Hushling::Team {

// A player's side in a match. The numbers travel in match records ("AssignTeam"): never renumber.
enum class PlayerTeam : int32_t {
    None = 0,
    Hider = 1,
    Seeker = 2,
};

}  // namespace Korvel::Hushling::Team
