#pragma once

#include "game/effects/VfxController.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
class VisualEffect;
class TrailRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Weapon {

// The weapon's catch effect, shown at the hit box when the weapon's attack clip asks for it: the container set on
// the template and, of a particle system, a visual-effect graph and a trail, the first one present. With a hit
// box the container leaves the weapon for the scene root, so the effect stays where the catch was made rather than
// following the swing. Main thread only.
class WeaponVfxController final : public Effects::VfxController {
public:
    Engine::Ref<Engine::GameObject> catchVfxContainer;
    Engine::Ref<Platform::Render::ParticleSystem> catchParticle;
    Engine::Ref<Platform::Render::VisualEffect> catchVisualEffect;
    Engine::Ref<Platform::Render::TrailRenderer> catchTrailRenderer;
    float trailRendererTime = 0.25f;  // seconds of emitting
    float trailDelayStart = 0.0f;     // seconds before the trail emits

    void Fields(Engine::FieldVisitor& visitor) override;

    using VfxController::Init;
    // Binds the effect to the hit box (none: the effect stays on the weapon).
    void Init(Engine::Transform* hitboxTransform);
    // Shows the container, placed at the hit box's position and yaw when there is one, and plays the first
    // present effect as a routine on this component.
    void PlayVfx();
    void StopVfx();
    // Destroys the container when it has left the weapon (it is no longer part of the weapon object).
    void Dispose() override;

    Engine::Transform* HitboxTransform() const;
    bool IsContainerDetached() const { return isContainerDetached; }

protected:
    // A weapon destroyed without Dispose takes its detached container with it all the same.
    void OnDestroy() override { Dispose(); }

private:
    Engine::Ref<Engine::GameObject> hitboxObject;
    bool isContainerDetached = false;
};

}  // namespace Korvel::Hushling::Weapon
