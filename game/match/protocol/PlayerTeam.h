#pragma once

#include <cstdint>
#include <string>

#include "game/core/utilities/json/JsonTypeName.h"

namespace Korvel::Hushling::GameMode {

// A player's side in a match; travels as its integer. The team records of the match protocol carry it; the team
// rules read it.
enum class PlayerTeam : std::int32_t { None = 0, Hider = 1, Seeker = 2 };

constexpr bool IsKnownTeam(PlayerTeam team) {
    return team == PlayerTeam::None || team == PlayerTeam::Hider || team == PlayerTeam::Seeker;
}

// "None", "Hider", "Seeker", or the number for a value that is no member.
std::string ToString(PlayerTeam team);

}  // namespace Korvel::Hushling::GameMode

template <>
struct Korvel::Hushling::Json::JsonTypeName<Korvel::Hushling::GameMode::PlayerTeam> {
    static std::string Get() { return "Korvel.Hushling.Team.PlayerTeam, HushlingGame"; }
};
