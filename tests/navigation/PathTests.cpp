/*
 * Checks what path queries report on two islands split by a gap: a complete, partial or invalid
 * path, and the corners that come with it. The first test asks the navigation world with a table
 * of endpoints. The second asks through an agent, which starts from its own position and has to be
 * placed by a stepped frame first.
 */
#include <gtest/gtest.h>

#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;

namespace {
// Two islands, west (x < -1) and east (x > 1), and on the west one a wall from z = -6 to z = 6 at x = -5.
NavMeshBuildRequest Islands() {
    // The ground blocks span x from -11 to -1 and from 1 to 11, leaving a 2 m gap. The wall is 12
    // deep on ground 20 deep, so 4 m stay free at either end to walk round it.
    NavMeshBuildSources src;
    src.boxes.push_back(Block(-6, 0, Vector3(10, 1, 20)));
    src.boxes.push_back(Block(6, 0, Vector3(10, 1, 20)));
    src.boxes.push_back(Block(-5, 0, Vector3(0.6f, 2, 12), 2.0f));
    return Request(src);
}
}  // namespace

TEST(NavigationPaths, CompletePartialOrNone) {
    Scene s;
    s.Register(Islands());
    struct Case {
        const char* name;
        Vector3 from, to;
        bool found;
        NavMeshPathStatus status;
        int minCorners;
    };
    // A goal on the other island still yields a path to the near edge, while (40, 0, 40) lies
    // outside the build bounds, which end at 15, and yields none.
    const Case cases[] = {
        {"open ground", {-3, 0, 8}, {-8, 0, 8}, true, NavMeshPathStatus::PathComplete, 2},
        {"round the wall", {-3, 0, 0}, {-8, 0, 0}, true, NavMeshPathStatus::PathComplete, 3},
        {"to the other island", {-3, 0, 0}, {6, 0, 0}, true, NavMeshPathStatus::PathPartial, 2},
        {"from off every mesh", {0, 30, 0}, {-8, 0, 0}, false, NavMeshPathStatus::PathInvalid, 0},
        {"to far off every mesh", {-3, 0, 0}, {40, 0, 40}, false, NavMeshPathStatus::PathInvalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshPath path;
        EXPECT_EQ(s.world.CalculatePath(c.from, c.to, AllAreas, path), c.found);
        EXPECT_EQ(path.status, c.status);
        EXPECT_GE(static_cast<int>(path.corners.size()), c.minCorners);
        if (c.status == NavMeshPathStatus::PathComplete) {
            EXPECT_NEAR(path.corners.back().x, c.to.x, 0.05f);
            EXPECT_NEAR(path.corners.back().z, c.to.z, 0.05f);
        }
        if (c.status == NavMeshPathStatus::PathPartial)
            EXPECT_LT(path.corners.back().x, -1.0f);  // ends on the west island, at its edge
    }
}

TEST(NavigationPaths, AnAgentCalculatesPathsFromWhereItStands) {
    Scene s;
    s.Register(Islands());
    NavMeshAgent* agent = s.Agent(Vector3(-3, 0, 0));
    NavMeshPath path;
    EXPECT_FALSE(agent->CalculatePath(Vector3(-8, 0, 0), path)) << "not placed before the first step";
    s.Frames(1);
    ASSERT_TRUE(agent->CalculatePath(Vector3(-8, 0, 0), path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -3.0f, 0.05f);
    // The straight line is 5 m, but going round the wall's end at z = 6 takes about 13 m, so the
    // bound holds with room to spare.
    EXPECT_GT(path.Length(), 5.0f + 2.0f);  // the detour round the wall

    ASSERT_TRUE(agent->CalculatePath(Vector3(6, 0, 0), path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);

    // The path still holds the partial result from the query before, so the checks below also show
    // that a failed query resets the status and empties the corners.
    EXPECT_FALSE(agent->CalculatePath(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0), path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());

    agent->SetEnabled(false);
    EXPECT_FALSE(agent->CalculatePath(Vector3(-8, 0, 0), path));
}
