#pragma once

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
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
    // The socket of the team's booster: the seeker's for Seeker, the hider's for every other value.
    static constexpr NetworkBackend::EquipmentSocketTypeEnum GetBoosterSocketType(Team::PlayerTeam team) {
        return team == Team::PlayerTeam::Seeker ? NetworkBackend::EquipmentSocketTypeEnum::SeekerBooster
                                                : NetworkBackend::EquipmentSocketTypeEnum::HiderBooster;
    }
};

}  // namespace Korvel::Hushling::Character
