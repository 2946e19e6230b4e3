#pragma once

// Forward declarations of the physics layer, for headers that only name its types.
namespace Korvel::Engine {

class Collider;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;
class Collider2D;
class Rigidbody;
enum class ForceMode;
enum class CollisionDetectionMode;
enum class QueryTriggerInteraction;
struct RaycastHit;
class PhysicsWorld;

}  // namespace Korvel::Engine
