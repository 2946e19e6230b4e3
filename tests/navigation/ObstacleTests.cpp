/*
 * Checks that obstacles cut holes in the navigation mesh at the next stepped frame and give the
 * ground back once moved, disabled, destroyed or told to stop carving. The tests register a flat
 * 30 by 30 floor in a fresh Scene, place an obstacle, step frames and then probe points of the
 * mesh. A probe made before a frame is stepped still sees the old mesh, so the order of change,
 * Frames and probe matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;
using Korvel::Engine::Object;

namespace {
NavMeshBuildRequest OpenFloor() {
    return Request({{Floor(30, 30)}, {}});
}
// The sample may reach 0.3 m from the point, so a point expected to be blocked must lie deeper
// than that inside the hole.
bool Walkable(Scene& s, Vector3 at) {
    NavMeshHit hit;
    return s.world.SamplePosition(at, hit, 0.3f);
}
// Two corners are the start and end of a straight walk, and more mean that the path bends. The
// call's own result is dropped, so only the corner count speaks.
int CornersBetween(Scene& s, Vector3 from, Vector3 to) {
    NavMeshPath path;
    s.world.CalculatePath(from, to, AllAreas, path);
    return static_cast<int>(path.corners.size());
}
}  // namespace

TEST(NavigationObstacles, CarvingReroutesWalkingAgentsFromTheNextStep) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(-8, 0, 0));
    // An agent is put on the mesh by its first step, so this frame has to come before
    // SetDestination.
    s.Frames(1);
    const Vector3 target(8, 0, 0);
    agent->SetDestination(target);
    s.Frames(10);
    ASSERT_EQ(CornersBetween(s, agent->transform().position(), target), 2);

    // A wall across the walk, from z = -4 to z = 4.
    NavMeshObstacle* wall = s.Obstacle(Vector3(0, 1, 0), Vector3(1, 2, 8));
    EXPECT_EQ(CornersBetween(s, agent->transform().position(), target), 2) << "not before the next step";
    EXPECT_TRUE(Walkable(s, Vector3(0, 0, 0)));
    s.Frames(1);
    EXPECT_FALSE(Walkable(s, Vector3(0, 0, 0)));
    EXPECT_FALSE(Walkable(s, Vector3(0, 0, 3.5f)));
    EXPECT_TRUE(Walkable(s, Vector3(0, 0, 5.5f)));
    EXPECT_GT(CornersBetween(s, agent->transform().position(), target), 2);

    bool enteredWall = false;
    // The lambda runs once before each frame, so it also samples the agent's position along the
    // whole walk. 2000 frames at 1/50 s allow 40 s of game time.
    ASSERT_TRUE(s.FramesUntil(
        [&] {
            Vector3 p = agent->transform().position();
            // The wall is 1 by 8 around the origin, hence the half extents 0.5 and 4. Once true
            // the flag stays true, so a single bad frame is enough to fail.
            enteredWall = enteredWall || (std::fabs(p.x) < 0.5f && std::fabs(p.z) < 4.0f);
            return !agent->pathPending() && agent->remainingDistance() == 0.0f;
        },
        2000));
    EXPECT_FALSE(enteredWall);
    EXPECT_LT(Vector3::Distance(agent->transform().position(), target), 0.1f);

    // Switched off, the hole closes at the next step.
    wall->SetEnabled(false);
    EXPECT_FALSE(Walkable(s, Vector3(0, 0, 0)));
    s.Frames(1);
    EXPECT_TRUE(Walkable(s, Vector3(0, 0, 0)));
}

TEST(NavigationObstacles, ShapesCarveWhereTheirObjectIsNow) {
    struct Case {
        const char* name;
        NavMeshObstacle::Shape shape;
        Vector3 size;
        float radius;
        float yaw;
        Vector3 carved, open;
    };
    // The 4 by 1 box covers x up to 2 and z up to 0.5; turned by 90 degrees the two swap, and so
    // do the probes. The cylinder's carved point is 1.2 m out with a radius of 1, so the hole must
    // be wider than the shape itself.
    const Case cases[] = {
        {"box", NavMeshObstacle::Shape::Box, {4, 2, 1}, 0, 0, {1.8f, 0, 0}, {0, 0, 1.6f}},
        {"box turned a quarter", NavMeshObstacle::Shape::Box, {4, 2, 1}, 0, 90, {0, 0, 1.8f}, {1.6f, 0, 0}},
        {"cylinder", NavMeshObstacle::Shape::Cylinder, {}, 1.0f, 0, {0, 0, 1.2f}, {1.8f, 0, 1.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.Register(OpenFloor());
        NavMeshObstacle* obstacle = s.Obstacle(Vector3(0, 1, 0), c.size);
        obstacle->shape = c.shape;
        obstacle->radius = c.radius;
        obstacle->height = 2.0f;
        obstacle->transform().SetEulerAngles(Vector3(0, c.yaw, 0));
        s.Frames(1);
        EXPECT_FALSE(Walkable(s, c.carved));
        EXPECT_TRUE(Walkable(s, c.open));

        // Moved by 8 m: the old place opens and the new one closes, from the next step.
        obstacle->transform().SetPosition(Vector3(8, 1, 0));
        s.Frames(1);
        EXPECT_TRUE(Walkable(s, c.carved));
        EXPECT_FALSE(Walkable(s, c.carved + Vector3(8, 0, 0)));

        // Destroyed, it carves nothing from the next step on.
        Object::Destroy(obstacle->gameObject());
        s.Frames(2);
        EXPECT_TRUE(Walkable(s, c.carved + Vector3(8, 0, 0)));
    }
}

TEST(NavigationObstacles, AnObstacleThatStopsCarvingLiftsItsCut) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshObstacle* obstacle = s.Obstacle(Vector3(3, 1, 3), Vector3(2, 2, 2));
    s.Frames(1);
    EXPECT_FALSE(Walkable(s, Vector3(3, 0, 3)));
    obstacle->carving = false;
    s.Frames(1);
    EXPECT_TRUE(Walkable(s, Vector3(3, 0, 3)));
    // Carving is switched back on while the object is inactive, so the inactive object is the one
    // reason left for the floor to stay whole.
    obstacle->gameObject()->SetActive(false);
    obstacle->carving = true;
    s.Frames(1);
    EXPECT_TRUE(Walkable(s, Vector3(3, 0, 3))) << "an inactive object carves nothing";
    obstacle->gameObject()->SetActive(true);
    s.Frames(1);
    EXPECT_FALSE(Walkable(s, Vector3(3, 0, 3)));
}
