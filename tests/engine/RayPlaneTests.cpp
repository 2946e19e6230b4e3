/*
 * Checks ray and plane geometry against results worked out by hand, first with a table of rays
 * against one level plane, then with single measurements.
 */
#include <gtest/gtest.h>

#include "platform/engine/Math.h"

using namespace Korvel::Engine;

TEST(RayAndPlane, RaycastsMeetThePlaneAheadBehindOrNever) {
    const Plane ground(Vector3(0, 2, 0), Vector3(0, 1, 0));  // y = 1, facing up
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float enter;
    };
    // The entry value is a length, because Ray normalises its direction: (0, -3, 0) from y = 5
    // meets y = 1 at 4, not at 4/3. The slanting ray falls 2 along a path of 2 * sqrt(2).
    const Case cases[] = {
        {"straight down from above", Ray({0, 5, 0}, {0, -3, 0}), true, 4.0f},
        {"slanting down", Ray({0, 3, 0}, {1, -1, 0}), true, 2.0f * std::sqrt(2.0f)},
        {"pointing away", Ray({0, 3, 0}, {0, 1, 0}), false, -2.0f},
        {"parallel", Ray({0, 3, 0}, {1, 0, 0}), false, 0.0f},
        {"from below, up", Ray({4, -1, 4}, {0, 1, 0}), true, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A miss must overwrite this too: with -2 for a plane behind the ray, with 0 for a
        // parallel one.
        float enter = 99;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
        if (c.hit)
            EXPECT_NEAR(c.ray.GetPoint(enter).y, 1.0f, 1e-5f);
    }
}

TEST(RayAndPlane, PlanesMeasureSidesAndProjectPoints) {
    const Plane wall(Vector3(0, 0, -1), Vector3(0, 0, 5));  // z = 5, facing -z
    EXPECT_NEAR(wall.GetDistanceToPoint(Vector3(1, 2, 3)), 2.0f, 1e-6f);
    EXPECT_TRUE(wall.GetSide(Vector3(0, 0, 0)));
    EXPECT_FALSE(wall.GetSide(Vector3(0, 0, 9)));
    EXPECT_TRUE(ExactlyEqual(wall.ClosestPointOnPlane(Vector3(1, 2, 3)), Vector3(1, 2, 5)));
    // Three points running clockwise seen from above face up (the engine's winding).
    const Plane fromPoints(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0));
    EXPECT_NEAR(fromPoints.normal.y, 1.0f, 1e-6f);
    // Points on the plane satisfy dot(normal, point) + distance = 0, here 1 - 1.
    EXPECT_NEAR(fromPoints.distance, -1.0f, 1e-6f);
    EXPECT_TRUE(ExactlyEqual(Ray(Vector3::zero, Vector3(0, 0, 7)).direction, Vector3(0, 0, 1)));
}
