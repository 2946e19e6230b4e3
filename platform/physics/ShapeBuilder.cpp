/*
 * Turns a collider's geometry and its world scale into a Bullet shape, and measures the signed
 * distance from a point to that shape. Build stores the scaled dimensions beside the Bullet
 * object, and Distance works from those plain numbers alone, so the two must agree on what each
 * field means. Primitives take the absolute scale, while mesh vertices keep its sign. A triangle
 * mesh also depends on arrays held in the same BuiltShape, which must live as long as the shape
 * does.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsDetail.h"

namespace Korvel::Engine::PhysicsDetail {

namespace {
// Bullet's convex shapes keep a collision margin; primitives carry it inside their extents (boxes) or are made of it
// (spheres, capsules), so only hulls and meshes see it, and a small one keeps their faces where the data puts them.
constexpr btScalar MeshMargin = 0.001f;

btScalar MaxAbs(btScalar a, btScalar b) {
    return std::max(std::abs(a), std::abs(b));
}
}  // namespace

BuiltShape ShapeBuilder::Build(Collider& collider, const Vector3& lossyScale) {
    collider.ValidateCommon();
    ColliderGeometry g = collider.Geometry();
    BuiltShape out;
    out.kind = g.shape;
    btVector3 scale(std::abs(lossyScale.x), std::abs(lossyScale.y), std::abs(lossyScale.z));
    switch (g.shape) {
        case ColliderShape::Box: {
            // The geometry's size is the full edge length, while Bullet takes half: size 2 under
            // scale -3 gives a half extent of 3.
            out.halfExtents = btVector3(g.size.x * scale.x(), g.size.y * scale.y(), g.size.z * scale.z()) * 0.5f;
            out.shape = std::make_unique<btBoxShape>(out.halfExtents);
            break;
        }
        case ColliderShape::Sphere: {
            // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 under scale
            // (1, 2, 3) becomes 1.5.
            out.radius = g.radius * std::max({scale.x(), scale.y(), scale.z()});
            out.shape = std::make_unique<btSphereShape>(out.radius);
            break;
        }
        case ColliderShape::Capsule: {
            out.axis = g.direction;
            btScalar along = scale[g.direction];
            // The radius follows the larger of the two scales across the axis, since the
            // cross-section must stay round.
            btScalar across = g.direction == 0 ? MaxAbs(scale.y(), scale.z())
                              : g.direction == 1 ? MaxAbs(scale.x(), scale.z())
                                                 : MaxAbs(scale.x(), scale.y());
            out.radius = g.radius * across;
            btScalar total = g.height * along;
            // The height includes both round caps, but Bullet wants only the straight part between
            // their centres. Height 2 with radius 0.5 leaves a half segment of 0.5, and height 1
            // with radius 1 would give -0.5, so it is held at 0 and the capsule becomes a ball.
            out.halfSegment = std::max<btScalar>(0, total * 0.5f - out.radius);
            btScalar segment = out.halfSegment * 2;
            if (g.direction == 0)
                out.shape = std::make_unique<btCapsuleShapeX>(out.radius, segment);
            else if (g.direction == 2)
                out.shape = std::make_unique<btCapsuleShapeZ>(out.radius, segment);
            else
                out.shape = std::make_unique<btCapsuleShape>(out.radius, segment);
            break;
        }
        case ColliderShape::Mesh: {
            // Without vertices the result carries its kind but no Bullet shape, so callers must
            // check the shape before using it.
            if (g.vertices == nullptr || g.vertices->empty())
                return out;
            out.vertexData.reserve(g.vertices->size() * 3);
            for (const Vector3& v : *g.vertices) {
                // The sign of the scale is kept here because mirroring changes a mesh's outline,
                // which it does not do for the centred primitives.
                out.vertexData.push_back(v.x * lossyScale.x);
                out.vertexData.push_back(v.y * lossyScale.y);
                out.vertexData.push_back(v.z * lossyScale.z);
            }
            if (g.convex) {
                // The hull copies the points, so it does not depend on vertexData afterwards.
                auto hull = std::make_unique<btConvexHullShape>(out.vertexData.data(),
                                                                static_cast<int>(g.vertices->size()),
                                                                static_cast<int>(3 * sizeof(btScalar)));
                hull->setMargin(MeshMargin);
                hull->optimizeConvexHull();
                out.shape = std::move(hull);
            } else {
                out.concave = true;
                // Bullet's vertex array keeps pointers to the indices and vertices and copies
                // neither. Both buffers therefore belong to the result, and must not be resized or
                // freed while the shape exists.
                out.indexData = *g.triangles;
                btIndexedMesh mesh;
                mesh.m_numTriangles = static_cast<int>(out.indexData.size() / 3);
                mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(out.indexData.data());
                mesh.m_triangleIndexStride = 3 * sizeof(int);
                mesh.m_numVertices = static_cast<int>(g.vertices->size());
                mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(out.vertexData.data());
                mesh.m_vertexStride = 3 * sizeof(btScalar);
                mesh.m_indexType = PHY_INTEGER;
                // This matches the vertex data only while btScalar is a float.
                mesh.m_vertexType = PHY_FLOAT;
                out.triangles = std::make_unique<btTriangleIndexVertexArray>();
                out.triangles->addIndexedMesh(mesh, PHY_INTEGER);
                // The constructor builds the bounding tree from the triangles at once, so the mesh
                // has to be added to the array first.
                auto shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true, true);
                shape->setMargin(MeshMargin);
                out.shape = std::move(shape);
            }
            break;
        }
    }
    return out;
}

btScalar ShapeBuilder::Distance(const BuiltShape& shape, const btTransform& pose, const btVector3& point) {
    // The pose has no scale, so distances measured in the shape's own frame are also world
    // distances.
    btVector3 local = pose.invXform(point);
    switch (shape.kind) {
        case ColliderShape::Box: {
            // Each part of q is the distance past a face, negative within it. For half extents of
            // 1, the point (2, 0, 0) gives q = (1, -1, -1) and distance 1, while (0.5, 0, 0) gives
            // -0.5, the depth below the nearest face.
            btVector3 q = local.absolute() - shape.halfExtents;
            btVector3 outside(std::max<btScalar>(q.x(), 0), std::max<btScalar>(q.y(), 0), std::max<btScalar>(q.z(), 0));
            btScalar inside = std::min<btScalar>(std::max({q.x(), q.y(), q.z()}), 0);
            return outside.length() + inside;
        }
        case ColliderShape::Sphere:
            return local.length() - shape.radius;
        case ColliderShape::Capsule: {
            // The nearest point on the middle segment reduces the capsule to a sphere test around
            // that point.
            btScalar along = std::clamp<btScalar>(local[shape.axis], -shape.halfSegment, shape.halfSegment);
            btVector3 nearest(0, 0, 0);
            nearest[shape.axis] = along;
            return (local - nearest).length() - shape.radius;
        }
        case ColliderShape::Mesh:
            break;
    }
    // Meshes are not measured: the constant is positive, so it reads as outside, but it is no real
    // distance.
    return 1;
}

}  // namespace Korvel::Engine::PhysicsDetail
