/*
 * Turns the component's editor values into an upright carving shape in world space and ties the
 * obstacle to its runtime's navigation world. Enabling keeps the world and the id it hands out;
 * disabling and destroying both give that id back. Moving or resizing reports nothing from here,
 * because the world reads the shape itself during its step.
 */
#include "platform/navigation/NavMeshObstacle.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavigationWorld.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Navigation::NavMeshObstacle,
                            "Korvel.Platform.Navigation.NavMeshObstacle")

namespace Korvel::Platform::Navigation {

void NavMeshObstacle::Fields(Engine::FieldVisitor& v) {
    v("shape", shape);
    v("center", center);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("carving", carving);
}

ObstacleShape NavMeshObstacle::WorldShape() const {
    const Engine::Transform& t = transform();
    const Vector3 scale = t.lossyScale();
    ObstacleShape s;
    s.center = t.TransformPoint(center);
    if (shape == Shape::Cylinder) {
        s.kind = ObstacleShape::Kind::Cylinder;
        // The larger horizontal scale wins, since the cylinder stays round: radius 0.5 under scale
        // (2, 1, 3) becomes 1.5.
        s.size = Vector3(std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z)),
                         std::fabs(height * scale.y), 0.0f);
    } else {
        s.kind = ObstacleShape::Kind::Box;
        s.size = Vector3(std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z));
        s.yawDegrees = t.eulerAngles().y;
    }
    return s;
}

void NavMeshObstacle::OnEnable() {
    if (GetRuntime() == nullptr)
        return;
    world = &NavigationWorld::Of(*GetRuntime());
    id = world->AddObstacle(this);
}

void NavMeshObstacle::OnDisable() {
    Unregister();
}

void NavMeshObstacle::OnDestroy() {
    Unregister();
}

void NavMeshObstacle::Unregister() {
    if (world != nullptr)
        world->RemoveObstacle(id);
    // A cleared id is invalid, so destroying after disabling removes nothing twice.
    id = {};
}

}  // namespace Korvel::Platform::Navigation
