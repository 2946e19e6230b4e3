#pragma once

#include "game/effects/VfxPoolObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
}

namespace Korvel::Hushling::Effects {

// A pooled particle effect: playing while its system plays, alive while the system or its particles live.
class ParitclePoolObject final : public VfxPoolObject<> {
public:
    // Editor fields: the pool's, and particle (path in the template).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Render::ParticleSystem> particle;

    bool IsPlaying() const override;
    bool IsAlive() const override;

protected:
    void InternalPlay() override;
    void InternalStop() override;
};

}  // namespace Korvel::Hushling::Effects
