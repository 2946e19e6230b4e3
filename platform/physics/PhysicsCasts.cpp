/*
 * Answers ray and sphere casts against the world's colliders. Both kinds first bring moved
 * colliders up to date, then gather candidates in a list shared through the world's Impl, and end
 * in one routine that drops, sorts and writes them out. Rays walk a separate tree of compact
 * records and test boxes, spheres and capsules by formula, leaving meshes to Bullet; spheres are
 * swept through Bullet's query world. Since the candidate list and the tree stack are shared
 * scratch, one cast must finish before the next begins on the same world.
 */
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Engine {

using PhysicsDetail::ColliderProxy;
using PhysicsDetail::ToBt;
using PhysicsDetail::FromBt;

namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What every cast filters on before Bullet tests a shape.
struct CastFilter {
    PhysicsWorld::Impl& impl;
    uint32_t mask;
    bool hitTriggers;
    // The mask has one bit per layer: mask 5 (binary 101) accepts layer 2, as 5 >> 2 is 1, and
    // rejects layer 1, as 5 >> 1 is 2 with its low bit clear. A full mask skips the read of the
    // owner's layer.
    bool Accepts(const btBroadphaseProxy* proxy) const {
        auto* p = impl.ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (p == nullptr || (p->trigger && !hitTriggers))
            return false;
        // Liveness is read for hits only (Finish): a destroyed collider leaves the world by the end of its frame.
        return mask == 0xFFFFFFFFu || ((mask >> p->owner->layer()) & 1u) != 0;
    }
};

struct RayCollector final : btCollisionWorld::RayResultCallback {
    explicit RayCollector(const CastFilter& filter) : filter(filter) {
        // A ray leaving a mesh from inside meets back faces only: those are not hits.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    // Returning the unchanged closest fraction keeps Bullet from shortening the ray after a hit,
    // so farther triangles and colliders are still reported. Choosing the nearest is left to
    // Finish.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        filter.impl.candidates.push_back({filter.impl.ProxyOf(result.m_collisionObject), result.m_hitFraction,
                                          normal, btVector3(0, 0, 0)});
        return m_closestHitFraction;
    }
    const CastFilter& filter;
};

struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
    explicit SweepCollector(const CastFilter& filter) : filter(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    // As with rays, the fraction is not tightened, so the sweep goes on past its first hit. The
    // contact point is kept here because, unlike a ray's, it cannot be worked out from the
    // fraction alone: it lies on the sphere's surface, not on the path of its centre.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                    result.m_hitNormalLocal;
        filter.impl.candidates.push_back({filter.impl.ProxyOf(result.m_hitCollisionObject), result.m_hitFraction,
                                          normal, result.m_hitPointLocal});
        return m_closestHitFraction;
    }
    const CastFilter& filter;
};

// Exact ray tests of the primitives, in the shape's frame: Bullet's general convex cast costs several times more,
// and a stage is mostly boxes and capsules. `t` is the fraction along the segment o -> o + d; a ray starting inside
// finds nothing.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& half, btScalar& t, btVector3& normal) {
    btScalar enter = -BT_LARGE_FLOAT;
    btScalar leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces never crosses them: it is between them for its whole
        // length or misses the box. Handling it here also avoids dividing by almost zero.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i])
                return false;
            continue;
        }
        btScalar inv = 1 / d[i];
        btScalar t0 = (-half[i] - o[i]) * inv;
        btScalar t1 = (half[i] - o[i]) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        // The axis entered last is the face that is hit. The strict comparison lets the lower axis
        // win when a ray meets an edge or corner exactly.
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    // A negative entry means the ray starts inside or the box lies behind it; above 1 the box is
    // beyond the segment's end. The axis stays -1 when d is near zero on all three axes.
    if (axis < 0 || enter < 0 || enter > 1)
        return false;
    t = enter;
    normal = btVector3(0, 0, 0);
    normal[axis] = d[axis] > 0 ? -1 : 1;
    return true;
}

// The first t in [0, 1] where |o + t d - c| = r, entering from outside.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r, btScalar& t) {
    btVector3 m = o - c;
    btScalar a = d.length2();
    btScalar b = m.dot(d);
    btScalar k = m.length2() - r * r;
    // k is zero or less when the start is on or inside the sphere. Below, b >= 0 means the ray is
    // not approaching the centre, so from outside it cannot enter.
    if (k <= 0 || a <= 0)
        return false;
    btScalar disc = b * b - a * k;
    if (disc < 0 || b >= 0)
        return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0 && t <= 1;
}

bool RayCapsule(const btVector3& o, const btVector3& d, btScalar r, btScalar half, int axis, btScalar& t,
                btVector3& normal) {
    bool found = false;
    // Beyond the valid range of 0 to 1, so the first accepted hit replaces it.
    btScalar best = 2;
    // The side: the infinite cylinder, kept where the hit lies between the cap centres.
    btVector3 op = o;
    btVector3 dp = d;
    // Clearing the axis component leaves a circle test in the plane across the capsule. A ray
    // along the axis has almost no length left there and can only meet the caps.
    op[axis] = 0;
    dp[axis] = 0;
    btScalar a = dp.length2();
    if (a > 1e-12f) {
        btScalar b = op.dot(dp);
        btScalar k = op.length2() - r * r;
        btScalar disc = b * b - a * k;
        if (k > 0 && disc >= 0 && b < 0) {
            btScalar tc = (-b - std::sqrt(disc)) / a;
            // The height of the hit along the axis decides who owns it: with half = 1, a cylinder
            // hit at height 1.2 is refused here and left to the cap.
            btScalar along = o[axis] + tc * d[axis];
            if (tc >= 0 && tc <= 1 && along >= -half && along <= half) {
                best = tc;
                normal = (op + dp * tc).normalized();
                found = true;
            }
        }
    }
    for (btScalar end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[axis] = end;
        btScalar ts = 0;
        if (RaySphere(o, d, c, r, ts) && ts < best) {
            btVector3 p = o + d * ts;
            // A ray that starts inside the capsule's straight part can still enter a cap sphere
            // from outside, through its inner half. That point is inside the capsule, and its
            // height rules it out. With half = 0 both caps are the same whole sphere, so any entry
            // counts.
            btScalar along = p[axis];
            // A cap counts only on its outer half; the side covers the rest.
            if ((end < 0 && along <= end) || (end > 0 && along >= end) || half == 0) {
                best = ts;
                normal = (p - c).normalized();
                found = true;
            }
        }
    }
    if (found)
        t = best;
    return found;
}

// Walks the cast tree along the ray and tests each collider the filter lets through.
struct RayWalker {
    RayWalker(PhysicsWorld::Impl& impl, const CastFilter& filter, RayCollector& meshes, const btVector3& from,
              const btVector3& to)
        : impl(impl), filter(filter), meshes(meshes), from(from), to(to) {
        // Prepares what Bullet's box test wants: the inverse of the unit direction, which side of
        // a box is met first on each axis, and the segment's length. From the origin to (0, 0, 10)
        // the inverse is large on x and y and 1 on z, and lambdaMax is 10. The two ends must
        // differ, or there is no direction to normalize.
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
            signs[i] = inverse[i] < 0;
        }
        lambdaMax = dir.dot(to - from);
        fromPose.setIdentity();
        fromPose.setOrigin(from);
        toPose.setIdentity();
        toPose.setOrigin(to);
    }

    // Depth-first walk with an explicit stack whose storage is kept between casts. It does not
    // stop at the first hit or visit nodes in order of distance, because the caller may want
    // several hits and Finish sorts them.
    void Walk(const btDbvtNode* root) {
        if (root == nullptr)
            return;
        auto& stack = impl.castStack;
        stack.clear();
        stack.push_back(root);
        btVector3 bounds[2];
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            bounds[0] = node->volume.Mins();
            bounds[1] = node->volume.Maxs();
            btScalar tmin = 1;
            if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax))
                continue;
            // The node's child pointers and its record index share storage in Bullet, so the kind
            // of node must be known before either is read.
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
            } else {
                Test(impl.records[static_cast<size_t>(node->dataAsInt)]);
            }
        }
    }

    // The layer lives on the object, away from the packed record: it is read for hits only.
    bool InMask(const PhysicsDetail::CastRecord& r) const {
        return filter.mask == 0xFFFFFFFFu || ((filter.mask >> r.owner->layer()) & 1u) != 0;
    }

    void Test(const PhysicsDetail::CastRecord& r) {
        if (r.trigger && !filter.hitTriggers)
            return;
        if (r.kind == ColliderShape::Mesh) {
            // The mesh test pushes its hits into the candidates itself, so the mask has to be
            // checked beforehand. For the cheap primitive tests it comes after a hit, which spares
            // most misses the read of the owner's layer.
            if (!InMask(r))
                return;
            ColliderProxy* p = r.proxy;
            btCollisionWorld::rayTestSingle(fromPose, toPose, &p->query, p->built.shape.get(), r.pose, meshes);
            return;
        }
        // Moving the ray into the shape's frame turns and shifts it without changing its scale, so
        // the fraction t found there holds for the world segment too. Only the normal has to be
        // turned back.
        btVector3 o = r.pose.invXform(from);
        btVector3 d = (to - from) * r.pose.getBasis();  // the inverse rotation: rotations are orthonormal
        btScalar t = 0;
        btVector3 normal(0, 0, 0);
        bool hit = false;
        switch (r.kind) {
            case ColliderShape::Box:
                hit = RayBox(o, d, r.size, t, normal);
                break;
            case ColliderShape::Sphere:
                hit = RaySphere(o, d, btVector3(0, 0, 0), r.size.x(), t);
                if (hit)
                    normal = (o + d * t).normalized();
                break;
            case ColliderShape::Capsule:
                hit = RayCapsule(o, d, r.size.x(), r.size.y(), r.axis, t, normal);
                break;
            case ColliderShape::Mesh:
                break;
        }
        // The point stays zero: Finish derives a ray's hit point from the fraction.
        if (hit && InMask(r))
            impl.candidates.push_back({r.proxy, t, r.pose.getBasis() * normal, btVector3(0, 0, 0)});
    }

    PhysicsWorld::Impl& impl;
    const CastFilter& filter;
    RayCollector& meshes;
    btVector3 from;
    btVector3 to;
    btVector3 inverse;
    unsigned int signs[3];
    btScalar lambdaMax;
    btTransform fromPose;
    btTransform toPose;
};

// Drops what the cast starts inside (`radius` 0 for rays; the exact ray tests have dropped it already for
// primitives), keeps each collider's nearest hit and writes the nearest hits, ties by creation order, into
// `results`.
int Finish(PhysicsWorld::Impl& impl, std::span<RaycastHit> results, const btVector3& origin, const btVector3& dir,
           btScalar length, btScalar radius) {
    auto& found = impl.candidates;
    bool repeats = false;  // meshes report a hit per triangle
    // The distance test applies to sweeps against primitives: a sphere of radius 0.5 whose start
    // is 0.3 from a box already overlaps it, so that box is dropped. Meshes have no such distance
    // here and are judged by a hit fraction of zero.
    std::erase_if(found, [&](const PhysicsWorld::Impl::Candidate& c) {
        if (c.proxy == nullptr || !impl.IsAlive(c.proxy->id))
            return true;
        const PhysicsDetail::BuiltShape& shape = c.proxy->built;
        if (shape.kind == ColliderShape::Mesh) {
            repeats = true;
            return c.fraction <= 0;
        }
        return radius > 0 && PhysicsDetail::ShapeBuilder::Distance(shape, c.proxy->pose, origin) < radius;
    });
    if (repeats || radius > 0) {
        // Grouping by collider with the smallest fraction first makes unique keep the nearest:
        // hits at 0.7 and 0.3 on one mesh become 0.3 alone. A ray that met no mesh has at most one
        // candidate per record and skips this.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.proxy->order != b.proxy->order ? a.proxy->order < b.proxy->order : a.fraction < b.fraction;
        });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const auto& a, const auto& b) { return a.proxy == b.proxy; }),
                    found.end());
    }
    size_t count = std::min(found.size(), results.size());
    auto nearer = [](const PhysicsWorld::Impl::Candidate& a, const PhysicsWorld::Impl::Candidate& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.proxy->order < b.proxy->order;
    };
    // Just the part that fits the buffer is put in order. Breaking equal fractions by creation
    // order keeps the result independent of the order in which the tree was walked.
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end(), nearer);
    for (size_t i = 0; i < count; ++i) {
        const auto& c = found[i];
        RaycastHit& hit = results[i];
        hit.collider = c.proxy->collider;
        // Fractions run over the whole cast, so 0.25 of a length of 8 is a distance of 2. For a
        // sphere this is how far its centre travelled, while the point is the contact on the
        // surface.
        hit.distance = c.fraction * length;
        hit.point = radius > 0 ? FromBt(c.point) : FromBt(origin + dir * hit.distance);
        hit.normal = FromBt(c.normal.length2() > 0 ? c.normal.normalized() : c.normal);
    }
    found.clear();
    return static_cast<int>(count);
}

// Normalizes the direction, so its length has no effect on the distance, and caps `maxDistance` in
// place. NaN needs its own check because it passes `< 0` as false. On failure `unit` is not
// written.
bool CastInputs(const Vector3& origin, const Vector3& direction, float& maxDistance, Vector3& unit) {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0)
        return false;
    if (direction.SqrMagnitude() < 1e-12f)
        return false;
    unit = direction / direction.Magnitude();
    maxDistance = std::min(maxDistance, Physics::MaxCastDistance);
    return true;
}

}  // namespace

int PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                          float maxDistance, std::optional<uint32_t> layerMask, QueryTriggerInteraction triggers) {
    Vector3 unit;
    // A zero distance must stop here: the walker would otherwise normalize a segment of no length.
    if (results.empty() || !CastInputs(origin, direction, maxDistance, unit) || maxDistance == 0)
        return 0;
    // Pending moves are applied before the tree is read, or the ray would meet colliders at their
    // old poses.
    impl->SyncMoved();
    // A given mask is used as it is, even 0, which matches no layer; just an absent one falls back
    // to the default.
    CastFilter filter{*impl, layerMask ? *layerMask : runtime->Layers().DefaultCastMask(),
                      triggers == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide};
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(unit);
    btVector3 to = from + dir * maxDistance;
    RayCollector meshes(filter);
    RayWalker walker(*impl, filter, meshes, from, to);
    impl->candidates.clear();
    walker.Walk(impl->castTree.m_root);
    return Finish(*impl, results, from, dir, maxDistance, 0);
}

int PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                             std::span<RaycastHit> results, float maxDistance, std::optional<uint32_t> layerMask,
                             QueryTriggerInteraction triggers) {
    if (std::isnan(radius) || radius < 0 || !std::isfinite(radius))
        return 0;
    // Finish takes a radius of 0 to mean a ray, and a point sweep is the same query, so it goes
    // down the ray path.
    if (radius == 0)
        return Raycast(origin, direction, results, maxDistance, layerMask, triggers);
    Vector3 unit;
    if (results.empty() || !CastInputs(origin, direction, maxDistance, unit) || maxDistance == 0)
        return 0;
    impl->SyncMoved();
    CastFilter filter{*impl, layerMask ? *layerMask : runtime->Layers().DefaultCastMask(),
                      triggers == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide};
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(unit);
    btSphereShape sphere(radius);
    SweepCollector collector(filter);
    impl->candidates.clear();
    // Both poses share the identity rotation, so the sphere's centre moves straight from the
    // origin to the end of the cast, and the fractions cover exactly `maxDistance`.
    impl->queryWorld->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), from + dir * maxDistance), collector);
    return Finish(*impl, results, from, dir, maxDistance, radius);
}

}  // namespace Korvel::Engine
