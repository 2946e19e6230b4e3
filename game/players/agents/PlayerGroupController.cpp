#include "game/players/agents/PlayerGroupController.h"

#include <algorithm>

#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputData.h"

namespace Korvel::Hushling::Players {

using Gameplay::GameplayTeams;

PlayerGroupController::PlayerGroupController(UserData::UserDataManager* /*userDataManager*/,
                                             Gameplay::GameplayController* gameplayController,
                                             Equipment::EquipmentManager* equipmentManager)
    : gameplayController(gameplayController), equipmentManager(equipmentManager) {
    Subscribe();
}

PlayerGroupController::~PlayerGroupController() {
    Unsubscribe();
}

void PlayerGroupController::Subscribe() {
    if (isSubscribed || gameplayController == nullptr)
        return;
    isSubscribed = true;
    gameplayController->PlayStateStarted.Subscribe(this, &PlayerGroupController::OnPlayStateStarted);
    gameplayController->StateEnded.Subscribe(this, &PlayerGroupController::OnStateEnded);
    gameplayController->OnResultState.Subscribe(this, &PlayerGroupController::OnResultState);
}

void PlayerGroupController::Unsubscribe() {
    if (!isSubscribed || gameplayController == nullptr)
        return;
    isSubscribed = false;
    gameplayController->PlayStateStarted.Unsubscribe(this, &PlayerGroupController::OnPlayStateStarted);
    gameplayController->StateEnded.Unsubscribe(this, &PlayerGroupController::OnStateEnded);
    gameplayController->OnResultState.Unsubscribe(this, &PlayerGroupController::OnResultState);
}

void PlayerGroupController::OnResultState(const std::string& /*stageId*/) {
    for (auto* player : GetAllPlayers())
        player->Reset();
}

bool PlayerGroupController::AddPlayer(std::unique_ptr<PlayerController> player, bool isMyPlayer) {
    if (player == nullptr || GetPlayer(player->PlayerId()) != nullptr)
        return false;
    if (isMyPlayer)
        myPlayer = player.get();
    players.push_back(std::move(player));
    return true;
}

void PlayerGroupController::HandleInput(const GameInput::InputData& record) {
    if (auto* player = GetPlayer(record.ID))
        player->HandleInput(record);
}

void PlayerGroupController::Activate() {
    for (auto* player : GetAllPlayers())
        player->Activate();
}

void PlayerGroupController::Deactivate() {
    for (auto* player : GetAllPlayers())
        player->Deactivate();
}

void PlayerGroupController::CreatePlayer() {
    if (failCreate || gameplayController == nullptr)
        return;
    Team::TeamController* teams = gameplayController->GetTeamController();
    const auto table = GameplayTeams::FirstTeamData(teams);
    if (!table)
        return;
    std::string localId = GameplayTeams::LocalPlayerId(teams);
    if (localId.empty() && !table->empty())
        localId = table->begin()->first;
    for (const auto& [id, team] : *table) {
        auto player = std::make_unique<PlayerController>(id, id == localId, teams, gameplayController);
        if (id == localId && equipmentManager != nullptr)
            GiveMyLoadout(*player);
        AddPlayer(std::move(player), id == localId);
    }
}

void PlayerGroupController::GiveMyLoadout(PlayerController& player) const {
    auto preset = equipmentManager->GetMyPreset();
    player.SetEquipmentPreset(preset);
    if (preset == nullptr)
        return;
    for (Team::PlayerTeam team : {Team::PlayerTeam::Hider, Team::PlayerTeam::Seeker})
        if (auto booster = preset->GetBooster(team)) {
            int owned = 0;
            if (equipmentManager->TryGetEquipmentAmount(booster->ID, owned))
                player.SetOwnedBoosterAmount(booster->ID, std::min(owned, booster->UseLimit));
        }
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
    return myPlayer;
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

bool PlayerGroupController::RemovePlayer(const std::string& playerId) {
    if (myPlayer != nullptr && myPlayer->PlayerId() == playerId)
        myPlayer = nullptr;
    return std::erase_if(players, [&](const auto& player) { return player->PlayerId() == playerId; }) > 0;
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
    Unsubscribe();
    myPlayer = nullptr;
    players.clear();
}

}  // namespace Korvel::Hushling::Players
