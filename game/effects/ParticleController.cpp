/*
 * Removes a particle object by itself once the duration of its particle system has passed.
 */
#include "game/effects/ParticleController.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/render/ParticleSystem.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(ParticleController, "Korvel.Hushling.Effects.ParticleController")

void ParticleController::Fields(Engine::FieldVisitor& visitor) {
    visitor("particle", particle);
}

void ParticleController::Start() {
    // Without a particle system the delay is 0, so the object does not stay in the scene for good.
    float duration = particle ? particle->duration : 0.0f;
    Engine::Object::Destroy(gameObject(), duration);
}

}  // namespace Korvel::Hushling::Effects
