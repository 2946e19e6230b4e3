/*
 * Clears pending triggers by walking the animator's parameters and resetting those of trigger type
 * by name hash; a destroyed animator is left alone, like a null one.
 */
#include "game/core/utilities/AnimatorExtension.h"

#include "platform/animation/Animator.h"

namespace Korvel::Hushling::Utilities {

void AnimatorExtension::ResetAllTriggers(Platform::Animation::Animator* animator) {
    if (animator == nullptr || animator->IsDestroyed())
        return;
    for (const auto& parameter : animator->parameters())
        if (parameter.type == Platform::Animation::AnimatorControllerParameterType::Trigger)
            animator->ResetTrigger(parameter.nameHash);
}

}  // namespace Korvel::Hushling::Utilities
