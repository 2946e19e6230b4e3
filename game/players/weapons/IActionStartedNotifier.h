#pragma once

#include "platform/engine/Event.h"

namespace Korvel::Hushling::Weapon {

// The character animation that tells when the animation of an action (an `ActionInputType` value) starts.
// Implemented by the character's animation component.
class IActionStartedNotifier {
public:
    virtual ~IActionStartedNotifier() = default;
    virtual Engine::Event<int>& PlayActionStartedEvent() = 0;
};

}  // namespace Korvel::Hushling::Weapon
