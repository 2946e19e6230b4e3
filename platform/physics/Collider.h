#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"

namespace Korvel::Engine {

class PhysicsWorld;
class Rigidbody;
namespace PhysicsDetail {
struct ColliderProxy;
struct ShapeBuilder;
}  // namespace PhysicsDetail

// The geometry a collider stands for, in its object's local frame before the object's scale.
enum class ColliderShape { Box, Sphere, Capsule, Mesh };
struct ColliderGeometry {
    ColliderShape shape = ColliderShape::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};   // box
    float radius = 0.5f;     // sphere, capsule
    float height = 2.0f;     // capsule, caps included
    int direction = 1;       // capsule axis: 0 x, 1 y, 2 z
    bool convex = false;     // mesh
    const std::vector<Vector3>* vertices = nullptr;  // mesh
    const std::vector<int>* triangles = nullptr;     // mesh, three indices a triangle
};

// A collider of the 3D world: in the world while it is enabled and its object is active, where its transform is
// now (a pose change, the object's or an ancestor's, reaches the world before the next cast or step). Its layer and
// tag are its object's. Triggers report overlaps to OnTriggerEnter/OnTriggerExit of every live component of both
// objects (and of the objects of their rigid bodies); solid colliders under a rigid body move with it as one body.
// Main thread only.
class Collider : public Component, private TransformObserver {
public:
    ~Collider() override;

    bool isTrigger() const { return trigger; }
    // Ending a trigger's overlaps reports their exits.
    void SetIsTrigger(bool value);
    Vector3 center() const { return centre; }
    void SetCenter(const Vector3& value);

    // The rigid body this collider moves with (on its object or an ancestor), or nullptr.
    Rigidbody* attachedRigidbody() const;
    // Ties between equally distant hits go to the collider created first.
    uint64_t CreationOrder() const { return creationOrder; }

    virtual ColliderGeometry Geometry() const = 0;

    // Editor fields: isTrigger, center (and each shape's own). "enabled" is the component's.
    void Fields(FieldVisitor& visitor) override;

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Fields changed from code: the shape is rebuilt before the next cast or step.
    void GeometryChanged();
    // Before every build of the shape: a bad field is logged with the object and the field and set back to its
    // default. `Report` writes that line.
    virtual void Validate() {}
    void Report(const char* field, const std::string& problem) const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsDetail::ShapeBuilder;

    void OnTransformChanged(Transform& transform) override;
    void ValidateCommon();

    bool trigger = false;
    Vector3 centre{0, 0, 0};
    uint64_t creationOrder = 0;
    PhysicsWorld* world = nullptr;
    PhysicsDetail::ColliderProxy* proxy = nullptr;
};

// The 2D collider the engine's 2D trigger hooks name. Nothing simulates 2D physics here: whatever drives 2D
// overlaps delivers them through HookCaller::TriggerEnter2D and TriggerExit2D.
class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset{0, 0};
    void Fields(FieldVisitor& visitor) override;
};

}  // namespace Korvel::Engine
