/*
 * Plays the weapon's own animation in step with its character. Init stores the character's
 * notifier and fills the action table, Subscribe links to the notifier's event, and each action
 * number that arrives goes through SelectAnimation to its table entry. Init must come before
 * Subscribe, because Init drops any running subscription and does not renew it.
 */
#include "game/players/weapons/WeaponAnimationController.h"

#include "game/players/input/InputData.h"
#include "game/players/weapons/IActionStartedNotifier.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponAnimationController, "Korvel.Hushling.Weapon.WeaponAnimationController")

const int32_t WeaponAnimationController::attackTriggerKey = Platform::Animation::Animator::StringToHash("attack-trigger");

void WeaponAnimationController::Fields(Engine::FieldVisitor& v) {
    v("animator", animator);
}

void WeaponAnimationController::Init(IActionStartedNotifier* characterAnimation) {
    // Must run while the old notifier is still stored; after the assignment below, Unsubscribe
    // would address the new one.
    Unsubscribe();
    characterAnimationController = characterAnimation;
    characterAnimationOwner.Reset(dynamic_cast<Engine::Component*>(characterAnimation));
    SetupAction();
}

IActionStartedNotifier* WeaponAnimationController::CharacterAnimation() const {
    // A notifier that is no engine component leaves the owner reference without an id, so its raw
    // pointer is returned unchecked and must outlive its use here.
    if (characterAnimationController != nullptr && characterAnimationOwner.Id() && !characterAnimationOwner)
        return nullptr;
    return characterAnimationController;
}

void WeaponAnimationController::SetupAction() {
    actionByState.clear();
    actionByState[static_cast<int32_t>(GameInput::ActionInputType::Catch)] = [this] { PlayAttack(); };
}

void WeaponAnimationController::Subscribe() {
    isSubscribed = true;
    if (IActionStartedNotifier* character = CharacterAnimation())
        character->PlayActionStartedEvent().Subscribe(this, &WeaponAnimationController::OnPlayActionStarted);
}

void WeaponAnimationController::Unsubscribe() {
    if (!isSubscribed)
        return;
    // Cleared before the lookup, so the state is right even when the character is already gone.
    isSubscribed = false;
    if (IActionStartedNotifier* character = CharacterAnimation())
        character->PlayActionStartedEvent().Unsubscribe(this, &WeaponAnimationController::OnPlayActionStarted);
}

void WeaponAnimationController::SelectAnimation(int action) {
    if (auto it = actionByState.find(action); it != actionByState.end() && it->second)
        it->second();
}

void WeaponAnimationController::PlayAttack() {
    Platform::Animation::Animator* weaponAnimator = animator.Get();
    if (weaponAnimator == nullptr || !weaponAnimator->HasController())
        return;
    // Resetting comes first, since the reverse order would also clear the attack trigger.
    weaponAnimator->ResetAllTriggers();
    weaponAnimator->SetTrigger(attackTriggerKey);
}

void WeaponAnimationController::Dispose() {
    Unsubscribe();
}

}  // namespace Korvel::Hushling::Weapon
