#pragma once

#include "game/core/utilities/ColliderTriggerHelper.h"

namespace Korvel::Hushling::Utilities {

// Fed by the engine's 2D trigger callbacks of its object.
class ColliderTrigger2DHelper final : public ColliderTriggerHelper {
protected:
    void OnTriggerEnter2D(Engine::Collider2D* other) override;
    void OnTriggerExit2D(Engine::Collider2D* other) override;
};

}  // namespace Korvel::Hushling::Utilities
