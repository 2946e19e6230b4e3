#pragma once

#include <string>

#include "game/effects/VfxPoolObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Animation {
class Animator;
}

namespace Korvel::Hushling::Effects {

// A pooled effect driven by an animator state: playing while layer 0 is in `defaultPlayState`; alive while its
// object is active and its animator (if any) enabled. It never dies by itself, so its owner stops it; without an
// animator it never counts as playing and waits for that stop in its first wait.
class AnimationPoolObject final : public VfxPoolObject<> {
public:
    // Editor fields: the pool's, anim (path in the template), defaultPlayState.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Animation::Animator> anim;
    std::string defaultPlayState = "Play";

    bool IsPlaying() const override;
    bool IsAlive() const override;

protected:
    void InternalPlay() override;
    void InternalStop() override;
};

}  // namespace Korvel::Hushling::Effects
