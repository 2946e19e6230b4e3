/*
 * Passes the object behind each 2D collider that enters or leaves to the shared trigger
 * bookkeeping. Null colliders are dropped first, because the object is read through the pointer.
 */
#include "game/core/utilities/ColliderTrigger2DHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace Korvel::Hushling::Utilities {

HUSHLING_REGISTER_COMPONENT(ColliderTrigger2DHelper, "Korvel.Hushling.Utilities.ColliderTrigger2DHelper");

void ColliderTrigger2DHelper::OnTriggerEnter2D(Engine::Collider2D* other) {
    if (other != nullptr)
        Entered(other->gameObject());
}

void ColliderTrigger2DHelper::OnTriggerExit2D(Engine::Collider2D* other) {
    if (other != nullptr)
        Exited(other->gameObject());
}

}  // namespace Korvel::Hushling::Utilities
