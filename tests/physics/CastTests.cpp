/*
 * Checks ray and sphere casts against small scenes: which colliders are hit, in what order and how
 * far away. A test places colliders in a World, casts into a caller's buffer, and compares the
 * filled slots, often through Names. The cast returns how many slots it filled, and slots past
 * that count may hold hits from an earlier cast. No test here runs a frame, so results come from
 * the objects' state at the moment of the cast. A default box is 1 wide, so its near face lies
 * half a unit before its centre.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace {
using Hits = std::array<RaycastHit, Physics::HitBufferSize>;

// Reads just the first count slots, so a stale hit left in a reused buffer does not show. The
// count must come from the latest cast into hits; 0 gives an empty list.
std::vector<std::string> Names(const Hits& hits, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(hits[i].gameObject()->name());
    return out;
}
}  // namespace

TEST(Casts, NearestFirstWithDistancePointNormalAndTag) {
    World w;
    // Created at 9, 3 and 6, so neither creation order nor its reverse matches the expected near,
    // middle, far.
    w.Box("far", {0, 0, 9});
    w.Box("near", {0, 0, 3});
    w.Box("middle", {0, 0, 6})->gameObject()->SetTag("Wall");
    Hits hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"near", "middle", "far"}));
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4);
    EXPECT_TRUE(Approximately(hits[0].point, Vector3(0, 0, 2.5f), 1e-4f));
    EXPECT_TRUE(Approximately(hits[0].normal, Vector3(0, 0, -1), 1e-4f));
    EXPECT_EQ(hits[1].tag(), "Wall");
    // The near faces lie at 2.5, 5.5 and 8.5, so a length of 5 reaches the first box alone.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 5.0f), 1) << "the distance limits the cast";
}

TEST(Casts, TiesGoToTheColliderCreatedFirst) {
    World w;
    // Two boxes whose near faces meet the ray at the same distance.
    w.Box("first", {0, 0, 5}, {4, 1, 1});
    // Both boxes are 1 deep and centred at 5, so both near faces lie at 4.5; the different widths
    // do not break the tie.
    w.Box("second", {0, 0, 5}, {1, 1, 1});
    Hits hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"first", "second"}));
}

TEST(Casts, OverFiftyHitsTheNearestFiftyAreKept) {
    World w;
    for (int i = 59; i >= 0; --i)  // made far to near, so creation order cannot fake distance order
        w.Box("box" + std::to_string(i), {0, 0, 2.0f + 2.0f * i}, {1, 1, 1});
    Hits hits;
    // Sixty boxes are in reach, the last with its near face at 119.5. A cast that stopped after
    // the first 50 in creation order would keep box59 to box10 and lose the nearest ten.
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 500.0f);
    ASSERT_EQ(n, 50);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(hits[i].gameObject()->name(), "box" + std::to_string(i));
    std::array<RaycastHit, 3> small;
    ASSERT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, small, 500.0f), 3);
    EXPECT_EQ(small[2].gameObject()->name(), "box2") << "a smaller buffer holds the nearest it can";
}

struct StartInsideCase {
    const char* name;
    int shape;  // 0 box, 1 sphere, 2 capsule, 3 convex mesh
};
class StartInside : public ::testing::TestWithParam<StartInsideCase> {};

// A cast that begins inside a collider passes over it and goes on to the next. The same collider
// counts again once the cast begins outside it.
TEST_P(StartInside, TheColliderAroundTheOriginIsNotReported) {
    World w;
    GameObject* around = w.Object("around", {0, 0, 0});
    switch (GetParam().shape) {
        case 0:
            around->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
            break;
        case 1:
            around->AddComponent<SphereCollider>()->SetRadius(1.0f);
            break;
        case 2:
            around->AddComponent<CapsuleCollider>();
            break;
        default: {
            auto* hull = around->AddComponent<MeshCollider>();
            hull->SetConvex(true);
            // The corners of a cube from -1 to 1, with no triangles: a convex hull is described by
            // its points alone.
            hull->SetMesh({{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
                          {});
            break;
        }
    }
    w.Box("ahead", {0, 0, 5});
    Hits hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), std::vector<std::string>{"ahead"});
    // The swept sphere already overlaps the shape at its start, and that too keeps the shape out
    // of the hits.
    n = Physics::SphereCastNonAlloc({0, 0, 0}, 0.25f, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), std::vector<std::string>{"ahead"});
    n = Physics::RaycastNonAlloc({0, 0, -5}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"around", "ahead"})) << "met from outside";
}
INSTANTIATE_TEST_SUITE_P(Shapes, StartInside,
                         ::testing::Values(StartInsideCase{"Box", 0}, StartInsideCase{"Sphere", 1},
                                           StartInsideCase{"Capsule", 2}, StartInsideCase{"ConvexMesh", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Casts, MasksAndTriggers) {
    World w;
    int player = w.runtime.Layers().NameToLayer("Player");
    int ignore = w.runtime.Layers().NameToLayer("Ignore Raycast");
    // An unknown layer name gives -1, which must not reach the shift 1u << player below.
    ASSERT_GE(player, 0);
    w.Box("trigger", {0, 0, 2}, {1, 1, 1}, true);
    w.Box("ignored", {0, 0, 4}, {1, 1, 1}, false, ignore);
    w.Box("player", {0, 0, 6}, {1, 1, 1}, false, player);
    w.Box("plain", {0, 0, 8});
    Hits hits;
    // No mask and an empty mask differ: nullopt takes the default mask, which leaves out Ignore
    // Raycast, while 0u matches no layer. The full mask brings the ignored box back, so it is the
    // default mask that hides it, not the cast itself.
    struct Case {
        std::optional<uint32_t> mask;
        QueryTriggerInteraction triggers;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, QueryTriggerInteraction::UseGlobal, {"trigger", "player", "plain"}},
        {std::nullopt, QueryTriggerInteraction::Ignore, {"player", "plain"}},
        {1u << player, QueryTriggerInteraction::UseGlobal, {"player"}},
        {0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, {"trigger", "ignored", "player", "plain"}},
        {0u, QueryTriggerInteraction::Collide, {}},
    };
    for (const Case& c : cases) {
        int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f, c.mask, c.triggers);
        EXPECT_EQ(Names(hits, n), c.expected);
    }
    w.physics.queriesHitTriggers = false;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"player", "plain"}));
}

TEST(Casts, AMovedColliderIsSeenAtOnce) {
    World w;
    BoxCollider* box = w.Box("box", {0, 0, 5});
    GameObject* parent = w.Object("parent", {0, 0, 0});
    BoxCollider* child = w.Box("child", {10, 0, 0});
    child->transform().SetParent(&parent->transform());
    Hits hits;
    ASSERT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f), 1);

    box->transform().SetPosition({0, 0, 12});  // no frame in between
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(hits[0].distance, 11.5f, 1e-4);

    // The child's offset (10, 0, 0) added to the parent's new place gives (0, 0, 8). Its near face
    // at 7.5 now comes before the box's at 11.5, though the child itself was not moved.
    parent->transform().SetPosition({-10, 0, 8});  // the child follows its parent
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"child", "box"}));

    // Scaled by 4 about its centre at 8, the child reaches from 6 to 10 along z.
    child->gameObject()->transform().SetLocalScale({1, 1, 4});  // a new size is a new shape
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    ASSERT_GE(n, 1);
    EXPECT_NEAR(hits[0].distance, 6.0f, 1e-4);
}

TEST(Casts, DisabledInactiveAndDestroyedCollidersAreNotHit) {
    World w;
    BoxCollider* disabled = w.Box("disabled", {0, 0, 2});
    BoxCollider* inactive = w.Box("inactive", {0, 0, 4});
    BoxCollider* destroyed = w.Box("destroyed", {0, 0, 6});
    w.Box("kept", {0, 0, 8});
    disabled->SetEnabled(false);
    inactive->gameObject()->SetActive(false);
    Object::Destroy(destroyed->gameObject());  // the id ends now, the memory at the end of the frame
    Hits hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), std::vector<std::string>{"kept"});
    disabled->SetEnabled(true);
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"disabled", "kept"}));
}

TEST(Casts, BadInputGivesNoHits) {
    World w;
    w.Box("box", {0, 0, 5});
    Hits hits;
    float nan = std::numeric_limits<float>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    // One argument is bad in each of these calls and the rest would hit the box, as the last call
    // shows, so a 0 can be pinned to that argument.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 0}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, nan, 1}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, inf}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({nan, 0, 0}, {0, 0, 1}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, -1.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, nan), 0);
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, -0.5f, {0, 0, 1}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, nan, {0, 0, 1}, hits, 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, std::span<RaycastHit>(), 20.0f), 0);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 3}, hits), 1) << "no limit; the direction need not be unit";
}

TEST(Casts, SphereCastMeetsCollidersBesideTheLine) {
    World w;
    w.Box("beside", {0, 1.2f, 5});  // its lower face at 0.7: a ray misses, a sphere of 0.75 does not
    w.Sphere("ahead", {0, 0, 10}, 0.5f);
    Hits hits;
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f), 1);
    int n = Physics::SphereCastNonAlloc({0, 0, 0}, 0.75f, {0, 0, 1}, hits, 20.0f);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Names(hits, n), (std::vector<std::string>{"beside", "ahead"}));
    // Distance is how far the sphere's centre travels until contact, 10 - 0.5 - 0.75 = 8.75, while
    // the point lies on the collider's surface at 9.5.
    EXPECT_NEAR(hits[1].distance, 8.75f, 1e-3);
    EXPECT_TRUE(Approximately(hits[1].point, Vector3(0, 0, 9.5f), 1e-3f));
}

TEST(Casts, MeshCollidersAreHitOnTheirFrontFaces) {
    World w;
    // A quad facing -z at z = 5 (front faces wind clockwise seen from the front).
    auto* mesh = w.Object("wall", {0, 0, 5})->AddComponent<MeshCollider>();
    mesh->SetMesh({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3});
    Hits hits;
    // The ray meets the quad on the diagonal its two triangles share, so the count of 1 also shows
    // that a collider is reported once, not once per triangle.
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 20.0f);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(hits[0].distance, 5.0f, 1e-4);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 10}, {0, 0, -1}, hits, 20.0f), 0) << "its back face";
}
