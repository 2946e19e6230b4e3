#pragma once

namespace Korvel::Hushling::Stage {

// What the day and night switch tells every player of the match: the character's own light (night only) and the
// lights of the prop it hides as (the day set by day, the night set by night). The players implement it.
class ILightVfxHandler {
public:
    virtual ~ILightVfxHandler() = default;
    virtual void SetActiveLightVfx(bool isDay) = 0;
};

}  // namespace Korvel::Hushling::Stage
