/*
 * Maps each play request to one fixed name and hands it to Trigger, so the caller picks the action
 * by method and not by name. The per-frame update, the locomotion reset and the clip preparation
 * have empty bodies, so calling them changes nothing.
 */
#include "game/players/animation/CharacterAnimationController.h"

#include "game/players/agents/PlayerController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterAnimationController, "Korvel.Hushling.Character.CharacterAnimationController")

void CharacterAnimationController::Init(Players::PlayerController* value) {
    // A second Init replaces the player held so far; a null player leaves none, as Dispose does.
    player.Reset(value);
}

void CharacterAnimationController::UpdateLogic() {}

void CharacterAnimationController::ResetLocomotionAnimation() {}

void CharacterAnimationController::ResetAnimation() {
    lastTrigger.clear();
}

void CharacterAnimationController::PlayIdle() {
    Trigger("Idle");
}
void CharacterAnimationController::PlayCatch() {
    Trigger("Catch");
}
void CharacterAnimationController::PlayTransToObj() {
    Trigger("TransToObj");
}
void CharacterAnimationController::PlayTransToCharacter() {
    Trigger("TransToCharacter");
}
void CharacterAnimationController::PlayBoost() {
    Trigger("Boost");
}
void CharacterAnimationController::PlayRespawn() {
    Trigger("Respawn");
}
void CharacterAnimationController::PlayRevive() {
    Trigger("Revive");
}
// The killer's preset is not read, so null and any weapon lead to the same trigger.
void CharacterAnimationController::PlayDead(std::shared_ptr<const Equipment::EquipmentPreset> /*killerPreset*/) {
    Trigger("Dead");
}

void CharacterAnimationController::PrepareAnimations(std::shared_ptr<const Equipment::EquipmentPreset> /*preset*/,
                                                     bool /*isUseDefault*/) {}

void CharacterAnimationController::Dispose() {
    player.Reset();
}

}  // namespace Korvel::Hushling::Character
