/*
 * Ties the parts of a weapon to the character found above it in the hierarchy. Init hands the
 * character's notifiers to the model and animation parts, while SetTransformToVfx waits separately
 * for the hit box before binding the effect. The weapon must already sit under its container when
 * Init runs, or nothing is found to follow.
 */
#include "game/players/weapons/WeaponController.h"

#include <functional>

#include "game/core/utilities/TaskUtility.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/weapons/IActionStartedNotifier.h"
#include "game/players/weapons/ITransparentNotifier.h"
#include "game/players/weapons/WeaponAnimationController.h"
#include "game/players/weapons/WeaponModelController.h"
#include "game/players/weapons/WeaponVfxController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponController, "Korvel.Hushling.Weapon.WeaponController")

namespace {
// A component of type T on the weapon's holder: the container the weapon sits in, or an object above it.
template <class T>
T* AboveWeapon(const Engine::Component& weapon) {
    // The search starts at the parent, so components on the weapon object itself are not
    // considered.
    Engine::Transform* holder = weapon.transform().parent();
    return holder != nullptr ? holder->gameObject()->GetComponentInParent<T>() : nullptr;
}
}  // namespace

void WeaponController::Fields(Engine::FieldVisitor& v) {
    v("modelController", modelController);
    v("animationController", animationController);
    v("vfxController", vfxController);
}

void WeaponController::Init(Players::PlayerController* player) {
    playerController.Reset(player);
    if (WeaponModelController* model = modelController.Get()) {
        if (!model->IsSeated() && transform().parent() != nullptr)
            model->SetupWeapon(transform().parent());
        model->Init(AboveWeapon<ITransparentNotifier>(*this));
    }
    if (WeaponAnimationController* animation = animationController.Get())
        animation->Init(AboveWeapon<IActionStartedNotifier>(*this));
}

Players::CharacterCollisionController* WeaponController::CharacterCollision() const {
    return AboveWeapon<Players::CharacterCollisionController>(*this);
}

Engine::Task<> WeaponController::SetTransformToVfx() {
    // Held for the whole coroutine, because `this` is used again after the wait.
    auto keepAlive = KeepAlive();
    // Kept as a reference rather than a pointer, since the character can disappear during the
    // wait; the condition below then ends it.
    Engine::Ref<Players::CharacterCollisionController> collision(CharacterCollision());
    std::function<bool()> created = [this, collision] {
        return IsDestroyed() || !collision || collision->IsHitboxCreateCompleted();
    };
    co_await Utilities::TaskUtility::WaitUntil(created);
    // The wait also ends when the weapon is destroyed, so this is checked before its parts are
    // touched.
    if (IsDestroyed())
        co_return;
    // With no collision controller left, null is passed and the effect stays on the weapon.
    if (WeaponVfxController* vfx = vfxController.Get())
        vfx->Init(collision ? collision->GetHitboxTransform() : nullptr);
}

void WeaponController::Dispose() {
    if (WeaponModelController* model = modelController.Get())
        model->Dispose();
    if (WeaponAnimationController* animation = animationController.Get())
        animation->Dispose();
    if (WeaponVfxController* vfx = vfxController.Get())
        vfx->Dispose();
}

}  // namespace Korvel::Hushling::Weapon
