/*
 * Shows the catch effect where the hit box is at the moment of the catch. Init remembers the hit
 * box and detaches the container, PlayVfx places the container and starts one effect, and StopVfx
 * hides it. Once detached, the container has to be destroyed by Dispose, as it no longer goes with
 * the weapon.
 */
#include "game/players/weapons/WeaponVfxController.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/VisualEffect.h"

namespace Korvel::Hushling::Weapon {

HUSHLING_REGISTER_COMPONENT(WeaponVfxController, "Korvel.Hushling.Weapon.WeaponVfxController")

void WeaponVfxController::Fields(Engine::FieldVisitor& v) {
    v("catchVfxContainer", catchVfxContainer);
    v("catchParticle", catchParticle);
    v("catchVisualEffect", catchVisualEffect);
    v("catchTrailRenderer", catchTrailRenderer);
    v("trailRendererTime", trailRendererTime);
    v("trailDelayStart", trailDelayStart);
}

void WeaponVfxController::Init(Engine::Transform* hitboxTransform) {
    VfxController::Init();
    hitboxObject.Reset(hitboxTransform != nullptr ? hitboxTransform->gameObject() : nullptr);
    if (hitboxTransform == nullptr)
        return;
    // The flag keeps a repeated Init from detaching the container again; a new hit box only
    // replaces the stored reference.
    if (Engine::GameObject* container = catchVfxContainer.Get(); container != nullptr && !isContainerDetached) {
        container->transform().SetParent(nullptr, true);
        isContainerDetached = true;
    }
}

Engine::Transform* WeaponVfxController::HitboxTransform() const {
    Engine::GameObject* hitbox = hitboxObject.Get();
    return hitbox != nullptr ? &hitbox->transform() : nullptr;
}

void WeaponVfxController::PlayVfx() {
    Engine::GameObject* container = catchVfxContainer.Get();
    if (container == nullptr)
        return;
    container->SetActive(true);
    if (Engine::Transform* hitbox = HitboxTransform()) {
        container->transform().SetPosition(hitbox->position());
        // Only the yaw is taken, which keeps the effect upright: hit box angles of (20, 90, 5)
        // give (0, 90, 0).
        container->transform().SetLocalEulerAngles(Engine::Vector3(0.0f, hitbox->eulerAngles().y, 0.0f));
    }
    // The order sets the priority when several effects are assigned. The particle and visual
    // effects get a callback that hides the container; the trail gets its delay and emitting time
    // instead.
    if (catchParticle) {
        StartCoroutine(PlayParticle(catchParticle, [this] { StopVfx(); }));
    } else if (catchVisualEffect) {
        StartCoroutine(PlayVisualEffect(catchVisualEffect, [this] { StopVfx(); }));
    } else if (catchTrailRenderer) {
        StartCoroutine(PlayTrialRenderer(catchTrailRenderer, trailDelayStart, trailRendererTime));
    }
}

void WeaponVfxController::StopVfx() {
    if (Engine::GameObject* container = catchVfxContainer.Get())
        container->SetActive(false);
}

void WeaponVfxController::Dispose() {
    VfxController::Dispose();
    if (isContainerDetached)
        if (Engine::GameObject* container = catchVfxContainer.Get())
            Engine::Object::Destroy(container);
    // Dispose runs again from OnDestroy, and the cleared flag keeps that second call from
    // destroying the container twice.
    isContainerDetached = false;
}

}  // namespace Korvel::Hushling::Weapon
