#pragma once

#include <map>
#include <memory>
#include <string>

#include "game/match/rules/PlayerTeam.h"
#include "game/players/agents/PlayerProperty.h"
#include "game/stage/boosters/IScannerHandler.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "game/stage/clues/IClueNotifier.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::GameData {
class BoosterData;
}
namespace Korvel::Hushling::GameInput {
class InputData;
class ActionInputData;
}  // namespace Korvel::Hushling::GameInput

namespace Korvel::Hushling::Players {

class CharacterInteractionController;
class CharacterMovementController;
class PlayerActionStateController;
class CharacterStatsTracker;
class PlayerMovementStateController;

// A match player on this client: its id, whether it is this client's own, its team as the team rules give it,
// whether it may act now, its movement and its statistics. Owned by the PlayerGroupController. Main thread only.
class PlayerController : public Stage::IClueNotifier,
                         public Stage::IClueMarkerHandler,
                         public Booster::IScannerHandler,
                         public Stage::IBuildingHandler {
public:
    // `teams` and `gameplayController` may be null and must outlive the player.
    PlayerController(std::string playerId, bool isLocal, Team::TeamController* teams,
                     Gameplay::GameplayController* gameplayController = nullptr);
    ~PlayerController() override;
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    const std::string& PlayerId() const { return playerId; }
    bool IsLocalPlayer() const { return isLocal; }
    // None until the team rules first give the player a team.
    Team::PlayerTeam CurrentPlayerTeam() const { return currentPlayerTeam; }
    bool IsHider() const { return currentPlayerTeam == Team::PlayerTeam::Hider; }
    // A seeker of the start: on the seeker team and still on its first team (a caught hider is a ghost).
    bool IsSeeker() const;
    bool IsGhost() const;

    // Takes the team the team rules give now; a change from a known team counts as a role change and loads the
    // new role's speeds. Also run on every team change of the team rules.
    void SetPlayerTeam();

    // Stopped from creation until the first Activate; the group activates the players as each timed phase starts
    // and deactivates them as each gameplay state ends.
    void Activate() {
        isActivated = true;
        isStopMoving = false;
    }
    void Deactivate() { isActivated = false; }
    void SetExploring(bool value) { isExploring = value; }
    bool IsActivated() const { return isActivated; }
    bool IsStopMoving() const { return isStopMoving; }
    bool IsInteractAble() const;
    bool IsTransToHidingObject() const { return false; }
    bool IsMovable() const { return !isStopMoving && !isExploring && IsInteractAble(); }
    bool IsWalkAble() const { return IsMovable() && !IsTransToHidingObject(); }
    bool IsCrouchAble() const { return IsMovable() && IsTransToHidingObject(); }
    bool IsSprintAble() const { return IsMovable(); }

    // A movement record drives the movement on this client; an action record drives the action states. Other
    // records are ignored.
    void HandleInput(const GameInput::InputData& record);

    // Work of the match frame and physics step.
    void UpdateLogic();
    void FixedUpdateLogic() { ++fixedUpdateCount; }
    int UpdateCount() const { return updateCount; }
    int FixedUpdateCount() const { return fixedUpdateCount; }
    // The match result: movement back to idle, statistics cleared.
    void Reset();

    PlayerMovementStateController* MovementStateController() const { return movementStateController.get(); }
    PlayerActionStateController* ActionStateController() const { return actionStateController.get(); }
    CharacterInteractionController* InteractionController() const { return interactionController.get(); }
    CharacterMovementController* MovementController() const { return movementController.get(); }
    CharacterStatsTracker& StatsTracker() const { return *statsTracker; }
    Players::PlayerProperty& PlayerProperty() { return playerProperty; }

    // Where the player stands in the stage (world space); the spawn points set it, the movement moves it.
    const Engine::Vector3& Position() const { return position; }
    const Engine::Quaternion& Rotation() const { return rotation; }
    void SetPosition(const Engine::Vector3& value) { position = value; }
    void SetPositionAndRotation(const Engine::Vector3& world, const Engine::Quaternion& worldRotation) {
        position = world;
        rotation = worldRotation;
    }
    void TeleportPlayer(const Engine::Vector3& destination) { position = destination; }

    // The resolved loadout; null until given.
    const std::shared_ptr<const Equipment::EquipmentPreset>& EquipmentPreset() const { return equipmentPreset; }
    void SetEquipmentPreset(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
        equipmentPreset = std::move(preset);
    }
    // The uses of a booster the owner has for this match, as the owner counted them (its inventory's amount,
    // capped by the booster's use limit). Every client counts the player's uses from this value.
    void SetOwnedBoosterAmount(const std::string& boosterId, int amount) { ownedBoosterAmount[boosterId] = amount; }
    // The equipped booster of the role and its uses left (0 without a booster, -1 when the owner's amount is not
    // known, in which case nothing is stored).
    std::shared_ptr<const GameData::BoosterData> GetCurrentBooster(bool isSeeker, int& amount);
    // The uses left of the current booster, or -1 when none is known.
    int GetCurrentBoosterAmount() const;
    // Takes `amount` uses off the current booster and returns what is left (it may fall below 0); -1 when none is
    // known.
    int ReduceBoosterAmount(int amount);

    // Clues point only at hiders that are not dying; markers affect only first-team seekers.
    std::string GetID() const override { return playerId; }
    Engine::Vector3 GetPosition() const override { return position; }
    Engine::Transform* GetTransform() const override { return nullptr; }
    bool IsClue() const override;
    bool IsAffectWithMarker() const override { return IsSeeker(); }

    // Sends the scanner area's enter or leave to every client and answers whether the player is now a target.
    bool SetTriggerScannerArea(bool isActive, float timeout) override;
    // One scanner area entered (isActive) or left: overlapping areas keep the warning sign until all are left.
    void TriggerScannerArea(bool isActive, float timeout);
    bool IsScannerTarget() const;
    int TriggerScannerCount() const { return triggerScannerCount; }
    bool IsWarningSignShown() const { return isWarningSignShown; }
    float WarningSignTimeout() const { return warningSignTimeout; }
    void SetActiveWarningSign(bool isActive, float timeout) {
        isWarningSignShown = isActive;
        warningSignTimeout = timeout;
    }

    bool IsBuildingTargetLocalPlayer() const override { return isLocal; }
    // A player without a character model has no layers to switch.
    void SetTriggerBuilding(bool /*isEnter*/, const std::string& /*mappingLayer*/) override {}

private:
    void OnPlayerTeamChanged() { SetPlayerTeam(); }

    std::string playerId;
    bool isLocal = false;
    Team::TeamController* teamController = nullptr;
    Gameplay::GameplayController* gameplayController = nullptr;
    Team::PlayerTeam currentPlayerTeam = Team::PlayerTeam::None;
    int updateCount = 0;
    int fixedUpdateCount = 0;
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::identity;
    bool isActivated = false;
    bool isExploring = false;
    bool isStopMoving = true;
    std::shared_ptr<const Equipment::EquipmentPreset> equipmentPreset;
    std::map<std::string, int> ownedBoosterAmount;
    std::string currentBoosterId;
    std::map<std::string, int> boosterAmount;
    int triggerScannerCount = 0;
    bool isWarningSignShown = false;
    float warningSignTimeout = 0;
    Players::PlayerProperty playerProperty;
    std::unique_ptr<CharacterStatsTracker> statsTracker;
    std::unique_ptr<CharacterMovementController> movementController;
    std::unique_ptr<CharacterInteractionController> interactionController;
    std::unique_ptr<PlayerMovementStateController> movementStateController;
    std::unique_ptr<PlayerActionStateController> actionStateController;
};

}  // namespace Korvel::Hushling::Players
