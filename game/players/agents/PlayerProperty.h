#pragma once

namespace Korvel::Hushling::Players {

// A player's streamed values: written on the owner's client by its movement, read on the others.
class PlayerProperty {
public:
    float CharacterMovementCurrentMoveSpeed = 0;  // units per second
};

}  // namespace Korvel::Hushling::Players
