/*
 * Drives the menus' showcase figure by passing requests on to its animation driver. Init fetches
 * the application root and gives the driver its managers, Setup stores the loadout, and PlayIdle
 * hands that loadout to the driver, so Setup comes before PlayIdle. Both the driver and the
 * animator are looked up again at each use, with the editor field going before a search of the
 * object.
 */
#include "game/players/builder/PlayerShowcaseController.h"

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/animation/ShowcaseCharacterAnimationController.h"
#include "platform/animation/Animator.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Character::PlayerShowcaseController,
                            "Korvel.Hushling.Character.PlayerShowcaseController")

namespace Korvel::Hushling::Character {

void PlayerShowcaseController::Fields(Engine::FieldVisitor& v) {
    v("animator", animator);
    v("animationController", animationController);
}

ShowcaseCharacterAnimationController* PlayerShowcaseController::AnimationController() const {
    if (auto* set = animationController.Get())
        return set;
    // The fallback looks on this object only, not below it; a destroyed controller gives null
    // instead of asking its object.
    return IsDestroyed() ? nullptr : gameObject()->GetComponent<ShowcaseCharacterAnimationController>();
}

void PlayerShowcaseController::Init() {
    gameController = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    // The root is stored even when there is no driver, and a driver is initialised only when both
    // exist.
    if (auto* driver = AnimationController(); driver != nullptr && gameController != nullptr)
        driver->Init(gameController->GetGameDataManager(), gameController->GetEquipmentManager());
}

void PlayerShowcaseController::PlayIdle() {
    if (auto* driver = AnimationController())
        driver->PlayIdle(equipmentPreset);
}

Platform::Animation::Animator* PlayerShowcaseController::FindAnimator() const {
    if (auto* set = animator.Get())
        return set;
    return gameObject()->GetComponentInChildren<Platform::Animation::Animator>(true);
}

void PlayerShowcaseController::Play(int32_t stateNameHash, int layer, float normalizedTime) {
    // The driver goes first: the animator is touched directly only when there is no driver, so one
    // request never plays twice.
    if (auto* driver = AnimationController()) {
        driver->Play(stateNameHash, layer, normalizedTime);
        return;
    }
    if (auto* target = FindAnimator())
        target->Play(stateNameHash, layer, normalizedTime);
}

}  // namespace Korvel::Hushling::Character
