#pragma once

#include "game/match/rules/PlayerRole.h"
#include "game/match/rules/PlayerTeam.h"

namespace Korvel::Hushling::Character {

// Rules of teams and roles that the match's reports share.
struct PlayerTeamHelper {
    // A ghost plays on the seeker team but is reported apart; any other player by his team (None, Hider, Seeker
    // share their numbers with the roles).
    static constexpr Team::PlayerRole GetPlayerRole(Team::PlayerTeam team, bool isGhost) {
        return isGhost ? Team::PlayerRole::Ghost : static_cast<Team::PlayerRole>(static_cast<int32_t>(team));
    }
};

}  // namespace Korvel::Hushling::Character
