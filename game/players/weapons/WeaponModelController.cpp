/*
 * Seats the weapon model in a container and passes the character's transparency changes on to the
 * model base. SetupWeapon handles placement and renderers, and Init handles the subscription; the
 * two keep separate state, so a weapon can be bound to another character model without being
 * seated again.
 */
#include "game/players/weapons/WeaponModelController.h"

#include "game/players/weapons/ITransparentNotifier.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponModelController, "Korvel.Hushling.Weapon.WeaponModelController")

void WeaponModelController::Fields(Engine::FieldVisitor& v) {
    ModelController::Fields(v);
    v("defaultWeaponRotation", defaultWeaponRotation);
}

void WeaponModelController::Init(ITransparentNotifier* model) {
    // Ends the link to the previous character model while its pointer is still stored. Calling
    // Init again therefore moves the subscription instead of adding a second one.
    Unsubscribe();
    characterModel = model;
    characterModelController.Reset(dynamic_cast<Engine::Component*>(model));
    Subscribe();
}

ITransparentNotifier* WeaponModelController::CharacterModel() const {
    // A notifier that is an engine component is used only while it lives.
    if (characterModel != nullptr && characterModelController.Id() && !characterModelController)
        return nullptr;
    return characterModel;
}

void WeaponModelController::Subscribe() {
    isSubscribed = true;
    if (ITransparentNotifier* model = CharacterModel())
        model->TransparentUpdatedEvent().Subscribe(this, &WeaponModelController::OnTransparentUpdated);
}

void WeaponModelController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (ITransparentNotifier* model = CharacterModel())
        model->TransparentUpdatedEvent().Unsubscribe(this, &WeaponModelController::OnTransparentUpdated);
}

void WeaponModelController::SetupWeapon(Engine::Transform* container) {
    Engine::GameObject* target = container != nullptr ? container->gameObject() : nullptr;
    // Only the same container is skipped; a different one moves the weapon and applies the
    // position and rotation again.
    if (isSeated && seatedIn.Get() == target)
        return;
    transform().SetParent(container, false);
    transform().SetLocalPosition(Engine::Vector3::zero);
    transform().SetLocalEulerAngles(defaultWeaponRotation);
    // Renderers are handed over on the first seating only, because moving to another container
    // would otherwise register the same ones twice.
    if (!isSeated)
        AddMeshRenderer(gameObject()->GetComponentsInChildren<Platform::Render::Renderer>(true));
    seatedIn.Reset(target);
    isSeated = true;
}

void WeaponModelController::Dispose() {
    ModelController::Dispose();
    Unsubscribe();
}

}  // namespace Korvel::Hushling::Weapon
