#pragma once

// Bullet behind the physics world: included by the world's own sources only.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace Korvel::Engine::PhysicsDetail {

struct BodyProxy;

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

// Collision objects say what they stand for through their user index.
enum ObjectKind : int { QueryObject = 1, SolidObject = 2, BodyObject = 3 };

// A collider's shape in world units, with what the exact start-inside tests need.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::vector<btScalar> vertexData;
    std::vector<int> indexData;
    ColliderShape kind = ColliderShape::Box;
    bool concave = false;
    btVector3 halfExtents{0, 0, 0};  // box
    btScalar radius = 0;             // sphere, capsule
    btScalar halfSegment = 0;        // capsule: half the distance between the cap centres
    int axis = 1;                    // capsule
    explicit operator bool() const { return shape != nullptr; }
};

struct ShapeBuilder {
    // nullptr shape when the collider has nothing to build (a mesh collider without a mesh).
    static BuiltShape Build(Collider& collider, const Vector3& lossyScale);
    // Signed distance from a world point to the shape placed at `pose`; only for box, sphere and capsule.
    static btScalar Distance(const BuiltShape& shape, const btTransform& pose, const btVector3& point);
};

// What a ray needs of a collider, packed together: a cast walks the cast tree and reads only these.
struct CastRecord {
    btTransform pose = btTransform::getIdentity();
    btVector3 size{0, 0, 0};  // box: half extents; capsule: radius, half segment; sphere: radius
    ColliderShape kind = ColliderShape::Box;
    int axis = 1;
    bool trigger = false;
    GameObject* owner = nullptr;
    struct ColliderProxy* proxy = nullptr;
    btDbvtNode* leaf = nullptr;
};

struct ColliderProxy {
    int record = -1;  // in the cast tree while >= 0
    Collider* collider = nullptr;
    GameObject* owner = nullptr;  // the collider's object, read by every cast for its layer
    ObjectId id;
    uint64_t order = 0;
    bool trigger = false;
    BuiltShape built;
    Vector3 builtScale{1, 1, 1};
    bool needsShape = true;  // rebuild before the next use
    bool moved = true;       // pose to take before the next use
    btTransform pose = btTransform::getIdentity();
    btTransform stepStart = btTransform::getIdentity();  // pose before this step's motion, for sweeps
    btCollisionObject query;
    bool inQuery = false;
    std::unique_ptr<btCollisionObject> solid;  // in the dynamics world, when solid and on no body
    BodyProxy* body = nullptr;
    btTransform childPose = btTransform::getIdentity();  // relative to the body
    bool inCompound = false;
};

struct BodyProxy {
    Rigidbody* body = nullptr;
    ObjectId id;
    uint64_t order = 0;
    std::vector<ColliderProxy*> children;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    bool needsCompound = true;
    bool hasSolid = false;
    bool placed = false;  // pose set by code, taken at the next step
    bool swept = false;  // this step's motion may be swept
    btTransform stepStart = btTransform::getIdentity();
    float appliedMass = -1.0f;
    bool appliedKinematic = false;
    bool loggedConcave = false;
};

// A trigger pair, keyed by the creation order of its colliders (lo first).
struct Pair {
    uint64_t lo = 0;
    uint64_t hi = 0;
    Collider* a = nullptr;
    ObjectId aId;
    Collider* b = nullptr;
    ObjectId bId;
    bool entered = false;
    float when = 1.0f;  // where along this step the pair began (sweeps), 1 at the end
    bool operator<(const Pair& other) const { return lo != other.lo ? lo < other.lo : hi < other.hi; }
};

}  // namespace Korvel::Engine::PhysicsDetail

namespace Korvel::Engine {

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    Runtime* runtime = nullptr;

    // Where colliders are now, for casts and trigger overlaps; bodies of moving compounds live in `dynamics`.
    btDefaultCollisionConfiguration queryConfig;
    btCollisionDispatcher queryDispatcher{&queryConfig};
    btDbvtBroadphase queryBroadphase;
    std::unique_ptr<btCollisionWorld> queryWorld;
    std::unique_ptr<btOverlapFilterCallback> queryFilter;

    btDefaultCollisionConfiguration dynamicsConfig;
    btCollisionDispatcher dynamicsDispatcher{&dynamicsConfig};
    btDbvtBroadphase dynamicsBroadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> dynamicsFilter;

    btEmptyShape emptyShape;  // the shape of bodies without solid colliders
    std::vector<std::unique_ptr<PhysicsDetail::ColliderProxy>> colliders;
    std::vector<std::unique_ptr<PhysicsDetail::BodyProxy>> bodies;  // creation order
    std::vector<PhysicsDetail::ColliderProxy*> movedList;
    std::vector<PhysicsDetail::Pair> pairs;  // sorted
    bool writingBack = false;
    size_t treeChanges = 0;  // moves since the query tree was last rebuilt

    // Rays walk a tree of their own, whose leaves index compact records.
    btDbvt castTree;
    std::vector<PhysicsDetail::CastRecord> records;
    std::vector<int> freeRecords;
    std::vector<const btDbvtNode*> castStack;
    void PlaceRecord(PhysicsDetail::ColliderProxy& proxy);
    void DropRecord(PhysicsDetail::ColliderProxy& proxy);

    // Scratch reused by every cast and step.
    struct Candidate {
        PhysicsDetail::ColliderProxy* proxy;
        btScalar fraction;
        btVector3 normal;
        btVector3 point;
    };
    std::vector<Candidate> candidates;
    std::vector<PhysicsDetail::Pair> scratchPairs;

    bool IsAlive(ObjectId id) const;
    void SyncMoved();
    void TakePose(PhysicsDetail::ColliderProxy& proxy);
    void BuildShape(PhysicsDetail::ColliderProxy& proxy);
    void AttachToBody(PhysicsDetail::ColliderProxy& proxy);
    void DetachFromBody(PhysicsDetail::ColliderProxy& proxy);
    void PlaceSolid(PhysicsDetail::ColliderProxy& proxy);
    void RemoveSolid(PhysicsDetail::ColliderProxy& proxy);
    void RebuildCompound(PhysicsDetail::BodyProxy& body);
    void StepBodies(float dt, const Vector3& gravity);
    void StopAtFirstSolid(PhysicsDetail::BodyProxy& body);
    void FindOverlaps(float dt);
    void EndPairsOf(Collider& collider, bool report);
    void Deliver(Collider* self, Collider* other, bool enter);
    bool PairAlive(const PhysicsDetail::Pair& pair) const;
    PhysicsDetail::ColliderProxy* ProxyOf(const btCollisionObject* object) const;
    bool LayersCollide(const Collider& a, const Collider& b) const;
};

}  // namespace Korvel::Engine
