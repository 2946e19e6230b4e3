/*
 * Checks the engine's scalar, vector, quaternion and matrix math against values worked out by hand
 * or against a second way to reach the same result. The tests share no state, so they can run in
 * any order. Results that involve rounding mostly go through Near or SameRotation, whose failures
 * print the values with the PrintTo overloads; ExactlyEqual is used where no tolerance is wanted.
 * Rotations are compared by what they do to vectors, because q and -q turn them alike although ==
 * tells the two apart.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

// Readable failure messages.
void PrintTo(const Vector2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
// GoogleTest finds these overloads by argument-dependent lookup, so they have to stay in the
// namespace of the types they print.
void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ") euler ";
    // The Euler angles are added because the four raw components are hard to read as a turn. The
    // call relies on the Vector3 overload declared above.
    PrintTo(q.EulerAngles(), os);
}

namespace {

// Returns an AssertionResult instead of a bool so that a failing EXPECT_TRUE shows both vectors
// and the tolerance.
testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    if (Approximately(actual, expected, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(actual) << " is not within " << tolerance << " of "
                                       << testing::PrintToString(expected);
}

// The same rotation (q and -q included), within `degrees`.
testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected, float degrees = 0.01f) {
    // Quaternion::Angle snaps tiny angles to zero; compare on rotated axes as well so the check is not circular.
    bool axesMatch = Approximately(actual * Vector3::forward, expected * Vector3::forward, 1e-4f) &&
                     Approximately(actual * Vector3::up, expected * Vector3::up, 1e-4f);
    // Two turned axes settle a rotation, since the third follows from them, and q and -q turn them
    // the same way. The degrees argument loosens only the angle check; the axes keep their fixed
    // tolerance of 1e-4.
    if (axesMatch && Quaternion::Angle(actual, expected) <= degrees)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(actual) << " is not the rotation "
                                       << testing::PrintToString(expected);
}

TEST(Mathf, WrapsAndMeasuresAnglesTheShortWayRound) {
    struct Case {
        float current, target, delta;
    } cases[] = {{0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 540, 180}, {-720, 30, 30}};
    // The result is the signed short way: 350 to 10 is +20 and not -340, and full turns drop out,
    // so -720 to 30 is 750 - 720 = 30. An exact half turn comes back as +180, also for 0 to 540.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta) << c.current << " -> " << c.target;
    }
    // Repeat wraps negative input up into the range, where a plain fmod would give -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(725.0f, 360.0f), 5.0f);
    // The result is not wrapped: 350 + 20 * 0.5 gives 360, not 0. Callers that need a value below
    // 360 have to apply Repeat themselves.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // PingPong climbs to 2 and turns back, so 3 lands one below the top, at 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
}

TEST(Mathf, ClampsInterpolationAndRoundsHalvesToEven) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 2.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // An empty range would divide zero by zero; the answer is defined as 0.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 1.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    // Zero counts as positive, so Sign never returns 0 for it.
    EXPECT_FLOAT_EQ(Mathf::Sign(0.0f), 1.0f);
    // Halves go to the even neighbour: 2.5 falls to 2 while 3.5 rises to 4. Adding 0.5 and taking
    // the floor would turn 2.5 into 3.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    // Floor goes down for negative input as well, where a cast to int would cut -0.5 to 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(0.1f), 1);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(Mathf, SmoothDampReachesTheTargetWithoutOvershoot) {
    float position = 0.0f, velocity = 0.0f;
    float previous = position;
    for (int frame = 0; frame < 300; ++frame) {
        // SmoothDamp reads and updates velocity, so the same variable has to be carried from frame
        // to frame. The 300 frames make five seconds, and the position may neither pass 10 nor
        // move back on the way.
        position = Mathf::SmoothDamp(position, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        ASSERT_LE(position, 10.0f);
        ASSERT_GE(position, previous);
        previous = position;
    }
    EXPECT_NEAR(position, 10.0f, 1e-3f);

    // The vector form: a speed cap of 1 unit/s holds every frame, and without the cap the spring arrives.
    Vector3 point = Vector3::zero, pointVelocity = Vector3::zero;
    for (int frame = 0; frame < 120; ++frame) {
        Vector3 next = Vector3::SmoothDamp(point, {3, 0, 4}, pointVelocity, 0.2f, 1.0f / 60.0f, 1.0f);
        // The small extra over 1/60 allows for float rounding in the positions.
        ASSERT_LE(Vector3::Distance(point, next), 1.0f / 60.0f + 1e-5f) << "frame " << frame;
        point = next;
    }
    // Two seconds at no more than 1 unit/s cover at most about 2 of the 5 units to the target, so
    // passing 1.5 shows that the cap slows the movement without stalling it.
    EXPECT_GT(point.Magnitude(), 1.5f);
    for (int frame = 0; frame < 300; ++frame) {
        point = Vector3::SmoothDamp(point, {3, 0, 4}, pointVelocity, 0.2f, 1.0f / 60.0f);
    }
    EXPECT_TRUE(Near(point, {3, 0, 4}, 1e-3f));
}

TEST(Vector3, FollowsTheLeftHandedYUpConventions) {
    // The three products form a cycle: swapping the operands of any one would flip its sign. The
    // results must match exactly, since the axes consist of zeros and ones.
    EXPECT_TRUE(ExactlyEqual(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right));
    EXPECT_TRUE(ExactlyEqual(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up));
    EXPECT_TRUE(ExactlyEqual(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward));
    EXPECT_TRUE(ExactlyEqual(-Vector3::forward, Vector3::back));
    EXPECT_TRUE(ExactlyEqual(-Vector3::right, Vector3::left));
    EXPECT_TRUE(ExactlyEqual(-Vector3::up, Vector3::down));
    // Turning from forward to right is clockwise seen from above.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f);
    // The axis argument gives the angle its sign, so the mirrored turn measures -90 about the same
    // up vector.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f);
}

TEST(Vector3, MeasuresLengthsAndAngles) {
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(1, 2, 2).SqrMagnitude(), 9.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_TRUE(Near(Vector3(0, 0, 7).Normalized(), Vector3::forward));
    EXPECT_TRUE(ExactlyEqual(Vector3(1e-6f, 0, 0).Normalized(), Vector3::zero)) << "too short to have a direction";

    // The last two rows have no usable direction: 1e-20 squared is 1e-40, below float's normal
    // range. They expect 0, and since EXPECT_NEAR fails on NaN, they also catch a division by a
    // vanished length.
    struct Case {
        Vector3 from, to;
        float degrees;
    } cases[] = {
        {Vector3::right, Vector3::up, 90}, {Vector3::forward, Vector3::back, 180}, {{1, 1, 0}, {2, 2, 0}, 0},
        {{1, 0, 0}, {1, 1, 0}, 45},        {Vector3::zero, Vector3::forward, 0},   {{1e-20f, 0, 0}, Vector3::up, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-3f)
            << testing::PrintToString(c.from) << " to " << testing::PrintToString(c.to);
    }
}

TEST(Vector3, MovesClampsAndProjects) {
    EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, {10, 0, 0}, 3), {3, 0, 0}));
    // The distance is 3 and the step 3.5, so the target itself has to be returned, without any
    // rounding.
    EXPECT_TRUE(ExactlyEqual(Vector3::MoveTowards(Vector3::zero, {1, 2, 2}, 3.5f), {1, 2, 2})) << "never past";
    EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, {10, 0, 0}, -2), {-2, 0, 0})) << "negative moves away";

    // The length is 50, so the vector is scaled by 5/50. The next one has length 5, under the
    // limit of 6, and must come back untouched.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
    EXPECT_TRUE(ExactlyEqual(Vector3::ClampMagnitude({0, 3, 4}, 6), {0, 3, 4}));

    // The dot product 15 is divided by the normal's squared length 9 and multiplied by its 3,
    // which removes 5 from y. Treating the normal as a unit vector would remove 45.
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 5, 2}, {0, 3, 0}), {1, 0, 2})) << "normal need not be unit";
    // A zero normal defines no plane; the vector is returned as it is instead of being divided by
    // zero.
    EXPECT_TRUE(ExactlyEqual(Vector3::ProjectOnPlane({1, 5, 2}, Vector3::zero), {1, 5, 2}));
    // The direction's sign cancels out: the dot product -4 over the squared length 4 is -1, and -1
    // times -2 is 2.
    EXPECT_TRUE(Near(Vector3::Project({1, 5, 2}, {0, 0, -2}), {0, 0, 2}));
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up), {1, 1, 0}));

    EXPECT_TRUE(ExactlyEqual(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 1.5f), {10, 20, 30})) << "t is clamped";
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, -0.5f), {-5, -10, -15}));
    EXPECT_TRUE(ExactlyEqual(Vector3::Min({1, 5, 3}, {4, 2, 6}), {1, 2, 3}));
    EXPECT_TRUE(ExactlyEqual(Vector3::Max({1, 5, 3}, {4, 2, 6}), {4, 5, 6}));
}

TEST(Vector3, EqualityIsApproximateAsInTheEngine) {
    // A difference of about 5e-6 counts as equal and one of about 2e-5 does not. Equality with a
    // tolerance is not transitive, so code that needs exact identity has to use ExactlyEqual.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000005f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.00002f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.00002f));
    EXPECT_FALSE(ExactlyEqual(Vector3(1, 2, 3), Vector3(1, 2, 3.000005f)));
    EXPECT_TRUE(Vector2(1, 2) == Vector2(1.000001f, 2));
}

TEST(Vector2, CoversThePlaneOperations) {
    EXPECT_FLOAT_EQ(Vector2(3, 4).Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f) << "counter-clockwise is positive";
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f);
    EXPECT_TRUE(ExactlyEqual(Vector2::Perpendicular(Vector2::right), Vector2::up));
    EXPECT_TRUE(Vector2::MoveTowards({0, 0}, {0, 10}, 4) == Vector2(0, 4));
    EXPECT_TRUE(Vector2::ClampMagnitude({30, 40}, 5) == Vector2(3, 4));
    // Converting to two dimensions drops z, and converting back fills it with 0, so a round trip
    // loses the depth.
    EXPECT_TRUE(ExactlyEqual(Vector2(Vector3(1, 2, 3)), Vector2(1, 2)));
    EXPECT_TRUE(ExactlyEqual(Vector3(Vector2(1, 2)), Vector3(1, 2, 0)));
}

TEST(Quaternion, EulerRotatesAboutZThenXThenY) {
    // A positive x angle tips forward down, a positive y angle turns it right, and a positive z
    // angle turns right up.
    struct Case {
        Vector3 euler, input, output;
    } cases[] = {
        {{0, 90, 0}, Vector3::forward, Vector3::right},
        {{0, -90, 0}, Vector3::forward, Vector3::left},
        {{0, 180, 0}, Vector3::forward, Vector3::back},
        {{90, 0, 0}, Vector3::forward, Vector3::down},
        {{-90, 0, 0}, Vector3::forward, Vector3::up},
        {{0, 0, 90}, Vector3::right, Vector3::up},
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        // These two tell the order apart: Z first turns up to left, then Y turns left to forward...
        {{0, 90, 90}, Vector3::up, Vector3::forward},
        // ...and Z turns right to up before X turns up to forward.
        {{90, 0, 90}, Vector3::right, Vector3::forward},
        {{0, 45, 0}, Vector3::forward, Vector3(1, 0, 1).Normalized()},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.output)) << "Euler" << testing::PrintToString(c.euler);
    }
    // In a product the rightmost factor turns a vector first, so Y * X * Z applies Z, then X, then
    // Y. The three angles differ in size and sign, so a swapped order or a flipped axis shows up.
    Quaternion composed = Quaternion::AngleAxis(-70, Vector3::up) * Quaternion::AngleAxis(25, Vector3::right) *
                          Quaternion::AngleAxis(130, Vector3::forward);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(25, -70, 130), composed));
}

TEST(Quaternion, EulerAnglesComeBackInZeroTo360) {
    // The result need not repeat the input. A pitch of 100 goes past the pole and returns as 180 -
    // 100 = 80 with y and z both turned by 180. At x = 90 and 270, y and z turn about the same
    // line, and these rows expect the whole turn in y.
    struct Case {
        Vector3 euler, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},  {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},     {{0, 0, -45}, {0, 0, 315}},    {{0, 360, 0}, {0, 0, 0}},
        {{0, 720.5f, 0}, {0, 0.5f, 0}}, {{100, 0, 0}, {80, 180, 180}}, {{90, 30, 0}, {90, 30, 0}},
        {{270, 30, 0}, {270, 30, 0}},
    };
    for (const auto& c : cases) {
        Vector3 actual = Quaternion::Euler(c.euler).EulerAngles();
        // Near compares plain numbers and knows nothing of wrapping, so 359.99 would fail where 0
        // is expected.
        EXPECT_TRUE(Near(actual, c.expected, 2e-3f)) << "Euler" << testing::PrintToString(c.euler);
    }

    // Across a grid, including the poles: every angle lands in [0, 360) and names the same rotation.
    for (float ex = -180; ex <= 180; ex += 15) {
        // The steps are whole numbers that a float holds exactly, so the loops do reach their
        // upper ends: 25 * 17 * 13 = 5525 combinations.
        for (float ey = -360; ey <= 360; ey += 45) {
            for (float ez = -180; ez <= 180; ez += 30) {
                Quaternion q = Quaternion::Euler(ex, ey, ez);
                Vector3 angles = q.EulerAngles();
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(angles[i], 0.0f);
                    // The upper bound is strict: a full turn has to come back as 0, never as 360.
                    ASSERT_LT(angles[i], 360.0f);
                }
                // The angles are turned back into a rotation before the comparison, because
                // several triples name the same one. The wider limit applies to the angle check
                // alone.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(angles), q, 0.05f))
                    << ex << ", " << ey << ", " << ez << " came back as " << testing::PrintToString(angles);
            }
        }
    }
}

TEST(Quaternion, LookRotationFacesForwardAndKeepsUpUp) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward), Quaternion::identity));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
    // The direction need not be a unit vector.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, 0, -5}), Quaternion::Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
    // The second argument says where up should point: to the right here, which is a roll of -90.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward, Vector3::right), Quaternion::Euler(0, 0, -90)));
    // A zero direction has nothing to face, so the result is no rotation at all.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity));
    // Looking straight down: up is parallel, so it falls back to the shortest turn from forward.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::down), Quaternion::Euler(90, 0, 0)));

    // The dot product of these two is 0.6 + 1 - 0.6 = 1, so the up hint is not at a right angle to
    // forward. The resulting up has to be straightened until it is, while still leaning toward the
    // hint.
    Vector3 forward(2, 1, -3), upwards(0.3f, 1, 0.2f);
    Quaternion q = Quaternion::LookRotation(forward, upwards);
    EXPECT_TRUE(Near(q * Vector3::forward, forward.Normalized()));
    Vector3 up = q * Vector3::up;
    EXPECT_NEAR(Vector3::Dot(up, forward), 0.0f, 1e-5f);
    EXPECT_GT(Vector3::Dot(up, upwards), 0.0f);
    EXPECT_NEAR(Vector3::Dot(Vector3::Cross(Vector3::Cross(forward, upwards), up), up), 0.0f, 1e-5f)
        << "up stays in the plane of forward and upwards";
}

TEST(Quaternion, FromToRotationTurnsOneDirectionOntoTheOther) {
    // Two rows are parallel and three are opposite. In both situations the cross product is zero
    // and gives no axis; for opposite directions any perpendicular axis makes a correct half turn,
    // so the test checks the outcome and not the axis.
    struct Case {
        Vector3 from, to;
    } cases[] = {{Vector3::forward, Vector3::right}, {{1, 2, 3}, {-4, 0.5f, 2}},      {Vector3::up, {0, 5, 0}},
                 {Vector3::forward, Vector3::back},  {Vector3::right, Vector3::left}, {{1, 1, 1}, {-2, -2, -2}}};
    for (const auto& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized()))
            << testing::PrintToString(c.from) << " to " << testing::PrintToString(c.to);
        // The turn must be no larger than the angle between the directions. Without this check, a
        // rotation with an extra twist about the target direction would pass as well.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 0.05f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity));
}

TEST(Quaternion, InverseAngleAndAxisAgree) {
    Quaternion q = Quaternion::Euler(30, 60, -45);
    Vector3 v(1, -2, 3);
    // The product is not commutative: q acts on the vector first, and its inverse then undoes
    // that.
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
    EXPECT_FLOAT_EQ(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90.0f);
    EXPECT_FLOAT_EQ(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f) << "q and -q are one rotation";
    // For this reason, code that asks whether two orientations match should use Angle rather than
    // ==.
    EXPECT_FALSE(q == Quaternion(-q.x, -q.y, -q.z, -q.w)) << "but == compares signs, as the engine does";

    float angle;
    Vector3 axis;
    // Both values come back through reference parameters. The axis goes in with length 2 and is
    // expected back with length 1.
    Quaternion::AngleAxis(75, {0, 2, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3::up));
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::zero), Quaternion::identity));
    // A zero quaternion cannot be scaled to length one, so identity stands in for it.
    EXPECT_TRUE(ExactlyEqual(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity));
    Quaternion scaled = Quaternion::Normalize({0, 0, 0, 3});
    EXPECT_FLOAT_EQ(scaled.w, 1.0f);
}

TEST(Quaternion, SlerpAndRotateTowardsTakeTheShortArc) {
    Quaternion a = Quaternion::identity, b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b)) << "t is clamped";
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // The end is -b, the same orientation as b but on the far side. Without flipping a sign, the
    // interpolation would take the long way and be at Euler(0, -135, 0) halfway.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, {-b.x, -b.y, -b.z, -b.w}, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Halfway, a normalized straight blend and the arc agree by symmetry, so this row says nothing
    // about other values of t.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // With equal ends the angle is zero, and the usual slerp formula would divide by its sine.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(b, b, 0.3f), b));

    Quaternion step = Quaternion::RotateTowards(a, b, 30);
    EXPECT_TRUE(SameRotation(step, Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 500), b)) << "never past";
    // A negative step turns away from the target, so it goes from 0 to -30 instead of toward 90.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, -30), Quaternion::Euler(0, -30, 0)));
    Quaternion turning = a;
    // Nine steps of 10 degrees cover the 90; the tenth has to stay at the target without passing
    // it.
    for (int i = 0; i < 10; ++i)
        turning = Quaternion::RotateTowards(turning, b, 10);
    EXPECT_TRUE(SameRotation(turning, b));
}

TEST(Matrix4x4, ComposesTransformsLikeAParentChain) {
    Vector3 position(1, 2, 3), scale(2, 3, 0.5f);
    Quaternion rotation = Quaternion::Euler(10, 70, -20);
    Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    Vector3 point(0.5f, -1, 4);

    // TRS scales first, then rotates, then moves. The scale differs per axis, so scaling after the
    // rotation would give another point.
    EXPECT_TRUE(Near(trs.MultiplyPoint3x4(point), position + rotation * Vector3::Scale(scale, point)));
    EXPECT_TRUE(Near(trs.MultiplyPoint(point), trs.MultiplyPoint3x4(point)));
    // A vector is a direction with a length, so the position plays no part.
    EXPECT_TRUE(Near(trs.MultiplyVector(point), rotation * Vector3::Scale(scale, point)));
    EXPECT_TRUE(Near(trs.GetPosition(), position));
    EXPECT_TRUE(Near(trs.LossyScale(), scale));
    EXPECT_TRUE(SameRotation(trs.Rotation(), rotation));

    EXPECT_TRUE(Near(trs.Inverse().MultiplyPoint3x4(trs.MultiplyPoint3x4(point)), point));
    Matrix4x4 product = trs * trs.Inverse();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
    // Rotation and translation leave the determinant alone, so only the scale counts: 2 * 3 * 0.5
    // = 3.
    EXPECT_NEAR(trs.Determinant(), scale.x * scale.y * scale.z, 1e-4f);
    // A scale of 0 on y flattens space and cannot be undone; the inverse is still expected to have
    // a zero position.
    EXPECT_TRUE(ExactlyEqual(Matrix4x4::Scale({1, 0, 1}).Inverse().GetPosition(), Vector3::zero)) << "singular";

    // A child under a parent: world = parent * local, and the rotations compose the same way.
    Quaternion childRotation = Quaternion::Euler(0, 0, 45);
    Matrix4x4 parent = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one);
    Matrix4x4 world = parent * Matrix4x4::TRS({0, 0, 5}, childRotation, Vector3::one);
    // The parent's quarter turn takes the local (0, 0, 5) to (5, 0, 0), and its position adds 10.
    // The child's own roll does not affect where it stands.
    EXPECT_TRUE(Near(world.GetPosition(), {15, 0, 0})) << "five ahead of a parent facing right";
    EXPECT_TRUE(SameRotation(world.Rotation(), Quaternion::Euler(0, 90, 0) * childRotation));
    EXPECT_TRUE(Near((Matrix4x4::Translate({1, 2, 3}) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(scale))
                         .MultiplyPoint3x4(point),
                     trs.MultiplyPoint3x4(point)));
}

}  // namespace
}  // namespace Korvel::Engine
