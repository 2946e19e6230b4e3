/*
 * Compares the world's raycasts on boxes and capsules with distances found by a second, simpler
 * method. Each round draws a shape, a pose and a ray, walks the ray by signed distance to find
 * where it should hit, then asks Physics for its answer. Rounds too close to call are skipped, and
 * a final count makes sure enough remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace {
// Signed distances in the shape's own frame, independent of the world's ray tests.
float BoxDistance(const Vector3& p, const Vector3& half) {
    // Positive parts of q measure how far the point is outside, and the largest negative one how
    // deep it is inside. With half sizes of 1, the point (0, 3, 0) gives q (-1, 2, -1) and
    // distance 2; the centre gives -1.
    Vector3 q(std::abs(p.x) - half.x, std::abs(p.y) - half.y, std::abs(p.z) - half.z);
    Vector3 outside(std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f));
    return outside.Magnitude() + std::min(std::max({q.x, q.y, q.z}), 0.0f);
}
float CapsuleDistance(const Vector3& p, float radius, float halfSegment) {
    // The closest point on the capsule's core segment along y. A halfSegment of 0 leaves a single
    // point, which makes the shape a sphere.
    Vector3 nearest(0, std::clamp(p.y, -halfSegment, halfSegment), 0);
    return Vector3::Distance(p, nearest) - radius;
}

// Sphere tracing: the first distance along the ray where the shape begins, or -1; `graze` is the closest the ray
// passes without touching (ambiguous cases are skipped).
float Trace(const std::function<float(const Vector3&)>& sdf, const Vector3& o, const Vector3& d, float length,
            float& graze) {
    graze = 1e9f;
    float t = 0;
    for (int i = 0; i < 10000 && t <= length; ++i) {
        float s = sdf(o + d * t);
        if (s < 1e-5f)
            return t;
        graze = std::min(graze, s);
        // The shape is at least s away in every direction, so a step of s cannot jump over its
        // surface.
        t += s;
    }
    return -1;
}
}  // namespace

TEST(RayShapes, ExactTestsAgreeWithTracedDistances) {
    World w;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.2f, 2.0f), angle(0, 360);
    GameObject* box = w.Object("box", {0, 0, 0});
    auto* boxCollider = box->AddComponent<BoxCollider>();
    GameObject* capsule = w.Object("capsule", {0, 0, 0});
    auto* capsuleCollider = capsule->AddComponent<CapsuleCollider>();
    std::array<RaycastHit, 4> hits;
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        bool useBox = i % 2 == 0;
        Vector3 half(size(random), size(random), size(random));
        float radius = size(random) * 0.5f;
        float height = size(random) * 3;
        Quaternion turn = Quaternion::Euler(angle(random), angle(random), angle(random));
        // The chosen shape goes to this centre and the other is parked at (100, 100, 100), far
        // beyond a ray of 12.
        Vector3 centre(unit(random), unit(random), unit(random));
        (useBox ? box : capsule)->transform().SetPositionAndRotation(centre, turn);
        (useBox ? capsule : box)->transform().SetPosition({100, 100, 100});
        boxCollider->SetSize(half * 2);
        capsuleCollider->SetRadius(radius);
        capsuleCollider->SetHeight(height);
        // A capsule shorter than twice its radius has no straight part: height 1 and radius 0.8
        // give -0.3, which is raised to 0.
        float halfSegment = std::max(0.0f, height * 0.5f - radius);
        auto sdf = [&](const Vector3& p) {
            // Undoing the move and the turn brings the point into the shape's own frame; neither
            // changes distances, so the result holds in the world too.
            Vector3 local = Quaternion::Inverse(turn) * (p - centre);
            return useBox ? BoxDistance(local, half) : CapsuleDistance(local, radius, halfSegment);
        };
        Vector3 origin(unit(random) * 6, unit(random) * 6, unit(random) * 6);
        // Part of the origin is subtracted to turn the ray back towards the shape, as a purely
        // random direction would often miss.
        Vector3 direction = (Vector3(unit(random), unit(random), unit(random)) * 0.8f - origin * 0.15f).Normalized();
        float graze = 0;
        // A ray that starts inside is not traced, so graze stays 0 and the next check skips the
        // round.
        float expected = sdf(origin) <= 0 ? -1 : Trace(sdf, origin, direction, 12, graze);
        if (expected < 0 && graze < 1e-3f)
            continue;
        int n = Physics::RaycastNonAlloc(origin, direction, hits, 12.0f);
        ASSERT_EQ(n > 0, expected >= 0) << (useBox ? "box" : "capsule") << " case " << i;
        if (n > 0)
            EXPECT_NEAR(hits[0].distance, expected, 2e-3f) << (useBox ? "box" : "capsule") << " case " << i;
        ++compared;
    }
    EXPECT_GT(compared, 300);
}
