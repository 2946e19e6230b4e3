/*
 * Connects a pooled effect to one particle system: play and stop requests are passed to it, and
 * its state is reported back, with a missing system counting as neither playing nor alive.
 */
#include "game/effects/ParitclePoolObject.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/render/ParticleSystem.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(ParitclePoolObject, "Korvel.Hushling.Effects.ParitclePoolObject")

void ParitclePoolObject::Fields(Engine::FieldVisitor& visitor) {
    // This override replaces the base version, so the pool's own fields are visited only through
    // this call.
    Pooling::PoolObject<>::Fields(visitor);
    visitor("particle", particle);
}

void ParitclePoolObject::InternalPlay() {
    auto* system = particle.Get();
    if (system == nullptr)
        return;
    // The system may sit on a child object that was switched off, so that object is activated
    // before playing.
    if (!system->gameObject()->activeSelf())
        system->gameObject()->SetActive(true);
    system->Play();
}

void ParitclePoolObject::InternalStop() {
    if (auto* system = particle.Get())
        system->Stop();
}

bool ParitclePoolObject::IsPlaying() const {
    auto* system = particle.Get();
    return system != nullptr && system->isPlaying();
}

bool ParitclePoolObject::IsAlive() const {
    auto* system = particle.Get();
    return system != nullptr && system->IsAlive();
}

}  // namespace Korvel::Hushling::Effects
