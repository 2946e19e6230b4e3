#pragma once

#include "platform/engine/Component.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation {

class NavigationWorld;

// A carving obstacle: while enabled (and its object active) with `carving` on, it cuts its shape, grown by the
// mesh's agent radius, out of every mesh it overlaps. Changes (enabling, disabling, moving, resizing) are in
// force from the next navigation step; agents re-plan around them there.
class NavMeshObstacle final : public Engine::Component {
public:
    enum class Shape { Box = 0, Cylinder = 1 };

    Shape shape = Shape::Box;
    // In the object's local space; scaled by its world scale.
    Vector3 center;
    Vector3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 2.0f;
    bool carving = true;

    // Editor fields: shape (0 box, 1 cylinder), center, size, radius, height, carving.
    void Fields(Engine::FieldVisitor& visitor) override;

    // The carved shape in world space now. Boxes turn with the object's yaw only.
    ObstacleShape WorldShape() const;
    NavObstacleId navigationId() const { return id; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Unregister();
    NavigationWorld* world = nullptr;
    NavObstacleId id;
};

}  // namespace Korvel::Platform::Navigation
