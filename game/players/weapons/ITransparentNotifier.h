#pragma once

#include "platform/engine/Event.h"

namespace Korvel::Hushling::Weapon {

// The character model that a weapon fades with: it raises (enable, immediate) whenever the character turns
// see-through or back. Implemented by the character's model component.
class ITransparentNotifier {
public:
    virtual ~ITransparentNotifier() = default;
    virtual Engine::Event<bool, bool>& TransparentUpdatedEvent() = 0;
};

}  // namespace Korvel::Hushling::Weapon
