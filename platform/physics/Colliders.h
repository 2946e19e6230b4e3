#pragma once

#include <vector>

#include "platform/physics/Collider.h"

namespace Korvel::Engine {

// Sizes are in the object's local units: the object's scale applies on top. A negative size or radius, a
// non-finite value or a capsule direction other than 0, 1, 2 is logged with the object and the field, and the
// default is kept.
class BoxCollider final : public Collider {
public:
    Vector3 size() const { return boxSize; }
    void SetSize(const Vector3& value);
    ColliderGeometry Geometry() const override;
    void Fields(FieldVisitor& visitor) override;

protected:
    void Validate() override;

private:
    Vector3 boxSize{1, 1, 1};
};

class SphereCollider final : public Collider {
public:
    float radius() const { return sphereRadius; }
    void SetRadius(float value);
    ColliderGeometry Geometry() const override;
    void Fields(FieldVisitor& visitor) override;

protected:
    void Validate() override;

private:
    float sphereRadius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    float radius() const { return capsuleRadius; }
    void SetRadius(float value);
    // End to end, caps included; below twice the radius the capsule is a sphere.
    float height() const { return capsuleHeight; }
    void SetHeight(float value);
    int direction() const { return axis; }
    void SetDirection(int value);
    ColliderGeometry Geometry() const override;
    void Fields(FieldVisitor& visitor) override;

protected:
    void Validate() override;

private:
    float capsuleRadius = 0.5f;
    float capsuleHeight = 2.0f;
    int axis = 1;
};

// Triangles of a mesh (three vertex indices each), or their convex hull when `convex`. A concave mesh is static or
// kinematic: under a moving rigid body it takes no part in the body's motion (logged), though casts and triggers
// still see it. A mesh collider with no triangles (or an index out of range) is logged and left out of the world.
class MeshCollider final : public Collider {
public:
    bool convex() const { return isConvex; }
    void SetConvex(bool value);
    const std::vector<Vector3>& vertices() const { return meshVertices; }
    const std::vector<int>& triangles() const { return meshTriangles; }
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    // A mesh that can be built into a shape.
    bool HasMesh() const;
    ColliderGeometry Geometry() const override;
    void Fields(FieldVisitor& visitor) override;

protected:
    void Validate() override;

private:
    bool isConvex = false;
    std::vector<Vector3> meshVertices;
    std::vector<int> meshTriangles;
};

}  // namespace Korvel::Engine
