/*
 * Ties one component to one agent held by a NavigationWorld. Enabling obtains an id from the
 * world, and the path, movement and status calls pass that id on, so the walking state is read
 * from the world while this side keeps the settings and the last accepted destination. Vectors
 * given by callers are tested for finite values before they reach the world. Disabling and
 * destroying both hand the id back.
 */
#include "platform/navigation/NavMeshAgent.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavigationWorld.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Navigation::NavMeshAgent, "Korvel.Platform.Navigation.NavMeshAgent")

namespace Korvel::Platform::Navigation {

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
std::string Describe(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
}  // namespace

// isStopped and the wanted destination are run-time state and are not visited.
void NavMeshAgent::Fields(Engine::FieldVisitor& v) {
    v("agentTypeId", agentTypeId);
    v("speed", speed);
    v("angularSpeed", angularSpeed);
    v("acceleration", acceleration);
    v("stoppingDistance", stoppingDistance);
    v("autoBraking", autoBraking);
    v("radius", radius);
    v("height", height);
    v("updateRotation", updateRotation);
}

void NavMeshAgent::OnEnable() {
    // Without a runtime there is no world to join; world then stays as it was and no id is
    // requested.
    if (GetRuntime() == nullptr)
        return;
    world = &NavigationWorld::Of(*GetRuntime());
    id = world->AddAgent(this);
}

void NavMeshAgent::OnDisable() {
    Unregister();
}

void NavMeshAgent::OnDestroy() {
    Unregister();
}

// Reached from both OnDisable and OnDestroy. Clearing the id means that a second run does not
// present the id already given back.
void NavMeshAgent::Unregister() {
    if (world != nullptr)
        world->RemoveAgent(id);
    id = {};
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!Finite(target)) {
        Engine::Log::Warning("NavMeshAgent '" + name() + "': destination " + Describe(target) + " ignored");
        return false;
    }
    if (world == nullptr || !world->IsAgentAlive(id))
        return false;
    // Stored before the call because AgentSetDestination receives only the id. The refusals above
    // return earlier, so they leave the previous destination in place.
    wantedDestination = target;
    return world->AgentSetDestination(id);
}

bool NavMeshAgent::pathPending() const {
    return world != nullptr && world->StatusOf(id).pending;
}

bool NavMeshAgent::hasPath() const {
    return world != nullptr && world->StatusOf(id).hasPath;
}

// Also 0 when there is no world, so 0 by itself does not prove arrival.
float NavMeshAgent::remainingDistance() const {
    return world != nullptr ? world->StatusOf(id).remaining : 0.0f;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return world != nullptr ? world->StatusOf(id).status : NavMeshPathStatus::PathInvalid;
}

void NavMeshAgent::ResetPath() {
    if (world != nullptr)
        world->AgentStopPath(id);
}

Vector3 NavMeshAgent::velocity() const {
    return world != nullptr ? world->AgentVelocity(id) : Vector3::zero;
}

bool NavMeshAgent::isOnNavMesh() const {
    return world != nullptr && world->StatusOf(id).onMesh;
}

void NavMeshAgent::Move(const Vector3& offset) {
    if (!Finite(offset)) {
        Engine::Log::Warning("NavMeshAgent '" + name() + "': move by " + Describe(offset) + " ignored");
        return;
    }
    if (world != nullptr)
        world->AgentMove(id, offset);
}

bool NavMeshAgent::CalculatePath(const Vector3& target, NavMeshPath& path) const {
    // Cleared before any check, so a refused request cannot leave the corners of an earlier path
    // in the caller's object.
    path.ClearCorners();
    if (!Finite(target)) {
        Engine::Log::Warning("NavMeshAgent '" + name() + "': path to " + Describe(target) + " refused");
        return false;
    }
    return world != nullptr && world->AgentCalculatePath(id, target, path);
}

bool NavMeshAgent::Warp(const Vector3& position) {
    if (!Finite(position)) {
        Engine::Log::Warning("NavMeshAgent '" + name() + "': warp to " + Describe(position) + " ignored");
        return false;
    }
    return world != nullptr && world->AgentWarp(id, position);
}

}  // namespace Korvel::Platform::Navigation
