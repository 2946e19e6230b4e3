#pragma once

#include <limits>

#include "platform/engine/Component.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation {

class NavigationWorld;

// A walker steered by the crowd of the mesh it stands on. While enabled it is placed at the nearest mesh point
// (within its type's reach) at the next navigation step, and again whenever a mesh appears under it. The
// navigation step writes its pose to the transform; when something else moves the transform (a stream, a
// teleport), the agent follows it at the next step, and a pose off every mesh leaves it detached until it is
// back on one. A step that places the agent (on enabling, or after such a move) leaves it at that place unless it
// has a walk to make: overlapping neighbours do not shove it, so a pose a stream writes every frame is kept.
//
// Settings are read at every navigation step. Distances in metres, speeds in metres per second, the angular
// speed in degrees per second.
class NavMeshAgent final : public Engine::Component {
public:
    int agentTypeId = 0;
    float speed = 3.5f;
    float angularSpeed = 120.0f;
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    // Slows down ahead of the stopping point so as not to overshoot it.
    bool autoBraking = true;
    float radius = 0.5f;
    float height = 2.0f;
    // Turns the transform towards the direction of travel.
    bool updateRotation = true;
    // Stops along the current path (decelerating); the path is kept.
    bool isStopped = false;

    // Editor fields: agentTypeId, speed, angularSpeed, acceleration, stoppingDistance, autoBraking, radius,
    // height, updateRotation.
    void Fields(Engine::FieldVisitor& visitor) override;

    // Asks for a walk to `target`; the path is planned at the next navigation step, until which pathPending()
    // is true. A target off the mesh is taken at the nearest mesh point within a few metres. An agent off every
    // mesh keeps the destination and plans it once placed. Non-finite targets are refused with a warning
    // (false); so is any target while the agent is disabled.
    bool SetDestination(const Vector3& target);
    Vector3 destination() const { return wantedDestination; }
    bool pathPending() const;
    bool hasPath() const;
    // Along the path from the agent to the end of its path; 0 once arrived, infinity while a path is pending
    // or when there is none to a set destination.
    float remainingDistance() const;
    NavMeshPathStatus pathStatus() const;
    void ResetPath();
    Vector3 velocity() const;
    bool isOnNavMesh() const;

    // Moves along the surface at once, sliding along edges (no path finding). Non-finite offsets are ignored
    // with a warning; off any mesh it does nothing.
    void Move(const Vector3& offset);
    // A path from the agent to `target` on its mesh now; true for a complete or partial path.
    bool CalculatePath(const Vector3& target, NavMeshPath& path) const;
    // Puts the agent at the mesh point nearest `position` at once, dropping its path; false (nothing moves)
    // when no mesh is within reach or the position is not finite.
    bool Warp(const Vector3& position);

    NavAgentId navigationId() const { return id; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavigationWorld;
    void Unregister();

    NavigationWorld* world = nullptr;
    NavAgentId id;
    Vector3 wantedDestination;
};

}  // namespace Korvel::Platform::Navigation
