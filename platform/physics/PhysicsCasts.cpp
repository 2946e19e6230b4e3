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
    bool Accepts(const btBroadphaseProxy* proxy) const {
        auto* p = impl.ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (p == nullptr || (p->trigger && !hitTriggers))
            return false;
        return ((mask >> impl.LayerOf(*p->collider)) & 1u) != 0 && impl.IsAlive(p->id);
    }
};

struct RayCollector final : btCollisionWorld::RayResultCallback {
    explicit RayCollector(const CastFilter& filter) : filter(filter) {
        // A ray leaving a mesh from inside meets back faces only: those are not hits.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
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

// Drops what the cast starts inside (`radius` 0 for rays), keeps each collider's nearest hit and writes the nearest
// hits, ties by creation order, into `results`.
int Finish(PhysicsWorld::Impl& impl, std::span<RaycastHit> results, const btVector3& origin, const btVector3& dir,
           btScalar length, btScalar radius) {
    auto& found = impl.candidates;
    std::erase_if(found, [&](const PhysicsWorld::Impl::Candidate& c) {
        if (c.proxy == nullptr)
            return true;
        const PhysicsDetail::BuiltShape& shape = c.proxy->built;
        if (shape.kind != ColliderShape::Mesh)
            return PhysicsDetail::ShapeBuilder::Distance(shape, c.proxy->pose, origin) < radius + (radius > 0 ? 0 : 1e-6f);
        return c.fraction <= 0;
    });
    auto nearer = [](const PhysicsWorld::Impl::Candidate& a, const PhysicsWorld::Impl::Candidate& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.proxy->order < b.proxy->order;
    };
    if (found.size() > 1) {
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.proxy->order != b.proxy->order ? a.proxy->order < b.proxy->order : a.fraction < b.fraction;
        });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const auto& a, const auto& b) { return a.proxy == b.proxy; }),
                    found.end());
        size_t keep = std::min(found.size(), results.size());
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(), nearer);
    }
    size_t count = std::min(found.size(), results.size());
    for (size_t i = 0; i < count; ++i) {
        const auto& c = found[i];
        RaycastHit& hit = results[i];
        hit.collider = c.proxy->collider;
        hit.distance = c.fraction * length;
        hit.point = radius > 0 ? FromBt(c.point) : FromBt(origin + dir * hit.distance);
        hit.normal = FromBt(c.normal.length2() > 0 ? c.normal.normalized() : c.normal);
    }
    found.clear();
    return static_cast<int>(count);
}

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
    if (results.empty() || !CastInputs(origin, direction, maxDistance, unit) || maxDistance == 0)
        return 0;
    impl->SyncMoved();
    CastFilter filter{*impl, layerMask ? *layerMask : runtime->Layers().DefaultCastMask(),
                      triggers == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide};
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(unit);
    btVector3 to = from + dir * maxDistance;
    RayCollector collector(filter);
    impl->candidates.clear();
    impl->queryWorld->rayTest(from, to, collector);
    return Finish(*impl, results, from, dir, maxDistance, 0);
}

int PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                             std::span<RaycastHit> results, float maxDistance, std::optional<uint32_t> layerMask,
                             QueryTriggerInteraction triggers) {
    if (std::isnan(radius) || radius < 0 || !std::isfinite(radius))
        return 0;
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
    impl->queryWorld->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), from + dir * maxDistance), collector);
    return Finish(*impl, results, from, dir, maxDistance, radius);
}

}  // namespace Korvel::Engine
