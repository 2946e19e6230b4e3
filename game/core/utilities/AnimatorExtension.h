#pragma once

namespace Korvel::Platform::Animation {
class Animator;
}

namespace Korvel::Hushling::Utilities {

class AnimatorExtension {
public:
    // Resets every trigger parameter of the animator; nothing for a null animator or one without a controller.
    static void ResetAllTriggers(Platform::Animation::Animator* animator);
};

}  // namespace Korvel::Hushling::Utilities
