#pragma once

#include "game/core/utilities/ColliderTriggerHelper.h"

namespace Korvel::Hushling::Utilities {

// Fed by the 3D physics trigger callbacks of its object: put it beside a trigger collider (or on the object of the
// collider's rigid body).
class ColliderTrigger3DHelper final : public ColliderTriggerHelper {
protected:
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;
};

}  // namespace Korvel::Hushling::Utilities
