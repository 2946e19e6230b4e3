/*
 * Checks how rigid bodies respond to forces, constraints, gravity, contacts and direct changes to
 * their transform or fields. The tests build a World, set up bodies, advance it with Steps and
 * read velocity, position or rotation back. Forces and poses set between steps are taken up by the
 * next step, so it matters whether a reading stands before or after Steps. Expected numbers follow
 * from the fixed step, which the first test asserts to be 0.02 s.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace {
// Gravity is off and the body starts 10 m up, so it moves only by what a test does to it. Tests
// that need a fall switch gravity on again.
Rigidbody* FloatingBody(World& w, const std::string& name, float mass) {
    GameObject* go = w.Object(name, {0, 10, 0});
    go->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* body = go->AddComponent<Rigidbody>();
    body->mass = mass;
    body->useGravity = false;
    return body;
}
}  // namespace

struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    float expected;  // Δv along x after one step for a push of 10 along x, with dt = 0.02
};
class ForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModes, ChangeTheVelocityAtTheNextStep) {
    World w;
    ASSERT_FLOAT_EQ(w.Dt(), 0.02f);
    Rigidbody* body = FloatingBody(w, "body", GetParam().mass);
    body->AddForce({10, 0, 0}, GetParam().mode);
    EXPECT_FLOAT_EQ(body->velocity().x, 0.0f) << "nothing before the step";
    w.Steps();
    EXPECT_NEAR(body->velocity().x, GetParam().expected, 1e-5);
    // The step updates the velocity first and moves the body with the new value, so a velocity
    // change of 10 already gives 0.2 m in the same step.
    EXPECT_NEAR(body->position().x, GetParam().expected * w.Dt(), 1e-5);
    w.Steps();
    EXPECT_NEAR(body->velocity().x, GetParam().expected, 1e-5) << "a force acts for one step only";
}
// Force is scaled by the step and divided by mass: 10 * 0.02 / 4 = 0.05. Acceleration drops the
// mass and gives 0.2, Impulse drops the step and gives 10 / 4 = 2.5, and VelocityChange drops both
// and gives 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{"ForceLight", ForceMode::Force, 1, 0.2f},
                                           ForceCase{"ForceHeavy", ForceMode::Force, 4, 0.05f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 4, 0.2f},
                                           ForceCase{"Impulse", ForceMode::Impulse, 4, 2.5f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 4, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForceModes, TheSameForceGivesMoreSpeedOverALongerStep) {
    World w;
    w.runtime.Clock().fixedDeltaTime = 0.04;
    Rigidbody* body = FloatingBody(w, "body", 1);
    body->AddForce({10, 0, 0});
    w.Steps();
    // With mass 1 the gain is 10 * 0.04 = 0.4, twice that of the light case at the usual step.
    EXPECT_NEAR(body->velocity().x, 0.4f, 1e-5);
}

// The three flags match the three motions the test starts at once: a push along x, a fall along y
// and a spin about y.
struct ConstraintCase {
    const char* name;
    int constraints;
    bool movesX, fallsY, turns;
};
class Constraints : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(Constraints, FreezeTheirAxes) {
    World w;
    Rigidbody* body = FloatingBody(w, "body", 1);
    body->useGravity = true;
    body->constraints = GetParam().constraints;
    body->AddForce({5, 0, 0}, ForceMode::VelocityChange);
    body->SetAngularVelocity({0, 3, 0});
    // Five steps are 0.1 s. A free body then moves 0.5 m along x, falls about 6 cm and turns 0.3
    // radians, far above the thresholds below.
    w.Steps(5);
    Vector3 p = body->position();
    EXPECT_EQ(std::abs(p.x) > 1e-4f, GetParam().movesX);
    EXPECT_EQ(p.y < 10 - 1e-4f, GetParam().fallsY);
    EXPECT_EQ(Quaternion::Angle(body->rotation(), Quaternion::identity) > 1e-2f, GetParam().turns);
}
// The spin is about y alone, so FreezeRotationY must stop it just as FreezeRotation does.
INSTANTIATE_TEST_SUITE_P(
    Bits, Constraints,
    ::testing::Values(ConstraintCase{"None", RigidbodyConstraints::None, true, true, true},
                      ConstraintCase{"FreezeAll", RigidbodyConstraints::FreezeAll, false, false, false},
                      ConstraintCase{"FreezePositionY", RigidbodyConstraints::FreezePositionY, true, false, true},
                      ConstraintCase{"FreezePositionX", RigidbodyConstraints::FreezePositionX, false, true, true},
                      ConstraintCase{"FreezeRotation", RigidbodyConstraints::FreezeRotation, true, true, false},
                      ConstraintCase{"FreezeRotationY", RigidbodyConstraints::FreezeRotationY, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bodies, FallUnderGravityAndStopOnTheGround) {
    World w;
    w.Box("ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* crate = w.Object("crate", {0, 3, 0});
    auto* body = crate->AddComponent<Rigidbody>();
    // Two child boxes side by side: one body.
    BoxCollider* left = w.Box("left", {-0.5f, 3, 0});
    BoxCollider* right = w.Box("right", {0.5f, 3, 0});
    left->transform().SetParent(&crate->transform());
    right->transform().SetParent(&crate->transform());
    w.Steps();
    EXPECT_NEAR(body->velocity().y, -9.81f * w.Dt(), 1e-4);
    // 150 steps are 3 s, while the fall of 2.5 m takes about 0.7 s, so the rest of the time lets
    // the crate settle.
    w.Steps(150);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "rests on the ground";
    EXPECT_NEAR(left->transform().position().y, right->transform().position().y, 1e-3) << "as one body";
    // The boxes started 1 m apart along x, and keeping that distance shows that the crate has
    // neither tipped nor turned.
    EXPECT_NEAR(left->transform().position().x + 1.0f, right->transform().position().x, 1e-3);
}

TEST(Bodies, KinematicBodiesAndPosesSetByCode) {
    World w;
    Rigidbody* body = FloatingBody(w, "body", 1);
    body->useGravity = true;
    body->SetVelocity({1, 0, 0});
    w.Steps();
    body->transform().SetPosition({5, 20, 5});  // taken at the next step; the velocity stays
    w.Steps();
    // The body moves on from the pose set by code with its old velocity: 5 + 1 * 0.02 = 5.02.
    EXPECT_NEAR(body->position().x, 5 + 1 * w.Dt(), 1e-4);
    EXPECT_NEAR(body->position().z, 5, 1e-5);
    EXPECT_LT(body->position().y, 20);

    body->isKinematic = true;
    // The body is already kinematic here, so the exact comparison after three steps shows that
    // neither this push nor gravity nor the earlier velocity moves it.
    body->AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Vector3 before = body->position();
    w.Steps(3);
    EXPECT_TRUE(ExactlyEqual(body->position(), before)) << "a kinematic body moves only with its transform";
    body->transform().SetPosition({0, 0, 0});
    w.Steps();
    // Exact equality is fair because the pose is taken over from the transform and not reached
    // through integration.
    EXPECT_TRUE(ExactlyEqual(body->position(), Vector3(0, 0, 0)));
}

TEST(Bodies, BadSettingsAreLoggedAndTheDefaultsKept) {
    World w;
    // The capture has to exist before the step below, or the errors logged there would be missed.
    LogCapture log(w.runtime.Logs());
    Rigidbody* body = FloatingBody(w, "heavy", 1);
    body->mass = -3;
    body->drag = std::numeric_limits<float>::quiet_NaN();
    // One bit outside the known constraints is mixed with a valid one. The check below expects
    // just the stray bit to go and FreezePositionX to stay.
    body->constraints = 1 | RigidbodyConstraints::FreezePositionX;
    w.Steps();
    EXPECT_FLOAT_EQ(body->mass, 1.0f);
    EXPECT_FLOAT_EQ(body->drag, 0.0f);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezePositionX);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'heavy': field 'mass'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'heavy': field 'drag'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'heavy': field 'constraints'"));
    body->AddForce({std::numeric_limits<float>::infinity(), 0, 0});
    w.Steps();
    EXPECT_FLOAT_EQ(body->velocity().x, 0.0f) << "a non-finite force is ignored";
}

TEST(Bodies, TwoRunsEndAlikeToTheBit) {
    auto run = [] {
        // Each run gets a World of its own, so no state carries over from the first to the second.
        World w;
        w.Box("ground", {0, -0.5f, 0}, {20, 1, 20});
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 6; ++i) {
            // The boxes start 1.1 m apart in height and are shifted sideways a little more with
            // each one, so they land off centre and the result depends on many contacts.
            GameObject* go = w.Object("b" + std::to_string(i), {0.3f * i, 1.0f + 1.1f * i, 0.1f * i});
            go->AddComponent<BoxCollider>();
            bodies.push_back(go->AddComponent<Rigidbody>());
        }
        w.Steps(120);
        std::vector<float> out;
        for (Rigidbody* b : bodies) {
            Vector3 p = b->position();
            Quaternion q = b->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    // The vectors are compared float by float with no tolerance, so a difference in the last bit
    // of a position or rotation fails the test.
    EXPECT_EQ(run(), run());
}

TEST(Bodies, AContinuousBodyStopsAtAThinSolidWall) {
    // Both modes get the same shot, so the detection mode alone decides whether the wall holds.
    for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
        World w;
        w.Box("wall", {0, 0, 5}, {4, 4, 0.1f});
        GameObject* shot = w.Object("shot", {0, 0, 0});
        shot->AddComponent<SphereCollider>()->SetRadius(0.1f);
        auto* body = shot->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->collisionDetectionMode = mode;
        // The wall fills z from 4.95 to 5.05, and the first step alone would carry the body from 0
        // to 6. Looking only at where a step ends misses the wall, so the body's path in between
        // has to be tested.
        body->SetVelocity({0, 0, 300});  // 6 m a step
        w.Steps(3);
        if (mode == CollisionDetectionMode::Discrete)
            EXPECT_GT(shot->transform().position().z, 5.0f) << "a discrete body tunnels";
        else
            EXPECT_LT(shot->transform().position().z, 5.0f) << "a continuous one is stopped";
    }
}
