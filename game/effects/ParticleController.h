#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
}

namespace Korvel::Hushling::Effects {

// A one-off particle object: before its first frame it schedules its own destruction after the particle system's
// duration (seconds of scaled time). Main thread only.
class ParticleController final : public Engine::Component {
public:
    // Editor field: particle (path in the template).
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Platform::Render::ParticleSystem> particle;

protected:
    void Start() override;
};

}  // namespace Korvel::Hushling::Effects
