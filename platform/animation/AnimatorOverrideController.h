#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/animation/AnimatorController.h"

namespace Korvel::Platform::Animation {

// A controller with some of its clips swapped, by the clip's name in the controller. Animators playing it pick a
// swap up from their next step. Main thread only.
class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    using ClipPair = std::pair<std::shared_ptr<const AnimationClip>, std::shared_ptr<const AnimationClip>>;

    explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> source = nullptr);

    std::shared_ptr<const AnimatorController> runtimeAnimatorController() const { return base; }
    // Drops every override.
    void SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> source);

    const AnimatorController& controller() const override;
    const AnimationClip* Clip(int index) const override;

    // One pair per clip of the controller: (the controller's clip, its override or nullptr).
    int overridesCount() const;
    std::vector<ClipPair> GetOverrides() const;
    // Pairs whose source is no clip of the controller change nothing.
    void ApplyOverrides(const std::vector<ClipPair>& pairs);
    // By the controller's clip name; false (nothing changes) when the controller has no clip of that name.
    // nullptr removes the override.
    bool Set(std::string_view clipName, std::shared_ptr<const AnimationClip> clip);
    // The override of that name, else the controller's own clip; nullptr for unknown names.
    std::shared_ptr<const AnimationClip> Get(std::string_view clipName) const;

private:
    std::shared_ptr<const AnimatorController> base;
    std::vector<std::shared_ptr<const AnimationClip>> overrides;  // parallel to base->clips
};

}  // namespace Korvel::Platform::Animation
