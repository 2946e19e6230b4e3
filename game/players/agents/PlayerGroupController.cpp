#include "game/players/agents/PlayerGroupController.h"

#include <algorithm>

#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/players/agents/PlayerController.h"

namespace Korvel::Hushling::Players {

using Gameplay::GameplayTeams;

PlayerGroupController::PlayerGroupController(UserData::UserDataManager* /*userDataManager*/,
                                             Gameplay::GameplayController* gameplayController,
                                             Equipment::EquipmentManager* /*equipmentManager*/)
    : gameplayController(gameplayController) {}

PlayerGroupController::~PlayerGroupController() = default;

void PlayerGroupController::CreatePlayer() {
    if (failCreate || gameplayController == nullptr)
        return;
    const Team::TeamController* teams = gameplayController->GetTeamController();
    const auto table = GameplayTeams::FirstTeamData(teams);
    if (!table)
        return;
    std::string localId = GameplayTeams::LocalPlayerId(teams);
    if (localId.empty() && !table->empty())
        localId = table->begin()->first;
    for (const auto& [id, team] : *table)
        if (GetPlayer(id) == nullptr)
            players.push_back(std::make_unique<PlayerController>(id, id == localId, teams));
}

bool PlayerGroupController::IsAllPlayerCreated() const {
    if (gameplayController == nullptr)
        return false;
    const auto table = GameplayTeams::FirstTeamData(gameplayController->GetTeamController());
    if (!table)
        return false;
    for (const auto& entry : *table)
        if (GetPlayer(entry.first) == nullptr)
            return false;
    return true;
}

PlayerController* PlayerGroupController::MyPlayer() const {
    for (const auto& player : players)
        if (player->IsLocalPlayer())
            return player.get();
    return nullptr;
}

std::vector<PlayerController*> PlayerGroupController::GetAllPlayers() const {
    std::vector<PlayerController*> all;
    for (const auto& player : players)
        all.push_back(player.get());
    return all;
}

PlayerController* PlayerGroupController::GetPlayer(const std::string& playerId) const {
    for (const auto& player : players)
        if (player->PlayerId() == playerId)
            return player.get();
    return nullptr;
}

void PlayerGroupController::RemovePlayer(const std::string& playerId) {
    std::erase_if(players, [&](const auto& player) { return player->PlayerId() == playerId; });
}

void PlayerGroupController::UpdateLogic() {
    for (auto* player : GetAllPlayers())
        player->UpdateLogic();
}

void PlayerGroupController::FixedUpdateLogic() {
    for (auto* player : GetAllPlayers())
        player->FixedUpdateLogic();
}

void PlayerGroupController::Dispose() {
    players.clear();
}

}  // namespace Korvel::Hushling::Players
