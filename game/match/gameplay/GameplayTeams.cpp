/*
 * Forwards the team questions and commands of the match to the team controller, testing the
 * pointer first so that callers need no null check of their own. It keeps no state: the controller
 * is passed in on each call, and a command on a null one does nothing.
 */
#include "game/match/gameplay/GameplayTeams.h"

#include "game/match/rules/TeamController.h"

namespace Korvel::Hushling::Gameplay {

bool GameplayTeams::IsTeamAssigned(const Team::TeamController* teams) {
    return teams != nullptr && teams->IsTeamAssigned();
}
std::optional<Team::PlayerTeamTable> GameplayTeams::FirstTeamData(const Team::TeamController* teams) {
    return teams != nullptr ? teams->FirstTeamData() : std::nullopt;
}
Team::PlayerTeam GameplayTeams::GetTeam(const Team::TeamController* teams, const std::string& playerId) {
    return teams != nullptr ? teams->GetTeam(playerId) : Team::PlayerTeam::None;
}
// Null gives true here, unlike IsTeamAssigned: without team rules no player counts as having left
// the first team.
bool GameplayTeams::IsPlayerStillOnFirstTeam(const Team::TeamController* teams, const std::string& playerId) {
    return teams == nullptr || teams->IsPlayerStillOnFirstTeam(playerId);
}
std::string GameplayTeams::LocalPlayerId(const Team::TeamController* teams) {
    return teams != nullptr ? teams->LocalPlayerId() : std::string();
}
void GameplayTeams::RemovePlayerTeam(Team::TeamController* teams, const std::string& playerId) {
    if (teams != nullptr)
        teams->RemovePlayerTeam(playerId);
}
void GameplayTeams::ResetTeam(Team::TeamController* teams) {
    if (teams != nullptr)
        teams->ResetTeam();
}
// With a null controller the handler is dropped and will not be called, even if a controller
// exists later. Unsubscribing takes the same key.
void GameplayTeams::SubscribeCannotContinueToPlay(Team::TeamController* teams, const void* key,
                                                  std::function<void()> handler) {
    if (teams != nullptr)
        teams->CannotContinueToPlay.Subscribe(key, std::move(handler));
}
void GameplayTeams::UnsubscribeCannotContinueToPlay(Team::TeamController* teams, const void* key) {
    if (teams != nullptr)
        teams->CannotContinueToPlay.Unsubscribe(key);
}

}  // namespace Korvel::Hushling::Gameplay
