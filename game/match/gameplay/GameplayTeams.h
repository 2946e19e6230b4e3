#pragma once

#include <functional>
#include <optional>
#include <string>

#include "game/match/rules/PlayerTeam.h"

namespace Korvel::Hushling::Team {
class TeamController;
}

namespace Korvel::Hushling::Gameplay {

// What the match root and its stand-in players ask of the team rules, in one place. Every call accepts a null
// controller and then answers as an empty team table would (none, false, empty).
struct GameplayTeams {
    static bool IsTeamAssigned(const Team::TeamController* teams);
    static std::optional<Team::PlayerTeamTable> FirstTeamData(const Team::TeamController* teams);
    static Team::PlayerTeam GetTeam(const Team::TeamController* teams, const std::string& playerId);
    static bool IsPlayerStillOnFirstTeam(const Team::TeamController* teams, const std::string& playerId);
    // This client's player id as the room layer gave it to the team rules; empty when unknown.
    static std::string LocalPlayerId(const Team::TeamController* teams);
    static void RemovePlayerTeam(Team::TeamController* teams, const std::string& playerId);
    static void ResetTeam(Team::TeamController* teams);
    // The continue-to-play test failed (the team rules' CannotContinueToPlay); `key` names the subscription.
    static void SubscribeCannotContinueToPlay(Team::TeamController* teams, const void* key,
                                              std::function<void()> handler);
    static void UnsubscribeCannotContinueToPlay(Team::TeamController* teams, const void* key);
};

}  // namespace Korvel::Hushling::Gameplay
