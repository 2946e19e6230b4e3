/*
 * Mirrors the scene's colliders and rigid bodies into two Bullet worlds and steps them. The query
 * world takes built colliders for trigger pairs, with a separate tree of cast records beside it,
 * while the dynamics world takes rigid bodies and the solid colliders that belong to none. Changes
 * are not applied on the spot: they mark proxies, and SyncMoved later turns the marked ones into
 * shapes and poses. A step syncs, feeds Rigidbody values to Bullet, simulates, writes poses and
 * velocities back, syncs again and then looks for overlaps. Proxies own the Bullet objects, and
 * the Bullet worlds hold raw pointers to them, so an object must leave its world before its proxy
 * goes.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Engine {

using PhysicsDetail::BodyProxy;
using PhysicsDetail::ColliderProxy;
using PhysicsDetail::FromBt;
using PhysicsDetail::ToBt;

namespace {

// The query world pairs only what could report: a trigger with anything. Layers are read when a pair is tested,
// since an object may change layer while its pair stands.
struct QueryFilter final : btOverlapFilterCallback {
    // The query world holds nothing but the query objects of collider proxies, so the user pointer
    // can be cast without looking at the user index.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<ColliderProxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<ColliderProxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return a != nullptr && b != nullptr && (a->trigger || b->trigger);
    }
};

// The dynamics world: a moving body with solid colliders against anything whose layer collides with its layer.
struct DynamicsFilter final : btOverlapFilterCallback {
    explicit DynamicsFilter(PhysicsWorld::Impl& impl) : impl(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        // Neither side could be pushed by a contact, so a kinematic body passes through other
        // kinematic bodies and through colliders that have no body.
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject())
            return false;
        int la = LayerOf(a);
        int lb = LayerOf(b);
        return la >= 0 && lb >= 0 && impl.runtime != nullptr && impl.runtime->Layers().Collides(la, lb);
    }
    // The user index tells which type the user pointer has: SolidObject means a ColliderProxy, and
    // anything else is taken for a BodyProxy, so no third kind may enter the dynamics world
    // without a case here. A body without solid colliders gets -1, which makes the filter refuse
    // its pairs.
    static int LayerOf(const btCollisionObject* o) {
        if (o->getUserIndex() == PhysicsDetail::SolidObject) {
            auto* p = static_cast<ColliderProxy*>(o->getUserPointer());
            return p->collider->gameObject()->layer();
        }
        auto* body = static_cast<BodyProxy*>(o->getUserPointer());
        return body->hasSolid ? body->body->gameObject()->layer() : -1;
    }
    PhysicsWorld::Impl& impl;
};

// Gives the unscaled world pose of a point in the transform's local space. Scale stays out of the
// rotation because BuildShape already puts it into the shape.
btTransform PoseOf(const Transform& t, const Vector3& offset) {
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(offset)));
}

// The absolute value is needed because q and -q are the same rotation. The dot product is the
// cosine of half the angle between the two, so a limit of 0.99999 lets a turn of up to about half
// a degree count as the same pose, while the origins may differ by 0.00001 at most.
bool SamePose(const btTransform& a, const btTransform& b) {
    constexpr btScalar tolerance = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > tolerance * tolerance)
        return false;
    btQuaternion qa = a.getRotation();
    btQuaternion qb = b.getRotation();
    return std::abs(qa.dot(qb)) > 1 - tolerance;
}

}  // namespace

// --- the world and its registrations ----------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    queryWorld = std::make_unique<btCollisionWorld>(&queryDispatcher, &queryBroadphase, &queryConfig);
    queryFilter = std::make_unique<QueryFilter>();
    // The pair cache keeps a raw pointer to the filter, so the filter is a member that lives as
    // long as Impl does. It is set before any object is added, so no pair forms without it.
    queryWorld->getPairCache()->setOverlapFilterCallback(queryFilter.get());
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dynamicsDispatcher, &dynamicsBroadphase, &solver,
                                                         &dynamicsConfig);
    // World gravity stays zero because StepBodies gives each body its own, depending on
    // useGravity.
    dynamics->setGravity(btVector3(0, 0, 0));
    dynamicsFilter = std::make_unique<DynamicsFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(dynamicsFilter.get());
}

// The proxies own the rigid bodies, query objects and solids, so these leave the Bullet worlds
// before the members are destroyed.
PhysicsWorld::Impl::~Impl() {
    for (auto& body : bodies)
        if (body->rigid)
            dynamics->removeRigidBody(body->rigid.get());
    for (auto& p : colliders) {
        if (p->inQuery)
            queryWorld->removeCollisionObject(&p->query);
        if (p->solid)
            dynamics->removeCollisionObject(p->solid.get());
    }
}

// Attaches once: runtime is null only until the first call, so later calls do not register a
// second step callback.
PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    auto& world = runtime.Extension<PhysicsWorld>();
    if (world.runtime == nullptr)
        world.Attach(runtime);
    return world;
}

PhysicsWorld* PhysicsWorld::Current() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? &Of(*runtime) : nullptr;
}

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}

// Components can outlive the world, so their pointers to it are cleared; Rigidbody tests world
// before it calls Remove. The phase callback captures this and has to go too.
PhysicsWorld::~PhysicsWorld() {
    for (auto& p : impl->colliders) {
        p->collider->world = nullptr;
        p->collider->proxy = nullptr;
    }
    for (auto& b : impl->bodies) {
        b->body->world = nullptr;
        b->body->proxy = nullptr;
    }
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

void PhysicsWorld::Attach(Runtime& rt) {
    runtime = &rt;
    impl->runtime = &rt;
    // The fixed step length is read at each call, so a change to it counts from the next step on.
    phaseToken = rt.AddPhaseCallback(FramePhase::FixedStep, [this] {
        Step(static_cast<float>(runtime->Clock().fixedDeltaTime));
    });
}

size_t PhysicsWorld::ColliderCount() const {
    return impl->colliders.size();
}
size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.size();
}
size_t PhysicsWorld::OverlapCount() const {
    return impl->pairs.size();
}

// Only registers the collider; its objects enter the Bullet worlds when SyncMoved next takes its
// pose. The proxy lives on the heap, so the raw pointers kept in the collider and in movedList
// stay valid when the colliders vector grows. Adding a registered collider again does nothing.
void PhysicsWorld::Add(Collider& collider) {
    if (collider.proxy != nullptr)
        return;
    auto proxy = std::make_unique<ColliderProxy>();
    proxy->collider = &collider;
    proxy->owner = collider.gameObject();
    proxy->id = collider.Id();
    proxy->order = collider.CreationOrder();
    proxy->trigger = collider.isTrigger();
    proxy->query.setUserPointer(proxy.get());
    proxy->query.setUserIndex(PhysicsDetail::QueryObject);
    collider.proxy = proxy.get();
    impl->movedList.push_back(proxy.get());
    impl->colliders.push_back(std::move(proxy));
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderProxy* p = collider.proxy;
    if (p == nullptr)
        return;
    // Cleared first, so a nested Remove of the same collider returns at once.
    collider.proxy = nullptr;
    impl->DetachFromBody(*p);
    impl->RemoveSolid(*p);
    if (p->inQuery)
        impl->queryWorld->removeCollisionObject(&p->query);
    impl->DropRecord(*p);
    // SyncMoved follows these pointers without a check, so a proxy about to be freed must not stay
    // in the list.
    std::erase(impl->movedList, p);
    // Exits last: their handlers may add and remove colliders.
    std::unique_ptr<ColliderProxy> owned;
    auto it = std::find_if(impl->colliders.begin(), impl->colliders.end(),
                           [p](const std::unique_ptr<ColliderProxy>& q) { return q.get() == p; });
    if (it != impl->colliders.end()) {
        // The proxy is out of the vector before any handler runs, yet stays alive in this local
        // until EndPairsOf has returned.
        owned = std::move(*it);
        impl->colliders.erase(it);
    }
    impl->EndPairsOf(collider, !collider.IsDestroyed());
}

void PhysicsWorld::Rebuild(Collider& collider) {
    ColliderProxy* p = collider.proxy;
    if (p == nullptr)
        return;
    // Overlaps found under the old trigger flag are ended before the flag changes. The new shape
    // is not built here but at the next SyncMoved.
    if (p->trigger != collider.isTrigger())
        impl->EndPairsOf(collider, true);
    p = collider.proxy;  // an exit handler may have taken it out
    if (p == nullptr)
        return;
    p->trigger = collider.isTrigger();
    p->needsShape = true;
    Moved(collider);
}

// The moved flag keeps a proxy from being queued twice, however often its transform changes
// between syncs. SyncMoved clears it.
void PhysicsWorld::Moved(Collider& collider) {
    ColliderProxy* p = collider.proxy;
    if (p == nullptr || p->moved)
        return;
    p->moved = true;
    impl->movedList.push_back(p);
}

void PhysicsWorld::Add(Rigidbody& body) {
    if (body.proxy != nullptr)
        return;
    auto proxy = std::make_unique<BodyProxy>();
    proxy->body = &body;
    proxy->id = body.Id();
    proxy->order = body.creationOrder;
    body.proxy = proxy.get();
    // Bodies are kept in creation order, whatever order they are enabled in, so they are stepped
    // and written back in a stable sequence. With orders 3 and 7 present, a body of order 5 goes
    // between them.
    auto at = std::upper_bound(impl->bodies.begin(), impl->bodies.end(), proxy->order,
                               [](uint64_t order, const std::unique_ptr<BodyProxy>& b) { return order < b->order; });
    impl->bodies.insert(at, std::move(proxy));
    // Colliders below this object may now belong to this body. Queueing them makes TakePose ask
    // again which body each one is attached to.
    for (Collider* c : body.gameObject()->GetComponentsInChildren<Collider>(true))
        Moved(*c);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    BodyProxy* b = body.proxy;
    if (b == nullptr)
        return;
    // With the proxy cleared, AttachToBody no longer finds this body, so the queued children
    // become solids of their own at the next sync, unless they find another registered body.
    body.proxy = nullptr;
    // A copy, because DetachFromBody erases from the list being walked.
    auto children = b->children;
    for (ColliderProxy* child : children) {
        impl->DetachFromBody(*child);
        Moved(*child->collider);
    }
    if (b->rigid)
        impl->dynamics->removeRigidBody(b->rigid.get());
    std::erase_if(impl->bodies, [b](const std::unique_ptr<BodyProxy>& q) { return q.get() == b; });
}

// StepBodies writes transforms too, and those writes come back here through the observer. Without
// the writingBack test, each simulated body would count as placed by code at the next step and
// would never be swept.
void PhysicsWorld::Placed(Rigidbody& body) {
    if (body.proxy != nullptr && !impl->writingBack)
        body.proxy->placed = true;
}

void PhysicsWorld::SyncTransforms() {
    impl->SyncMoved();
}

void PhysicsWorld::Step(float dt) {
    // Written as !(dt > 0) so that NaN is refused along with zero and negative values; the second
    // test refuses infinity.
    if (!(dt > 0) || !std::isfinite(dt))
        return;
    impl->SyncMoved();
    impl->StepBodies(dt, gravity);
    // Takes in the colliders queued while the bodies were written back, so FindOverlaps works on
    // the poses after the step.
    impl->SyncMoved();
    impl->FindOverlaps(dt);
}

// --- keeping Bullet where the scene is ----------------------------------------------------------------------------

bool PhysicsWorld::Impl::IsAlive(ObjectId id) const {
    return runtime != nullptr && runtime->Objects().IsAlive(id);
}

// Returns null for solids and rigid bodies. The index has to be checked first because a rigid
// body's user pointer is a BodyProxy.
ColliderProxy* PhysicsWorld::Impl::ProxyOf(const btCollisionObject* object) const {
    return object->getUserIndex() == PhysicsDetail::QueryObject ? static_cast<ColliderProxy*>(object->getUserPointer())
                                                                 : nullptr;
}

bool PhysicsWorld::Impl::LayersCollide(const Collider& a, const Collider& b) const {
    return runtime != nullptr &&
           runtime->Layers().Collides(a.gameObject()->layer(), b.gameObject()->layer());
}

void PhysicsWorld::Impl::SyncMoved() {
    // Taking a pose runs no game code, so the list only shrinks here.
    for (size_t i = 0; i < movedList.size(); ++i) {
        ColliderProxy* p = movedList[i];
        p->moved = false;
        TakePose(*p);
    }
    treeChanges += movedList.size();
    movedList.clear();
    // A tree grown by many inserts (a stage loading) is slow to walk until rebuilt; steps refine it bit by bit.
    if (treeChanges > 256 && treeChanges * 4 > colliders.size()) {
        queryBroadphase.optimize();
        castTree.optimizeTopDown();
        treeChanges = 0;
    }
}

// Assigning p.built frees the old shape, so the query object, the cast record and the solid that
// use it are taken out first, and the body's compound is marked for rebuilding. A collider whose
// shape cannot be built stays out of both Bullet worlds and the cast tree.
void PhysicsWorld::Impl::BuildShape(ColliderProxy& p) {
    if (p.inQuery) {
        queryWorld->removeCollisionObject(&p.query);
        p.inQuery = false;
    }
    DropRecord(p);
    RemoveSolid(p);
    if (p.body != nullptr)
        p.body->needsCompound = true;
    Transform& t = p.collider->transform();
    p.builtScale = t.lossyScale();
    p.built = PhysicsDetail::ShapeBuilder::Build(*p.collider, p.builtScale);
    p.needsShape = false;
    p.trigger = p.collider->isTrigger();
    if (p.built)
        p.query.setCollisionShape(p.built.shape.get());
}

void PhysicsWorld::Impl::TakePose(ColliderProxy& p) {
    Transform& t = p.collider->transform();
    // Scale is part of the shape, so any change of it, however small, needs a new shape; a move or
    // turn only needs a new pose.
    if (p.needsShape || !ExactlyEqual(t.lossyScale(), p.builtScale))
        BuildShape(p);
    p.pose = PoseOf(t, p.collider->center());
    if (p.built) {
        // The pose is set before the object is added, since Bullet computes the bounding box from
        // it on adding.
        p.query.setWorldTransform(p.pose);
        if (p.inQuery) {
            queryWorld->updateSingleAabb(&p.query);
        } else {
            queryWorld->addCollisionObject(&p.query, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            p.inQuery = true;
        }
        PlaceRecord(p);
    }
    AttachToBody(p);
    if (p.body != nullptr) {
        // Moving with the body leaves the relative pose as it was, so the costly rebuild happens
        // only when the child shifts against its body. A body at x = 5 with a child at x = 6 gives
        // 1, and still gives 1 at 9 and 10. Children outside the compound are skipped because
        // their childPose is not kept up to date.
        if (p.inCompound && !p.trigger) {
            const Transform& bt = p.body->body->transform();
            btTransform relative = btTransform(ToBt(bt.rotation()), ToBt(bt.position())).inverse() * p.pose;
            if (!SamePose(relative, p.childPose))
                p.body->needsCompound = true;
        }
    } else {
        PlaceSolid(p);
    }
}

// A record is a slot index, with -1 for none. Freed slots are reused and the others never shift,
// so the index stored in a tree leaf stays right even when the vector reallocates.
void PhysicsWorld::Impl::PlaceRecord(ColliderProxy& p) {
    if (p.record < 0) {
        if (freeRecords.empty()) {
            p.record = static_cast<int>(records.size());
            records.emplace_back();
        } else {
            p.record = freeRecords.back();
            freeRecords.pop_back();
        }
    }
    PhysicsDetail::CastRecord& r = records[p.record];
    r.pose = p.pose;
    r.kind = p.built.kind;
    r.axis = p.built.axis;
    r.trigger = p.trigger;
    r.owner = p.owner;
    r.proxy = &p;
    // What size holds depends on kind: a box has its half extents, a capsule its radius in x and
    // half segment in y, and other kinds just a radius in x. Readers must look at kind first.
    switch (p.built.kind) {
        case ColliderShape::Box:
            r.size = p.built.halfExtents;
            break;
        case ColliderShape::Capsule:
            r.size = btVector3(p.built.radius, p.built.halfSegment, 0);
            break;
        default:
            r.size = btVector3(p.built.radius, 0, 0);
            break;
    }
    btVector3 lo;
    btVector3 hi;
    p.built.shape->getAabb(p.pose, lo, hi);
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    // A null leaf means the slot is new or was reset by DropRecord, so it needs a leaf of its own;
    // otherwise the existing leaf is refitted.
    if (r.leaf == nullptr) {
        r.leaf = castTree.insert(volume, nullptr);
        r.leaf->dataAsInt = p.record;
    } else {
        castTree.update(r.leaf, volume);
    }
}

void PhysicsWorld::Impl::DropRecord(ColliderProxy& p) {
    if (p.record < 0)
        return;
    PhysicsDetail::CastRecord& r = records[p.record];
    // The leaf leaves the tree before the record is reset, because the reset wipes the only
    // pointer to it kept here.
    if (r.leaf != nullptr)
        castTree.remove(r.leaf);
    r = PhysicsDetail::CastRecord{};
    freeRecords.push_back(p.record);
    p.record = -1;
}

void PhysicsWorld::Impl::AttachToBody(ColliderProxy& p) {
    Rigidbody* rb = p.collider->attachedRigidbody();
    // A Rigidbody that is not registered, such as a disabled one, has no proxy, and its colliders
    // then count as having no body.
    BodyProxy* wanted = rb != nullptr ? rb->proxy : nullptr;
    if (wanted == p.body)
        return;
    DetachFromBody(p);
    if (wanted == nullptr)
        return;
    // A collider is either a solid of its own or part of a body's compound. Keeping both would
    // make the body collide with its own collider.
    RemoveSolid(p);
    p.body = wanted;
    // Children stay sorted by creation order, so the compound is put together the same way
    // whatever order they were attached in.
    auto at = std::upper_bound(wanted->children.begin(), wanted->children.end(), p.order,
                               [](uint64_t order, const ColliderProxy* c) { return order < c->order; });
    wanted->children.insert(at, &p);
    wanted->needsCompound = true;
}

// Only marks the compound; the shape drops out when StepBodies rebuilds it. The collider has no
// solid either until TakePose runs again, so a caller that keeps the collider has to queue it.
void PhysicsWorld::Impl::DetachFromBody(ColliderProxy& p) {
    if (p.body == nullptr)
        return;
    std::erase(p.body->children, &p);
    p.body->needsCompound = true;
    p.body = nullptr;
    p.inCompound = false;
}

void PhysicsWorld::Impl::PlaceSolid(ColliderProxy& p) {
    // Triggers have no place in the dynamics world, so a solid left from before the collider
    // became one is removed.
    if (p.trigger || !p.built) {
        RemoveSolid(p);
        return;
    }
    if (!p.solid) {
        p.solid = std::make_unique<btCollisionObject>();
        p.solid->setCollisionShape(p.built.shape.get());
        p.solid->setUserPointer(&p);
        p.solid->setUserIndex(PhysicsDetail::SolidObject);
        p.solid->setFriction(0.6f);
        p.solid->setWorldTransform(p.pose);
        // A plain btCollisionObject is static by default, which is what DynamicsFilter tests. The
        // filter groups passed here do not decide pairs, since Bullet asks the filter callback
        // instead when one is set.
        dynamics->addCollisionObject(p.solid.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        return;
    }
    p.solid->setWorldTransform(p.pose);
    dynamics->updateSingleAabb(p.solid.get());
}

void PhysicsWorld::Impl::RemoveSolid(ColliderProxy& p) {
    if (!p.solid)
        return;
    dynamics->removeCollisionObject(p.solid.get());
    p.solid.reset();
}

// --- bodies -------------------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::RebuildCompound(BodyProxy& b) {
    // The rigid body is made anew rather than patched, which drops its contacts and velocities.
    // StepBodies sets the velocities from the Rigidbody right after, so the motion carries on.
    Rigidbody& body = *b.body;
    if (b.rigid) {
        dynamics->removeRigidBody(b.rigid.get());
        b.rigid.reset();
    }
    const Transform& t = body.transform();
    btTransform bodyPose(ToBt(t.rotation()), ToBt(t.position()));
    btTransform inverse = bodyPose.inverse();
    // False leaves out the compound's own bounding tree; the compound is thrown away and built
    // again whenever its children change.
    b.compound = std::make_unique<btCompoundShape>(false);
    bool hasSolid = false;
    for (ColliderProxy* child : b.children) {
        child->inCompound = false;
        if (child->trigger || !child->built)
            continue;
        // Bullet does not support concave meshes on moving bodies, so the child is left out while
        // the rest of the compound still works. The flag limits the warning to one per body proxy.
        if (child->built.concave && !body.isKinematic) {
            if (!b.loggedConcave)
                Log::Warning("Rigidbody on '" + body.name() + "': the concave mesh collider on '" +
                             child->collider->name() + "' does not move with a non-kinematic body");
            b.loggedConcave = true;
            continue;
        }
        // The child's pose in body space, kept so that TakePose can tell when the child has
        // shifted.
        child->childPose = inverse * child->pose;
        b.compound->addChildShape(child->childPose, child->built.shape.get());
        child->inCompound = true;
        hasSolid = true;
    }
    // Bullet treats zero mass as immovable by forces, which a kinematic body needs. Inertia is
    // computed from the compound only when it has children and the body has mass.
    float mass = body.isKinematic ? 0.0f : body.mass;
    btVector3 inertia(0, 0, 0);
    if (hasSolid && mass > 0)
        b.compound->calculateLocalInertia(mass, inertia);
    btCollisionShape* shape = hasSolid ? static_cast<btCollisionShape*>(b.compound.get()) : &emptyShape;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    // Bullet multiplies the friction of both sides, so 0.6 here and 0.6 on a solid give 0.36 at
    // the contact.
    info.m_friction = 0.6f;
    info.m_restitution = 0.0f;
    // Damping stays zero because StepBodies applies drag itself; setting it here as well would
    // slow the body twice.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setWorldTransform(bodyPose);
    b.rigid->setInterpolationWorldTransform(bodyPose);
    b.rigid->setUserPointer(&b);
    b.rigid->setUserIndex(PhysicsDetail::BodyObject);
    // Setting a velocity does not wake a sleeping Bullet body, and StepBodies never activates one,
    // so bodies must not fall asleep.
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    if (body.isKinematic)
        b.rigid->setCollisionFlags(b.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A body without solid colliders moves but meets nothing: the filter refuses its pairs.
    dynamics->addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.hasSolid = hasSolid;
    b.needsCompound = false;
    // StepBodies compares these with the Rigidbody's fields and rebuilds when game code has
    // changed either.
    b.appliedMass = body.mass;
    b.appliedKinematic = body.isKinematic;
}

namespace {
// The first solid a moving body's core meets between two poses, by the dynamics world's own pair filter.
struct FirstSolid final : btCollisionWorld::ClosestConvexResultCallback {
    FirstSolid(btCollisionObject* self, btOverlappingPairCache* pairs, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(self), pairs(pairs) {}
    // Asks the pair cache, and so DynamicsFilter, with the same proxies as an ordinary contact; a
    // sweep therefore cannot stop a body at something its layer ignores.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return other != self && other->hasContactResponse() &&
               pairs->needsBroadphaseCollision(self->getBroadphaseHandle(), proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                    result.m_hitNormalLocal;
        // Returning before the base class records anything leaves the closest hit as it was, so a
        // body that starts in touch with a surface can still leave it.
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0)
            return 1;  // moving away from it
        return ClosestConvexResultCallback::addSingleResult(result, true);
    }
    btCollisionObject* self;
    btOverlappingPairCache* pairs;
};
}  // namespace

// Bullet clamps the motion of convex bodies only, and bodies here are compounds: a fast body's core (a sphere half
// its bounding radius) is swept over the step, and the body is stopped where the core first meets a solid; the
// solver takes the contact at the next step.
void PhysicsWorld::Impl::StopAtFirstSolid(BodyProxy& b) {
    btVector3 centre;
    btScalar radius = 0;
    b.compound->getBoundingSphere(centre, radius);
    btScalar core = radius * 0.5f;
    const btTransform& end = b.rigid->getWorldTransform();
    btVector3 from = b.stepStart * centre;
    btVector3 to = end * centre;
    // A move shorter than the core's radius is left to the solver. With a bounding radius of 0.5
    // the core is 0.25, so at a step of 0.02 s only speeds of 12.5 and above are swept.
    if (core <= 0 || (to - from).length2() < core * core)
        return;
    btSphereShape probe(core);
    FirstSolid first(b.rigid.get(), dynamics->getPairCache(), from, to);
    dynamics->convexSweepTest(&probe, btTransform(btQuaternion::getIdentity(), from),
                              btTransform(btQuaternion::getIdentity(), to), first);
    if (!first.hasHit() || first.m_closestHitFraction >= 1)
        return;
    btTransform stopped = end;
    // The hit fraction is applied to the body's origin alone, and the rotation reached at the end
    // of the step is kept. A hit at 0.4 on a move from x = 0 to x = 10 stops the body at x = 4.
    stopped.setOrigin(b.stepStart.getOrigin().lerp(end.getOrigin(), first.m_closestHitFraction));
    b.rigid->setWorldTransform(stopped);
    btVector3 normal = first.m_hitNormalWorld.normalized();
    btVector3 v = b.rigid->getLinearVelocity();
    // Only the part of the velocity that points into the surface is removed, so the body can slide
    // on. Velocity (8, -3, 0) against normal (0, 1, 0) becomes (8, 0, 0).
    btScalar into = v.dot(normal);
    if (into < 0)
        b.rigid->setLinearVelocity(v - normal * into);
}

void PhysicsWorld::Impl::StepBodies(float dt, const Vector3& gravity) {
    if (bodies.empty())
        return;
    for (auto& owned : bodies) {
        BodyProxy& b = *owned;
        Rigidbody& body = *b.body;
        // Comes first because the rebuild and the drag below rely on a finite mass above zero and
        // on drag that is not negative.
        body.Validate();
        if (b.needsCompound || !b.rigid || b.appliedMass != body.mass || b.appliedKinematic != body.isKinematic)
            RebuildCompound(b);
        const Transform& t = body.transform();
        btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
        bool continuous = body.collisionDetectionMode != CollisionDetectionMode::Discrete;
        // The transform leads for kinematic bodies and for those code has placed; other bodies go
        // on from Bullet's own pose. A placed body is not swept, since a jump made by code is not
        // motion that a wall should stop.
        if (b.placed || body.isKinematic) {
            b.rigid->setWorldTransform(pose);
            // Bullet derives a kinematic body's velocity from the gap between these two poses.
            // Setting both alike makes it zero.
            b.rigid->setInterpolationWorldTransform(pose);
            b.swept = false;
        } else {
            b.swept = continuous;
        }
        b.placed = false;
        for (ColliderProxy* child : b.children)
            child->stepStart = child->pose;

        int c = body.constraints;
        btVector3 linear((c & RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                         (c & RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                         (c & RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
        btVector3 angular((c & RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                          (c & RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                          (c & RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
        // The factors only mask forces and impulses inside Bullet. The velocities below are
        // multiplied by them too, or one set by code along a frozen axis would still move the
        // body.
        b.rigid->setLinearFactor(linear);
        b.rigid->setAngularFactor(angular);
        if (body.isKinematic) {
            b.rigid->setLinearVelocity(btVector3(0, 0, 0));
            b.rigid->setAngularVelocity(btVector3(0, 0, 0));
            b.rigid->setGravity(btVector3(0, 0, 0));
        } else {
            // Pending forces become a velocity change first and drag then scales the sum: 10 with
            // drag 0.5 and dt 0.02 becomes 9.9. The lower bound of zero keeps a large drag from
            // reversing the motion, as drag 100 would give a factor of -1. Gravity is added later
            // by Bullet and so escapes this step's drag.
            Vector3 v = body.linearVelocity + body.PendingVelocityChange(dt);
            v = v * std::max(0.0f, 1.0f - body.drag * dt);
            Vector3 w = body.spin * std::max(0.0f, 1.0f - body.angularDrag * dt);
            b.rigid->setLinearVelocity(ToBt(v) * linear);
            b.rigid->setAngularVelocity(ToBt(w) * angular);
            b.rigid->setGravity(body.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        }
        // Forces last for one step. Clearing them for kinematic bodies as well keeps a force
        // queued before the switch from acting when the body is released.
        body.pendingForce = body.pendingAcceleration = body.pendingImpulse = body.pendingVelocityChange =
            Vector3(0, 0, 0);
        b.stepStart = b.rigid->getWorldTransform();
    }
    // Zero substeps makes Bullet take a single step of exactly dt, with no time carried over to
    // the next call.
    dynamics->stepSimulation(dt, 0, dt);
    for (auto& owned : bodies)
        if (owned->swept && owned->hasSolid)
            StopAtFirstSolid(*owned);
    // Tells Placed that the transform changes up to the end of the loop come from the simulation.
    writingBack = true;
    for (auto& owned : bodies) {
        BodyProxy& b = *owned;
        Rigidbody& body = *b.body;
        // A kinematic body's transform is the source of its pose, so nothing is written back and
        // its velocity fields keep what code gave them.
        if (body.isKinematic)
            continue;
        const btTransform& moved = b.rigid->getWorldTransform();
        body.transform().SetPositionAndRotation(FromBt(moved.getOrigin()), FromBt(moved.getRotation()));
        body.linearVelocity = FromBt(b.rigid->getLinearVelocity());
        body.spin = FromBt(b.rigid->getAngularVelocity());
    }
    writingBack = false;
}

}  // namespace Korvel::Engine
