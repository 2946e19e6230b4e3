/*
 * Forwards a layer change to the prop's game object and moves its transform back onto the parent's
 * origin, unrotated.
 */
#include "game/match/rules/HidingPropController.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::HidingObject {

HUSHLING_REGISTER_COMPONENT(HidingPropController, "Korvel.Hushling.HidingObject.HidingPropController")

void HidingPropController::SetLayer(int layer) {
    gameObject()->SetLayer(layer);
}

void HidingPropController::ResetTransform() {
    // Only position and rotation are reset; the local scale stays as it was.
    transform().SetLocalPosition({0, 0, 0});
    transform().SetLocalRotation(Engine::Quaternion::identity);
}

}  // namespace Korvel::Hushling::HidingObject
