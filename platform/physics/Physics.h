#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Whether a cast reports trigger colliders. UseGlobal follows the world's queriesHitTriggers (true by default).
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// One hit of a cast. The collider is live when the cast returns; it stays valid to the end of the frame.
struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0.0f;

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
    const std::string& tag() const;
};

// Casts into the current runtime's physics world. A cast fills `results` with the nearest hits, nearest first (ties:
// the collider created first), one per collider, as many as the buffer holds, and returns how many. It sees
// colliders where they are now. A collider the cast starts inside (for a sphere: overlaps at the start) is not
// reported. No mask: the layer table's default cast mask. A zero or non-finite direction or origin, a negative or
// NaN distance or radius give no hits; an infinite distance is capped at MaxCastDistance.
namespace Physics {
inline constexpr size_t HitBufferSize = 50;
inline constexpr float MaxCastDistance = 100000.0f;

int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                    float maxDistance = Mathf::Infinity, std::optional<uint32_t> layerMask = std::nullopt,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
// The nearest hit only.
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             std::optional<uint32_t> layerMask = std::nullopt,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction, std::span<RaycastHit> results,
                       float maxDistance = Mathf::Infinity, std::optional<uint32_t> layerMask = std::nullopt,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

// The current runtime's layer table's default cast mask.
uint32_t DefaultRaycastLayers();
Vector3 gravity();
void SetGravity(const Vector3& value);
// Pushes pose changes made since the last cast or step into the world now (casts and steps do it themselves).
void SyncTransforms();
}  // namespace Physics

}  // namespace Korvel::Engine
