/*
 * Passes the object behind each 3D collider that enters or leaves to the shared trigger
 * bookkeeping. Null colliders are dropped first, because the object is read through the pointer.
 */
#include "game/core/utilities/ColliderTrigger3DHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace Korvel::Hushling::Utilities {

HUSHLING_REGISTER_COMPONENT(ColliderTrigger3DHelper, "Korvel.Hushling.Utilities.ColliderTrigger3DHelper");

void ColliderTrigger3DHelper::OnTriggerEnter(Engine::Collider* other) {
    if (other != nullptr)
        Entered(other->gameObject());
}

void ColliderTrigger3DHelper::OnTriggerExit(Engine::Collider* other) {
    if (other != nullptr)
        Exited(other->gameObject());
}

}  // namespace Korvel::Hushling::Utilities
