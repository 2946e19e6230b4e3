/*
 * Plays an effect graph as a pooled effect. The base play routine calls InternalPlay, waits for
 * IsPlaying to turn true and then false again, as IsAlive is the same test, and then stops the
 * effect.
 */
#include "game/effects/VisualEffectPoolObject.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/render/VisualEffect.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(VisualEffectPoolObject, "Korvel.Hushling.Effects.VisualEffectPoolObject")

void VisualEffectPoolObject::Fields(Engine::FieldVisitor& visitor) {
    Pooling::PoolObject<>::Fields(visitor);
    visitor("visualEffect", visualEffect);
}

void VisualEffectPoolObject::InternalPlay() {
    auto* effect = visualEffect.Get();
    if (effect == nullptr)
        return;
    if (!effect->gameObject()->activeSelf())
        effect->gameObject()->SetActive(true);
    effect->Play();
}

void VisualEffectPoolObject::InternalStop() {
    if (auto* effect = visualEffect.Get())
        effect->Stop();
}

bool VisualEffectPoolObject::IsPlaying() const {
    auto* effect = visualEffect.Get();
    // Without a graph this stays false, so the play routine waits until something stops it.
    return effect != nullptr && effect->aliveParticleCount() > 0;
}

}  // namespace Korvel::Hushling::Effects
