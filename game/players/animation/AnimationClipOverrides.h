#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorOverrideController.h"

namespace Korvel::Hushling::Animation {

// The (controller clip, override clip) pairs of an override controller, changed by the controller clip's name
// and applied as a whole.
class AnimationClipOverrides {
public:
    using ClipRef = std::shared_ptr<const Platform::Animation::AnimationClip>;
    using ClipPair = Platform::Animation::AnimatorOverrideController::ClipPair;

    explicit AnimationClipOverrides(int capacity) { pairs.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0); }

    // Replaces the pairs with those of the override controller.
    void Fill(const Platform::Animation::AnimatorOverrideController& controller) { pairs = controller.GetOverrides(); }
    // The first pair whose controller clip is named `name` (ordinal comparison) takes `clip` as its override;
    // false, and nothing changes, when no pair matches.
    bool Set(std::string_view name, ClipRef clip);
    // The override of the first pair of that name; none when there is no such pair or it has no override.
    ClipRef Get(std::string_view name) const;
    const std::vector<ClipPair>& Pairs() const { return pairs; }

private:
    std::vector<ClipPair> pairs;
};

}  // namespace Korvel::Hushling::Animation
