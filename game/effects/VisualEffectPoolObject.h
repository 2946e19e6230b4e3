#pragma once

#include "game/effects/VfxPoolObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class VisualEffect;
}

namespace Korvel::Hushling::Effects {

// A pooled effect graph: playing and alive while it has live particles.
class VisualEffectPoolObject final : public VfxPoolObject<> {
public:
    // Editor fields: the pool's, and visualEffect (path in the template).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Render::VisualEffect> visualEffect;

    bool IsPlaying() const override;
    bool IsAlive() const override { return IsPlaying(); }

protected:
    void InternalPlay() override;
    void InternalStop() override;
};

}  // namespace Korvel::Hushling::Effects
