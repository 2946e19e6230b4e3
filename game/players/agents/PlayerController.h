#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/core/utilities/Guid.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/players/agents/PlayerProperty.h"
#include "game/stage/boosters/IScannerHandler.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "game/stage/clues/IClueNotifier.h"
#include "game/stage/environment/ILightVfxHandler.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Engine {
class Rigidbody;
}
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
namespace Korvel::Hushling::Booster {
class BoosterType;
}
namespace Korvel::Hushling::Sound {
class SoundListenerController;
}
namespace Korvel::Hushling::Weapon {
class WeaponController;
}
namespace Korvel::Hushling::Character {
class CharacterAnimationController;
class CharacterModelController;
class CharacterVfxController;
}  // namespace Korvel::Hushling::Character

namespace Korvel::Hushling::Players {

class CharacterCollisionController;
class CharacterInteractionController;
class CharacterMovementController;
class PlayerActionStateController;
class PlayerAgentController;
class CharacterStatsTracker;
class StatusController;
class PlayerMovementStateController;

// A match player on this client, the component on its character (built under its agent): its id, whether it is
// this client's own, its team as the team rules give it, whether it may act now, its two state machines, its
// movement and statistics, and the character's presentation components. The player's position is its agent's.
// Clues, scanner areas, buildings and the day cycle find it as a scene component. Main thread only.
class PlayerController : public Engine::Component,
                         public Stage::IClueNotifier,
                         public Stage::IClueMarkerHandler,
                         public Booster::IScannerHandler,
                         public Stage::IBuildingHandler,
                         public Stage::ILightVfxHandler {
public:
    PlayerController();
    ~PlayerController() override;

    // Editor fields: characterRigidbody, animationController, collisionController, modelController, vfxController,
    // soundListenerController (paths in the character).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::Rigidbody> characterRigidbody;
    Engine::Ref<Character::CharacterAnimationController> animationController;
    Engine::Ref<CharacterCollisionController> collisionController;
    Engine::Ref<Character::CharacterModelController> modelController;
    Engine::Ref<Character::CharacterVfxController> vfxController;
    Engine::Ref<Sound::SoundListenerController> soundListenerController;

    // Stores the player and its agent and takes the match's gameplay controller.
    void Init(std::string id, std::string playerName, PlayerAgentController* agent);
    // A player without an agent (on an object of its own): the given locality and team rules; sets the player up at
    // once without a weapon.
    void InitWithoutAgent(std::string id, bool isLocal, Team::TeamController* teams,
                          Gameplay::GameplayController* gameplayController = nullptr);
    // The character's set-up, in order: the character at its agent's origin and the preset stored; the movement
    // controller and the team rules; the effects, model, animation and interaction controllers; the listener of the
    // local player; the two state machines; team and signs; the weapon; the backup layer and the team events.
    Engine::Task<> Setup(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    void SubscribeEvent();
    void UnsubscribeEvent();
    void Dispose();

    const std::string& PlayerID() const { return playerId; }
    const std::string& PlayerId() const { return playerId; }
    const std::string& PlayerName() const { return playerName; }
    PlayerAgentController* PlayerAgent() const;
    Gameplay::GameplayController* GameplayController() const { return gameplayController; }
    Team::TeamController* TeamController() const { return teamController; }
    bool IsLocalPlayer() const;
    // None until the team rules first give the player a team.
    Team::PlayerTeam CurrentPlayerTeam() const { return currentPlayerTeam; }
    bool IsHider() const { return currentPlayerTeam == Team::PlayerTeam::Hider; }
    // A seeker of the start: on the seeker team and still on its first team (a caught hider is a ghost).
    bool IsSeeker() const;
    bool IsGhost() const;

    // Takes the team the team rules give now; a change from a known team counts as a role change, loads the new
    // role's speeds and booster, shows or hides the weapon, refreshes the warning sign and, for the local player,
    // switches to the ghost or hider camera. Also run on every team change of the team rules.
    void SetPlayerTeam();
    void SetPlayerSign();
    void SetSeekerSign();
    void ShowWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    void SetActiveWarningSign(bool isActive, float timeout);
    void SetActiveLightVfx(bool isDay) override;
    void SetActiveCharacterLight();
    void ShowCharacter();
    void HideCharacter();

    // Stopped from creation until the first Activate; the group activates the players as each timed phase starts
    // and deactivates them as each gameplay state ends.
    void Activate() {
        isActivated = true;
        isStopMoving = false;
    }
    void Deactivate() { isActivated = false; }
    // The seeker's explore view: the local player does not move while it is open.
    void SetExploring(bool value) { isExploring = value; }
    bool IsExploring() const { return isExploring; }
    bool IsActivated() const { return isActivated; }
    bool IsStopMoving() const { return isStopMoving; }
    bool IsInteractAble() const;
    bool IsTransToHidingObject() const { return false; }
    bool IsHidingObjectSelected() const;
    // The interaction rules allow a hiding-object pick now.
    bool IsSelectAble() const;
    bool IsMovable() const { return !isStopMoving && !isExploring && IsInteractAble(); }
    bool IsWalkAble() const { return IsMovable() && !IsTransToHidingObject(); }
    bool IsCrouchAble() const { return IsMovable() && IsTransToHidingObject(); }
    bool IsSprintAble() const { return IsMovable(); }

    // A movement record drives the movement on this client; an action record goes to every client through the
    // agent's remote calls (applied here at once without an agent). Other records are ignored.
    void HandleInput(const GameInput::InputData& record);

    // Work of the match frame and physics step.
    void UpdateLogic();
    void FixedUpdateLogic() { ++fixedUpdateCount; }
    int UpdateCount() const { return updateCount; }
    int FixedUpdateCount() const { return fixedUpdateCount; }
    // The match result: movement back to idle, actions back to ready where an edge allows, statistics cleared.
    void Reset();

    PlayerMovementStateController* MovementStateController() const { return movementStateController.get(); }
    PlayerActionStateController* ActionStateController() const { return actionStateController.get(); }
    CharacterInteractionController* InteractionController() const { return interactionController.get(); }
    CharacterMovementController* MovementController() const { return movementController.get(); }
    CharacterStatsTracker& StatsTracker() const { return *statsTracker; }
    // Hit points, immortality and the injured speed; null before Setup.
    Players::StatusController* GetStatusController() const { return statusController.get(); }
    Weapon::WeaponController* WeaponController() const;
    Character::CharacterModelController* ModelController() const;
    Character::CharacterAnimationController* AnimationController() const;
    Character::CharacterVfxController* VfxController() const;
    CharacterCollisionController* CollisionController() const;
    // The agent's streamed values (the player's own without an agent).
    Players::PlayerProperty& PlayerProperty();

    // Where the player stands in the stage (world space): its agent's pose.
    Engine::Vector3 Position() const;
    Engine::Quaternion Rotation() const;
    void SetPosition(const Engine::Vector3& value);
    void SetPositionAndRotation(const Engine::Vector3& world, const Engine::Quaternion& worldRotation);
    void TeleportPlayer(const Engine::Vector3& destination) { SetPosition(destination); }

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
    // A flashbang's effect on this player, sent to every client unless the player explores or is dying.
    void ActiveBoosterEffect(bool isActive, const Booster::BoosterType* type, Utilities::Guid boosterActionId);

    // A new loadout: the weapon and the skins are rebuilt where they differ (not awaited), the preset replaced at
    // once. Applied on every client by the equipment change call.
    void ChangeCharacterEquipment(const Generic::NetworkBackend::PlayerEquipmentData& data);
    void ChangeCharacterWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset);
    void ChangeCharacterSkin(const Generic::NetworkBackend::PlayerEquipmentData& data);
    // Replaces the weapon in the character's hand with the preset's.
    Engine::Task<> SetupWeapon(std::shared_ptr<const Equipment::EquipmentPreset> preset);

    // Clues point only at hiders that are not dying; markers affect only first-team seekers.
    std::string GetID() const override { return playerId; }
    Engine::Vector3 GetPosition() const override { return Position(); }
    Engine::Transform* GetTransform() const override;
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

    bool IsBuildingTargetLocalPlayer() const override { return IsLocalPlayer(); }
    void SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) override;

protected:
    void OnDestroy() override;

private:
    void SetupControllers();
    void OnPlayerTeamChanged() { SetPlayerTeam(); }
    void OnExploreStarted() { SetExploring(true); }
    void OnExploreEnded() { SetExploring(false); }
    Engine::Transform& PoseTransform() const;

    std::string playerId;
    std::string playerName;
    Engine::Ref<PlayerAgentController> playerAgent;
    bool hasAgent = false;
    bool isLocalWithoutAgent = false;
    Team::TeamController* teamController = nullptr;
    Gameplay::GameplayController* gameplayController = nullptr;
    Engine::Ref<Engine::Component> gameplayLiveness;
    Team::PlayerTeam currentPlayerTeam = Team::PlayerTeam::None;
    int updateCount = 0;
    int fixedUpdateCount = 0;
    bool isActivated = false;
    bool isExploring = false;
    bool isStopMoving = true;
    bool isSubscribed = false;
    bool isDisposed = false;
    Engine::Ref<Engine::Component> exploreSubscription;
    std::shared_ptr<const Equipment::EquipmentPreset> equipmentPreset;
    std::map<std::string, int> ownedBoosterAmount;
    std::string currentBoosterId;
    std::map<std::string, int> boosterAmount;
    int triggerScannerCount = 0;
    bool isWarningSignShown = false;
    float warningSignTimeout = 0;
    Players::PlayerProperty ownProperty;
    Engine::Ref<Weapon::WeaponController> weaponController;
    std::unique_ptr<CharacterStatsTracker> statsTracker;
    std::unique_ptr<Players::StatusController> statusController;
    std::unique_ptr<CharacterMovementController> movementController;
    std::unique_ptr<CharacterInteractionController> interactionController;
    std::unique_ptr<PlayerMovementStateController> movementStateController;
    std::unique_ptr<PlayerActionStateController> actionStateController;
};

}  // namespace Korvel::Hushling::Players
