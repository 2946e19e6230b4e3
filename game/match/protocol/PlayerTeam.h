#pragma once

#include <cstdint>
#include <string>

#include "game/core/utilities/json/JsonTypeName.h"
#include "game/match/rules/PlayerTeam.h"

namespace Korvel::Hushling::GameMode {

// A player's side in a match (the team rules' type); travels as its integer in the team records.
using Team::PlayerTeam;

constexpr bool IsKnownTeam(PlayerTeam team) {
    return team == PlayerTeam::None || team == PlayerTeam::Hider || team == PlayerTeam::Seeker;
}

// "None", "Hider", "Seeker", or the number for a value that is no member.
std::string ToString(PlayerTeam team);

}  // namespace Korvel::Hushling::GameMode

template <>
struct Korvel::Hushling::Json::JsonTypeName<Korvel::Hushling::Team::PlayerTeam> {
    static std::string Get() { return "Korvel.Hushling.Team.PlayerTeam, HushlingGame"; }
};
