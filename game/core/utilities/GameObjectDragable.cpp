/*
 * Projects a pointer position into the scene for dragging: it casts a camera ray onto a plane
 * through the reference point, then restores the reference height. Whenever no point can be found,
 * the caller's stay position comes back, so the object does not jump.
 */
#include "game/core/utilities/GameObjectDragable.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Utilities::GameObjectDragable<>,
                            "Korvel.Hushling.Utilities.GameObjectDragable")

namespace Korvel::Hushling::Utilities {

Engine::Vector3 DragPointOnCameraPlane(const Platform::Render::Camera* camera, const Engine::Vector3& screenPoint,
                                       const Engine::Vector3& reference, const Engine::Vector3& stay) {
    if (camera == nullptr) {
        Engine::Log::Error("[GameObjectDragable] no camera to drag with; the object stays where it is");
        return stay;
    }
    Engine::Plane plane(camera->transform().forward(), reference);
    Platform::Render::Ray ray = camera->ScreenPointToRay(screenPoint);
    float enter = 0.0f;
    // A plane behind the camera has no point under the pointer.
    if (!plane.Raycast(ray, enter))
        return stay;
    Engine::Vector3 point = ray.GetPoint(enter);
    // Applied after the hit, so the drag moves in x and z only: a hit at (3, 5, 7) with reference
    // height 2 gives (3, 2, 7).
    point.y = reference.y;
    return point;
}

}  // namespace Korvel::Hushling::Utilities
