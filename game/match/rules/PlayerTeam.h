#pragma once

#include <cstdint>
#include <string>

#include "game/core/utilities/OrderedMap.h"
#include "game/core/utilities/json/JsonTypeName.h"

namespace Korvel::Hushling::Team {

// A player's side in a match. The numbers travel in match records ("AssignTeam"): never renumber.
enum class PlayerTeam : int32_t {
    None = 0,
    Hider = 1,
    Seeker = 2,
};

constexpr bool IsKnownTeam(PlayerTeam team) {
    return team == PlayerTeam::None || team == PlayerTeam::Hider || team == PlayerTeam::Seeker;
}

// "None", "Hider", "Seeker", or the number for a value that is no member.
std::string ToString(PlayerTeam team);

// Player id -> team, in insertion order (the order decides the first seeker and the last surviving hider): the team
// rules' tables and the "AssignTeam" record's.
using PlayerTeamTable = Utilities::OrderedMap<std::string, PlayerTeam>;

}  // namespace Korvel::Hushling::Team

template <>
struct Korvel::Hushling::Json::JsonTypeName<Korvel::Hushling::Team::PlayerTeam> {
    static std::string Get() { return "Korvel.Hushling.Team.PlayerTeam, HushlingGame"; }
};
