#include "game/players/agents/PlayerController.h"

#include "game/match/gameplay/GameplayTeams.h"

namespace Korvel::Hushling::Players {

using Gameplay::GameplayTeams;

Team::PlayerTeam PlayerController::CurrentPlayerTeam() const {
    return GameplayTeams::GetTeam(teamController, playerId);
}

bool PlayerController::IsSeeker() const {
    return CurrentPlayerTeam() == Team::PlayerTeam::Seeker &&
           GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

bool PlayerController::IsGhost() const {
    return CurrentPlayerTeam() == Team::PlayerTeam::Seeker &&
           !GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

}  // namespace Korvel::Hushling::Players
