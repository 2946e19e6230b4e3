#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"

namespace Korvel::Engine {

class PhysicsWorld;
namespace PhysicsDetail {
struct BodyProxy;
}

// How AddForce changes the velocity at the next fixed step of length dt: Force Δv = F·dt/m, Acceleration Δv = a·dt,
// Impulse Δv = F/m, VelocityChange Δv = v. The values are the engine's.
enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// The engine's constraint bits: 126 freezes everything.
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 2;
inline constexpr int FreezePositionY = 4;
inline constexpr int FreezePositionZ = 8;
inline constexpr int FreezeRotationX = 16;
inline constexpr int FreezeRotationY = 32;
inline constexpr int FreezeRotationZ = 64;
inline constexpr int FreezePosition = 14;
inline constexpr int FreezeRotation = 112;
inline constexpr int FreezeAll = 126;
}  // namespace RigidbodyConstraints

// Discrete bodies may tunnel through thin colliders at speed; the continuous modes sweep the body's colliders from
// one step's pose to the next, so no enter is skipped, and let the solver stop them at solid colliders.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousDynamic = 2, ContinuousSpeculative = 3 };

// A body moved by the fixed steps: it and the solid colliders on its object and below (unless they have a body of
// their own) move as one. Settings are read at every step. A pose set by code on its transform is taken at the next
// step (the velocity stays). Velocities are world units per second and radians per second. Main thread only.
class Rigidbody final : public Component, private TransformObserver {
public:
    Rigidbody();
    ~Rigidbody() override;

    // Above zero and finite; anything else is logged and 1 is kept.
    float mass = 1.0f;
    // Velocity lost per second: v *= max(0, 1 - drag * dt) each step. At least zero.
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved only by its transform; forces and gravity do nothing.
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    Vector3 velocity() const { return linearVelocity; }
    void SetVelocity(const Vector3& value);
    Vector3 angularVelocity() const { return spin; }
    void SetAngularVelocity(const Vector3& value);

    // Non-finite forces are ignored; a kinematic body ignores every force.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // The Δv the next step adds, by the modes above, before drag.
    Vector3 PendingVelocityChange(float dt) const;

    Vector3 position() const;
    Quaternion rotation() const;

    void Fields(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    void OnTransformChanged(Transform& transform) override;
    // Bad settings are logged with the object and set back to their defaults.
    void Validate();

    Vector3 linearVelocity{0, 0, 0};
    Vector3 spin{0, 0, 0};
    Vector3 pendingForce{0, 0, 0};         // N, over the next step
    Vector3 pendingAcceleration{0, 0, 0};  // m/s², over the next step
    Vector3 pendingImpulse{0, 0, 0};       // N·s
    Vector3 pendingVelocityChange{0, 0, 0};
    uint64_t creationOrder = 0;
    PhysicsWorld* world = nullptr;
    PhysicsDetail::BodyProxy* proxy = nullptr;
};

}  // namespace Korvel::Engine
