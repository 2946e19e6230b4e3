#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Platform::Animation {
class Animator;
class AnimatorOverrideController;
}  // namespace Korvel::Platform::Animation

namespace Korvel::Hushling::Animation {

class AnimationLoader;
class AnimationClipOverrides;

// The animator driver of characters, weapons and showcase figures: fires triggers, plays states by hash and swaps
// the animator controller's clips for clips loaded by path. A loaded clip replaces the controller's clip of the
// same name (its path only locates it), so one controller serves every weapon and skin set. The first override
// puts an override controller over the animator's controller and keeps it; later overrides change only the clips
// they name. Every play does nothing without an animator. Main thread only.
class AnimationController : public Engine::Component {
public:
    AnimationController();
    ~AnimationController() override;

    // Editor field: animator (an object path; none: the animator on this object, else the first one below it).
    void Fields(Engine::FieldVisitor& visitor) override;

    // Makes a new clip loader.
    void Init();
    // With `resetTrigger`, clears every trigger first; then sets the trigger `key`.
    void PlayAnimation(int32_t key, bool resetTrigger);
    void Play(int32_t stateNameHash, int layer, float normalizedTime);
    // Loads the clips of the paths (all at once) and swaps each loaded clip in for the controller clip of its
    // name. A path that fails to load is skipped (the loader logs it) and the rest are applied; a clip whose name
    // no controller clip has changes nothing. Without an animator that has a controller, it logs and changes
    // nothing. Completes without touching this component when it is destroyed meanwhile.
    Engine::Task<> OverrideAnimation(std::vector<std::string> paths);
    // Releases every clip the loader holds.
    virtual void Dispose();

    Platform::Animation::Animator* GetAnimator() const;
    AnimationLoader* Loader() const { return animationLoader.get(); }
    const AnimationClipOverrides* ClipOverrides() const { return clipOverrides.get(); }

protected:
    void OnDestroy() override { Dispose(); }

    Engine::Ref<Platform::Animation::Animator> animator;
    std::unique_ptr<AnimationLoader> animationLoader;
    std::unique_ptr<AnimationClipOverrides> clipOverrides;
    std::shared_ptr<Platform::Animation::AnimatorOverrideController> animatorOverrideController;

private:
    bool EnsureOverrideController(Platform::Animation::Animator& target);
};

}  // namespace Korvel::Hushling::Animation
