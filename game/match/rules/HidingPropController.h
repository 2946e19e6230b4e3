#pragma once

#include "platform/engine/Component.h"

namespace Korvel::Hushling::HidingObject {

// The component on the root of a hiding-object prop template.
class HidingPropController : public Engine::Component {
public:
    void SetLayer(int layer);
    // Local position and angles back to zero.
    void ResetTransform();
    // The prop's see-through part marked local and its collider switched on (or back).
    void SetActiveTransparent(bool isActive) { isTransparentActive = isActive; }
    bool IsTransparentActive() const { return isTransparentActive; }

private:
    bool isTransparentActive = false;
};

}  // namespace Korvel::Hushling::HidingObject
