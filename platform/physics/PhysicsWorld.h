#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/engine/Math.h"
#include "platform/physics/Physics.h"

namespace Korvel::Engine {

class Runtime;
class Collider;
class Rigidbody;

// The 3D world of one runtime (Of(runtime) makes it on first use, as the runtime's extension): its colliders and
// rigid bodies, casts, and one step per fixed step of the frame, after FixedUpdate:
//   1 take pose changes made by code (moved colliders, bodies placed by code)
//   2 integrate the bodies (forces, gravity, drag, constraints) and write their poses back to their transforms
//   3 report trigger overlaps: exits, then enters, pair by pair in the order the pairs' colliders were created
//     (an enter found by a continuous sweep comes in the order the sweep met it)
// Pairs whose layers do not collide in the layer table neither collide nor report. Disabling or deactivating a
// collider reports the exits of its overlaps at once; a destroyed collider reports none, to either side.
// Main thread only.
class PhysicsWorld {
public:
    static PhysicsWorld& Of(Runtime& runtime);
    // The current runtime's world, or nullptr when no runtime is current.
    static PhysicsWorld* Current();

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;

    int Raycast(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results, float maxDistance,
                std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers);
    int SphereCast(const Vector3& origin, float radius, const Vector3& direction, std::span<RaycastHit> results,
                   float maxDistance, std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers);

    // One step of `dt` seconds (the frame's fixed steps call it; tests may too).
    void Step(float dt);
    void SyncTransforms();

    size_t ColliderCount() const;
    size_t BodyCount() const;
    // Trigger pairs overlapping now.
    size_t OverlapCount() const;

    // Internal to colliders and bodies.
    uint64_t NextCreationOrder() { return ++creationCounter; }
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Rebuild(Collider& collider);
    void Moved(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Placed(Rigidbody& body);

    struct Impl;

private:
    void Attach(Runtime& runtime);

    Runtime* runtime = nullptr;
    int phaseToken = 0;
    uint64_t creationCounter = 0;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Engine
