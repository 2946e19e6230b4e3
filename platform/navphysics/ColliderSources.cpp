/*
 * Turns a runtime's physics colliders into the box and mesh sources a navigation mesh is built
 * from. Installing registers a setup step, that step plugs a collector into a navigation world,
 * and the collector runs when the world hands it a query. Colliders that pass the query are placed
 * in world space and appended to the caller's list, which is not cleared first.
 */
#include "platform/navphysics/ColliderSources.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Colliders.h"

namespace Korvel::Platform::NavPhysics {

using Engine::Matrix4x4;
using Engine::Vector3;
using Navigation::BoxSource;
using Navigation::MeshSource;

namespace {

// Composed from the local poses rather than read from the world pose, so that a scaled and rotated parent
// shears its children as the colliders themselves are placed.
Matrix4x4 LocalToWorld(const Engine::Transform& transform) {
    // The recursion leaves the root's matrix leftmost. A child at x = 1 under a parent at x = 10
    // with scale 2 lands at 10 + 2 * 1 = 12.
    Matrix4x4 local = Matrix4x4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
    const Engine::Transform* parent = transform.parent();
    return parent != nullptr ? LocalToWorld(*parent) * local : local;
}

bool Matches(const Engine::Collider& collider, const Navigation::SourceQuery& query) {
    if (!collider.enabled() || collider.isTrigger())
        return false;
    const Engine::GameObject* object = collider.gameObject();
    if (!object->activeInHierarchy() || object->scene() != query.scene)
        return false;
    const int layer = object->layer();
    // The range test comes first because a negative or too large shift is undefined. With mask 5,
    // layer 2 gives 5 >> 2 = 1 and passes; layer 1 gives 2, whose low bit is 0, and fails.
    return layer >= 0 && layer < 32 && (query.layerMask >> layer & 1u) != 0;
}

void Append(const Engine::Collider& collider, Navigation::NavMeshBuildSources& out) {
    const Engine::ColliderGeometry g = collider.Geometry();
    // The centre is offset before the object's scale applies: centre y = 1 under scale 2 sits 2
    // units up.
    const Matrix4x4 placed = LocalToWorld(collider.transform()) * Matrix4x4::Translate(g.center);
    switch (g.shape) {
        case Engine::ColliderShape::Box:
            out.boxes.push_back(BoxSource{placed, g.size});
            return;
        case Engine::ColliderShape::Sphere:
            out.boxes.push_back(BoxSource{placed, Vector3(2 * g.radius, 2 * g.radius, 2 * g.radius)});
            return;
        case Engine::ColliderShape::Capsule: {
            Vector3 size(2 * g.radius, 2 * g.radius, 2 * g.radius);
            // A height below the diameter is raised to it. Radius 0.5 and height 2 along y give a
            // 1 x 2 x 1 box; height 0.6 gives a unit cube.
            const float length = std::max(g.height, 2 * g.radius);
            (g.direction == 0 ? size.x : g.direction == 2 ? size.z : size.y) = length;
            out.boxes.push_back(BoxSource{placed, size});
            return;
        }
        case Engine::ColliderShape::Mesh: {
            const auto* mesh = dynamic_cast<const Engine::MeshCollider*>(&collider);
            // Geometry hands out unvalidated fields, so the buffers are checked here.
            if (mesh == nullptr || !mesh->HasMesh())
                return;
            MeshSource source;
            source.vertices = mesh->vertices();
            source.indices = mesh->triangles();
            source.matrix = placed;
            out.meshes.push_back(std::move(source));
            return;
        }
    }
}

}  // namespace

void CollectColliderSources(Engine::Runtime& runtime, const Navigation::SourceQuery& query,
                            Navigation::NavMeshBuildSources& out) {
    for (const Engine::Collider* collider : runtime.FindObjectsOfType<Engine::Collider>())
        if (Matches(*collider, query))
            Append(*collider, out);
}

int PlugColliders(Engine::Runtime& runtime, Navigation::NavigationWorld& world) {
    Engine::Runtime* owner = &runtime;  // the world is the runtime's extension, so it never outlives it
    return world.AddSourceCollector([owner](const Navigation::SourceQuery& query, Navigation::NavMeshBuildSources& out) {
        CollectColliderSources(*owner, query, out);
    });
}

void InstallColliderSources() {
    // The exchange sets the flag and reads its old value in one step, so one caller alone
    // registers the setup.
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    Navigation::NavigationWorld::AddWorldSetup(
        [](Engine::Runtime& runtime, Navigation::NavigationWorld& world) { PlugColliders(runtime, world); });
}

}  // namespace Korvel::Platform::NavPhysics
