#include "game/players/agents/PlayerController.h"

#include <algorithm>

#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayTeams.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/input/InputData.h"
#include "game/players/movement/CharacterMovementController.h"
#include "game/players/movement/PlayerMovementStateController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Players {

using Gameplay::GameplayTeams;

PlayerController::PlayerController(std::string playerId, bool isLocal, Team::TeamController* teams,
                                   Gameplay::GameplayController* gameplayController)
    : playerId(std::move(playerId)),
      isLocal(isLocal),
      teamController(teams),
      gameplayController(gameplayController) {
    statsTracker = std::make_unique<CharacterStatsTracker>(*this, gameplayController);
    movementController = std::make_unique<CharacterMovementController>(*this, gameplayController);
    interactionController = std::make_unique<CharacterInteractionController>(*this);
    movementStateController = std::make_unique<PlayerMovementStateController>(*this);
    actionStateController = std::make_unique<PlayerActionStateController>(*this, movementStateController.get());
    SetPlayerTeam();
    if (teamController != nullptr)
        teamController->PlayerTeamChanged.Subscribe(this, &PlayerController::OnPlayerTeamChanged);
}

PlayerController::~PlayerController() {
    if (teamController != nullptr)
        teamController->PlayerTeamChanged.Unsubscribe(this, &PlayerController::OnPlayerTeamChanged);
    // The states end their actions on the interaction rules as they go.
    actionStateController.reset();
}

bool PlayerController::IsInteractAble() const {
    return interactionController == nullptr ||
           (!interactionController->IsDying() && !interactionController->IsInteracting());
}

bool PlayerController::IsSeeker() const {
    return currentPlayerTeam == Team::PlayerTeam::Seeker &&
           GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

bool PlayerController::IsGhost() const {
    return currentPlayerTeam == Team::PlayerTeam::Seeker &&
           !GameplayTeams::IsPlayerStillOnFirstTeam(teamController, playerId);
}

void PlayerController::SetPlayerTeam() {
    Team::PlayerTeam team = GameplayTeams::GetTeam(teamController, playerId);
    if (team == Team::PlayerTeam::None || team == currentPlayerTeam)
        return;
    if (currentPlayerTeam != Team::PlayerTeam::None)
        statsTracker->Hider().IncreasePlayerRoleChangeCount();
    currentPlayerTeam = team;
    movementController->UpdateMovement();
    SetActiveWarningSign(IsScannerTarget(), 0);
}

std::shared_ptr<const GameData::BoosterData> PlayerController::GetCurrentBooster(bool isSeeker, int& amount) {
    auto booster = equipmentPreset != nullptr
                       ? equipmentPreset->GetBooster(isSeeker ? Team::PlayerTeam::Seeker : Team::PlayerTeam::Hider)
                       : nullptr;
    if (booster == nullptr) {
        amount = 0;
        return nullptr;
    }
    currentBoosterId = booster->ID;
    if (auto stored = boosterAmount.find(booster->ID); stored != boosterAmount.end()) {
        amount = stored->second;
        return booster;
    }
    auto owned = ownedBoosterAmount.find(booster->ID);
    if (owned == ownedBoosterAmount.end()) {
        amount = -1;
        return booster;
    }
    amount = std::min(owned->second, booster->UseLimit);
    boosterAmount[booster->ID] = amount;
    return booster;
}

int PlayerController::GetCurrentBoosterAmount() const {
    auto stored = boosterAmount.find(currentBoosterId);
    return stored != boosterAmount.end() ? stored->second : -1;
}

int PlayerController::ReduceBoosterAmount(int amount) {
    auto stored = boosterAmount.find(currentBoosterId);
    if (stored == boosterAmount.end())
        return -1;
    stored->second -= amount;
    return stored->second;
}

bool PlayerController::IsClue() const {
    return IsHider() && !interactionController->IsDying();
}

bool PlayerController::IsScannerTarget() const {
    return IsHider() && !interactionController->IsDying() && triggerScannerCount > 0;
}

bool PlayerController::SetTriggerScannerArea(bool isActive, float timeout) {
    TriggerScannerArea(isActive, timeout);
    return IsScannerTarget();
}

void PlayerController::TriggerScannerArea(bool isActive, float timeout) {
    triggerScannerCount += isActive ? 1 : -1;
    SetActiveWarningSign(IsScannerTarget(), timeout);
}

void PlayerController::HandleInput(const GameInput::InputData& record) {
    if (const auto* movement = dynamic_cast<const GameInput::MovementInputData*>(&record)) {
        movementStateController->HandleInput(*movement);
        return;
    }
    if (dynamic_cast<const GameInput::ActionInputData*>(&record) != nullptr)
        actionStateController->HandleInput(&record);
}

void PlayerController::UpdateLogic() {
    ++updateCount;
    actionStateController->LogicUpdate();
    movementController->UpdateLogic(Engine::Time::DeltaTime());
    interactionController->UpdateLogic();
}

void PlayerController::Reset() {
    movementController->Reset();
    movementStateController->ChangeState(PlayerMovementStateController::State::Idle);
    actionStateController->Reset();
    statsTracker->Reset();
}

}  // namespace Korvel::Hushling::Players
