/*
 * Free functions that forward casts, gravity and transform syncing to the physics world current at
 * the call, and accessors that lead from a hit to the objects behind its collider. The world or
 * runtime is looked up anew on each call, and its absence has an answer of its own: zero hits, a
 * default value, or nothing done. The accessors follow the hit's collider pointer when called, so
 * they need that collider to be still alive.
 */
#include "platform/physics/Physics.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Engine {

GameObject* RaycastHit::gameObject() const {
    return collider != nullptr ? collider->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider != nullptr ? &collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}
const std::string& RaycastHit::tag() const {
    // The return is a reference, so the empty case needs a string that outlives the call.
    static const std::string none;
    return collider != nullptr ? collider->tag() : none;
}

namespace Physics {

int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results, float maxDistance,
                    std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? world->Raycast(origin, direction, results, maxDistance, layerMask, triggers) : 0;
}

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers) {
    // A span of one over `hit` turns this into the same query with room for the nearest hit. On a
    // miss `hit` keeps what the caller had in it.
    return RaycastNonAlloc(origin, direction, std::span<RaycastHit>(&hit, 1), maxDistance, layerMask, triggers) > 0;
}

int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction, std::span<RaycastHit> results,
                       float maxDistance, std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? world->SphereCast(origin, radius, direction, results, maxDistance, layerMask, triggers)
                            : 0;
}

uint32_t DefaultRaycastLayers() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->Layers().DefaultCastMask() : LayerTable().DefaultCastMask();
}

Vector3 gravity() {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? world->gravity : Vector3(0.0f, -9.81f, 0.0f);
}

// Without a world the value is dropped, not kept for a later one.
void SetGravity(const Vector3& value) {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->gravity = value;
}

void SyncTransforms() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->SyncTransforms();
}

}  // namespace Physics

}  // namespace Korvel::Engine
