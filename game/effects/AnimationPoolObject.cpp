/*
 * Runs a pooled effect through an animator: playing switches on the object and the animator and
 * enters the configured state, while stopping only disables the animator. That disabling is what
 * makes the liveness check fail while the object itself is still active.
 */
#include "game/effects/AnimationPoolObject.h"

#include "platform/animation/Animator.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(AnimationPoolObject, "Korvel.Hushling.Effects.AnimationPoolObject")

void AnimationPoolObject::Fields(Engine::FieldVisitor& visitor) {
    Pooling::PoolObject<>::Fields(visitor);
    visitor("anim", anim);
    visitor("defaultPlayState", defaultPlayState);
}

void AnimationPoolObject::InternalPlay() {
    if (!gameObject()->activeSelf())
        gameObject()->SetActive(true);
    if (auto* animator = anim.Get()) {
        animator->SetEnabled(true);
        animator->Play(defaultPlayState);
    }
}

void AnimationPoolObject::InternalStop() {
    if (auto* animator = anim.Get())
        animator->SetEnabled(false);
}

bool AnimationPoolObject::IsPlaying() const {
    auto* animator = anim.Get();
    return animator != nullptr && animator->GetCurrentAnimatorStateInfo(0).IsName(defaultPlayState);
}

bool AnimationPoolObject::IsAlive() const {
    auto* animator = anim.Get();
    // Without an animator only the object's active flag decides, so InternalStop leaves such an
    // effect alive until the object is deactivated.
    if (animator != nullptr && !animator->enabled())
        return false;
    return gameObject()->activeSelf();
}

}  // namespace Korvel::Hushling::Effects
