/*
 * Keeps the set of overlapping trigger pairs and tells components when a pair begins or ends. Each
 * run gathers the current pairs from overlap tests and from sweeps of fast bodies, merges them
 * with the sorted list of the previous run, stores the new list and then delivers exits before
 * enters. Delivery runs component hooks that may destroy objects or end pairs, so liveness and the
 * stored list are checked again between calls. The merge and the lookups rely on `pairs` staying
 * sorted by its two creation orders.
 */
#include <algorithm>
#include <exception>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Engine {

using PhysicsDetail::ColliderProxy;
using PhysicsDetail::Pair;

namespace {

struct Penetration final : btCollisionWorld::ContactResultCallback {
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // A negative distance is real penetration; contacts that merely touch or lie within
        // Bullet's margin do not count.
        if (point.getDistance() < 0)
            found = true;
        return 0;
    }
};

// Ordering by creation gives a pair one key whichever way round it was found: orders 7 and 3 make
// lo = 3, hi = 7 both times.
Pair MakePair(const ColliderProxy& x, const ColliderProxy& y, float when) {
    const ColliderProxy& lo = x.order < y.order ? x : y;
    const ColliderProxy& hi = x.order < y.order ? y : x;
    Pair pair;
    pair.lo = lo.order;
    pair.hi = hi.order;
    pair.a = lo.collider;
    pair.aId = lo.id;
    pair.b = hi.collider;
    pair.bId = hi.id;
    pair.when = when;
    return pair;
}

// Everything a moving collider of a continuous body passes through between its step's start and end.
struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
    SweepCollector(PhysicsWorld::Impl& impl, ColliderProxy& self) : impl(impl), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = impl.ProxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        // Leaves out the collider itself and others on the same body, which move together with it.
        if (other == nullptr || other == &self || (other->body != nullptr && other->body == self.body))
            return false;
        return (self.trigger || other->trigger) && impl.IsAlive(other->id) && impl.LayersCollide(*self.collider, *other->collider);
    }
    // Hits are just noted while Bullet is sweeping. The unchanged fraction keeps the sweep going,
    // so colliders behind the first are found as well.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        auto* other = impl.ProxyOf(result.m_hitCollisionObject);
        if (other != nullptr)
            hits.push_back({other, result.m_hitFraction});
        return m_closestHitFraction;
    }
    struct Hit {
        ColliderProxy* other;
        btScalar fraction;
    };
    PhysicsWorld::Impl& impl;
    ColliderProxy& self;
    std::vector<Hit> hits;
};

}  // namespace

bool PhysicsWorld::Impl::PairAlive(const Pair& pair) const {
    return IsAlive(pair.aId) && IsAlive(pair.bId);
}

void PhysicsWorld::Impl::FindOverlaps(float) {
    queryWorld->computeOverlappingPairs();
    std::vector<Pair>& found = scratchPairs;
    found.clear();
    // The broadphase pairs tell only that bounding boxes overlap; the contact test below decides
    // whether the shapes do.
    btBroadphasePairArray& candidatesNow = queryWorld->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < candidatesNow.size(); ++i) {
        auto* x = ProxyOf(static_cast<btCollisionObject*>(candidatesNow[i].m_pProxy0->m_clientObject));
        auto* y = ProxyOf(static_cast<btCollisionObject*>(candidatesNow[i].m_pProxy1->m_clientObject));
        if (x == nullptr || y == nullptr || !(x->trigger || y->trigger))
            continue;
        if (x->body != nullptr && x->body == y->body)
            continue;
        if (!IsAlive(x->id) || !IsAlive(y->id) || !LayersCollide(*x->collider, *y->collider))
            continue;
        Penetration test;
        queryWorld->contactPairTest(&x->query, &y->query, test);
        if (test.found)
            found.push_back(MakePair(*x, *y, 1.0f));
    }
    for (auto& owned : bodies) {
        if (!owned->swept)
            continue;
        for (ColliderProxy* self : owned->children) {
            // The cast to a convex shape further down depends on this check.
            if (!self->inQuery || !self->built.shape->isConvex())
                continue;
            // Moves shorter than about 1e-6 units are not swept. Only the origin is compared, so
            // turning in place does not count as motion.
            if ((self->pose.getOrigin() - self->stepStart.getOrigin()).length2() < 1e-12f)
                continue;
            SweepCollector sweep(*this, *self);
            queryWorld->convexSweepTest(static_cast<const btConvexShape*>(self->built.shape.get()), self->stepStart,
                                        self->pose, sweep);
            for (const auto& hit : sweep.hits)
                found.push_back(MakePair(*self, *hit.other, static_cast<float>(hit.fraction)));
        }
    }
    // With the time as last key, unique keeps the earliest record of a pair: one swept at 0.4 and
    // also overlapping at the end (1.0) stays as 0.4.
    std::sort(found.begin(), found.end(), [](const Pair& p, const Pair& q) {
        return p.lo != q.lo ? p.lo < q.lo : (p.hi != q.hi ? p.hi < q.hi : p.when < q.when);
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Pair& p, const Pair& q) { return p.lo == q.lo && p.hi == q.hi; }),
                found.end());

    std::vector<Pair> exits;
    std::vector<Pair> enters;
    size_t i = 0;
    size_t j = 0;
    // Walks both sorted lists side by side. With old pairs (1,2), (1,5) and new pairs (1,5),
    // (3,4), the first exits, (1,5) carries on and (3,4) enters.
    while (i < pairs.size() || j < found.size()) {
        if (j == found.size() || (i < pairs.size() && pairs[i] < found[j])) {
            if (pairs[i].entered && PairAlive(pairs[i]))
                exits.push_back(pairs[i]);
            ++i;
        } else if (i == pairs.size() || found[j] < pairs[i]) {
            enters.push_back(found[j]);
            ++j;
        } else {
            // The flag moves over to the new record. A pair that lasts but never had its enter
            // delivered is queued again.
            found[j].entered = pairs[i].entered;
            if (!found[j].entered)
                enters.push_back(found[j]);
            ++i;
            ++j;
        }
    }
    // The new list is in place before any hook runs, so a hook that ends pairs works on current
    // state. `exits` and `enters` are copies and are not disturbed by that.
    pairs.swap(found);
    // Enters go out in the order they happened within the step; the stable sort keeps pair order
    // for equal times.
    std::stable_sort(enters.begin(), enters.end(), [](const Pair& p, const Pair& q) { return p.when < q.when; });

    for (const Pair& pair : exits) {
        Deliver(pair.a, pair.b, false);
        if (PairAlive(pair))
            Deliver(pair.b, pair.a, false);
    }
    for (const Pair& pair : enters) {
        // An earlier hook may have removed this pair, so it is looked up again instead of trusting
        // the queued copy.
        auto it = std::lower_bound(pairs.begin(), pairs.end(), pair);
        if (it == pairs.end() || it->lo != pair.lo || it->hi != pair.hi || it->entered || !PairAlive(*it))
            continue;
        // Set before delivery, so that if the hook ends the pair, EndPairsOf sees it as entered
        // and can report the exit. The copy is needed because `it` may no longer be valid
        // afterwards.
        it->entered = true;
        Pair key = *it;
        Deliver(key.a, key.b, true);
        auto still = std::lower_bound(pairs.begin(), pairs.end(), key);
        // If the first side's hook ended the pair, the second side is not told of an enter.
        if (still != pairs.end() && still->lo == key.lo && still->hi == key.hi && PairAlive(key))
            Deliver(key.b, key.a, true);
    }
}

void PhysicsWorld::Impl::EndPairsOf(Collider& collider, bool report) {
    uint64_t order = collider.CreationOrder();
    std::vector<Pair> ended;
    // The pairs leave the list before any hook runs, and removal keeps the rest sorted. Pairs
    // whose enter was never delivered go without an exit.
    std::erase_if(pairs, [&](const Pair& p) {
        if (p.lo != order && p.hi != order)
            return false;
        if (p.entered)
            ended.push_back(p);
        return true;
    });
    if (!report)
        return;
    for (const Pair& pair : ended) {
        if (!PairAlive(pair))
            continue;
        Deliver(pair.a, pair.b, false);
        if (PairAlive(pair))
            Deliver(pair.b, pair.a, false);
    }
}

void PhysicsWorld::Impl::Deliver(Collider* self, Collider* other, bool enter) {
    // The ids are taken up front because a hook may destroy either collider, after which the
    // pointers must not be used.
    ObjectId selfId = self->Id();
    ObjectId otherId = other->Id();
    GameObject* objects[2] = {self->gameObject(), nullptr};
    // The body's object is told as well when the collider sits on another object; when both are
    // the same it is told once.
    if (Rigidbody* body = self->attachedRigidbody(); body != nullptr && body->gameObject() != objects[0])
        objects[1] = body->gameObject();
    for (GameObject* go : objects) {
        if (go == nullptr)
            continue;
        auto receivers = go->AllComponents();
        for (auto& receiver : receivers) {
            // Checked before each receiver: once either collider is gone, the rest of the delivery
            // is dropped, including the body's object.
            if (!IsAlive(selfId) || !IsAlive(otherId))
                return;
            if (receiver->IsDestroyed())
                continue;
            // An exception from one component's hook is logged and the remaining receivers still
            // get their call.
            try {
                if (enter)
                    HookCaller::TriggerEnter(*receiver, other);
                else
                    HookCaller::TriggerExit(*receiver, other);
            } catch (const std::exception& e) {
                Log::Error(std::string(enter ? "OnTriggerEnter" : "OnTriggerExit") + " of '" + go->name() +
                           "' failed: " + e.what());
            } catch (...) {
                Log::Error(std::string(enter ? "OnTriggerEnter" : "OnTriggerExit") + " of '" + go->name() +
                           "' failed with an unknown error");
            }
        }
    }
}

}  // namespace Korvel::Engine
