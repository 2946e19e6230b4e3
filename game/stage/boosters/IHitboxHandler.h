#pragma once

namespace Korvel::Hushling::Booster {

// How a weapon's hit box or bullet shows itself to what it may touch (the decoy keeps the live ones that reach
// it): live while it can catch.
class IHitboxHandler {
public:
    virtual ~IHitboxHandler() = default;
    virtual bool IsHitboxActivated() const = 0;
};

}  // namespace Korvel::Hushling::Booster
