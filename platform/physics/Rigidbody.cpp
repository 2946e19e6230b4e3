/*
 * Holds a body's settings, velocities and pending forces; the simulation itself runs in
 * PhysicsWorld. While enabled, the component is registered with the world and observes its
 * transform, so poses set by code reach the next step. Forces only add up here until the world
 * turns them into a velocity change, clears them and writes the resulting velocities back.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Engine::Rigidbody, "Korvel.Engine.Rigidbody")

namespace Korvel::Engine {

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Without a current runtime the order stays 0, and OnEnable takes one later. The counter starts at
// 1, so 0 can mean none.
Rigidbody::Rigidbody() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        creationOrder = w->NextCreationOrder();
}

Rigidbody::~Rigidbody() {
    if (world != nullptr)
        world->Remove(*this);
}

void Rigidbody::Fields(FieldVisitor& v) {
    v("mass", mass);
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("useGravity", useGravity);
    v("isKinematic", isKinematic);
    v("constraints", constraints);
    v("collisionDetectionMode", collisionDetectionMode);
}

// The world calls this for each body at every step. Bad fields are repaired in place, so one bad
// value is logged once and not at each step.
void Rigidbody::Validate() {
    auto report = [this](const char* field, const std::string& problem) {
        Log::Error("Rigidbody on '" + name() + "': field '" + field + "' " + problem + "; the default is kept");
    };
    if (!std::isfinite(mass) || mass <= 0) {
        report("mass", "must be finite and above zero");
        mass = 1.0f;
    }
    if (!std::isfinite(drag) || drag < 0) {
        report("drag", "must be finite and not negative");
        drag = 0.0f;
    }
    if (!std::isfinite(angularDrag) || angularDrag < 0) {
        report("angularDrag", "must be finite and not negative");
        angularDrag = 0.05f;
    }
    if ((constraints & ~RigidbodyConstraints::FreezeAll) != 0) {
        report("constraints", "holds bits outside 126 (" + std::to_string(constraints) + ")");
        // Valid bits survive: 130 is 128 plus 2 and becomes 2.
        constraints &= RigidbodyConstraints::FreezeAll;
    }
    int mode = static_cast<int>(collisionDetectionMode);
    if (mode < 0 || mode > 3) {
        report("collisionDetectionMode", "must be 0..3, not " + std::to_string(mode));
        collisionDetectionMode = CollisionDetectionMode::Discrete;
    }
}

void Rigidbody::OnEnable() {
    Runtime* rt = GetRuntime();
    if (rt == nullptr)
        return;
    world = &PhysicsWorld::Of(*rt);
    if (creationOrder == 0)
        creationOrder = world->NextCreationOrder();
    transform().AddObserver(this);
    // Remove clears the proxy on disabling, so a body enabled again gets a fresh one but keeps its
    // creation order.
    world->Add(*this);
}

void Rigidbody::OnDisable() {
    transform().RemoveObserver(this);
    if (world != nullptr)
        world->Remove(*this);
}

void Rigidbody::OnDestroy() {
    OnDisable();
}

void Rigidbody::OnTransformChanged(Transform&) {
    if (world != nullptr && proxy != nullptr)
        world->Placed(*this);
}

// A value that is not finite is ignored and the old velocity stays. The new one reaches Bullet at
// the next step.
void Rigidbody::SetVelocity(const Vector3& value) {
    if (Finite(value))
        linearVelocity = value;
}

void Rigidbody::SetAngularVelocity(const Vector3& value) {
    if (Finite(value))
        spin = value;
}

// Calls between steps add up per mode. Kinematic bodies ignore forces instead of storing them for
// later.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!Finite(force) || isKinematic)
        return;
    switch (mode) {
        case ForceMode::Force:
            pendingForce += force;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration += force;
            break;
        case ForceMode::Impulse:
            pendingImpulse += force;
            break;
        case ForceMode::VelocityChange:
            pendingVelocityChange += force;
            break;
    }
}

Vector3 Rigidbody::PendingVelocityChange(float dt) const {
    // Keeps the division valid when this is called before Validate has repaired the mass.
    float m = std::isfinite(mass) && mass > 0 ? mass : 1.0f;
    // With mass 2 and dt 0.02, a value of 10 adds 0.1 as a force, 0.2 as an acceleration, 5 as an
    // impulse and 10 as a velocity change.
    return pendingForce * (dt / m) + pendingAcceleration * dt + pendingImpulse / m + pendingVelocityChange;
}

Vector3 Rigidbody::position() const {
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    return transform().rotation();
}

}  // namespace Korvel::Engine
