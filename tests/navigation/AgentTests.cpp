/*
 * Walks navigation agents over small built meshes and checks what they report and where they end
 * up. A typical test registers a mesh, creates an agent, runs one frame so that it attaches, gives
 * it a destination and then steps frames, because paths and walking advance in the navigation
 * step. Move, Warp, disabling and mesh removal are checked without a frame in between, since they
 * take effect at once. Agent ids, transforms and the world's crowd are compared with each other to
 * show that they stay in agreement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;
using Korvel::Engine::LogCapture;
using Korvel::Engine::LogSeverity;
using Korvel::Engine::Object;

namespace {
NavMeshBuildRequest OpenFloor() {
    return Request({{Floor(30, 30)}, {}});
}
// Measures distance on the ground plane only, because the built surface may lie slightly off the
// requested height.
float Flat(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z));
}
}  // namespace

TEST(NavigationAgents, ThePathIsPendingUntilTheNextNavigationStep) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    // This frame attaches the agent; the destination set afterwards then waits for the following
    // frame to be solved.
    s.Frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(Vector3(5, 0, 0)));
    EXPECT_TRUE(agent->pathPending());
    EXPECT_FALSE(agent->hasPath());
    // Infinity keeps an unsolved path from passing for an arrival, since no finite stopping
    // distance is as large.
    EXPECT_EQ(agent->remainingDistance(), std::numeric_limits<float>::infinity());
    s.Frames(1);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    // The goal is 5 m away, and the tolerance leaves room for the short stretch already walked in
    // this step.
    EXPECT_NEAR(agent->remainingDistance(), 5.0f, 0.2f);
    EXPECT_GT(agent->velocity().x, 0.0f);
}

TEST(NavigationAgents, ArrivesWithinItsStoppingDistanceAndStays) {
    for (float stopping : {0.0f, 1.5f}) {
        SCOPED_TRACE(stopping);
        Scene s;
        s.Register(OpenFloor());
        NavMeshAgent* agent = s.Agent(Vector3(-6, 0, 0));
        agent->stoppingDistance = stopping;
        s.Frames(1);
        const Vector3 target(6, 0, 0);
        ASSERT_TRUE(agent->SetDestination(target));
        ASSERT_TRUE(s.FramesUntil(
            [&] { return !agent->pathPending() && agent->remainingDistance() <= agent->stoppingDistance; }, 1500));
        // Arrival must report exactly zero here, not merely a small remainder, or the wait above
        // with a stopping distance of 0 could never end.
        if (stopping == 0.0f)
            EXPECT_EQ(agent->remainingDistance(), 0.0f);
        // The extra frames would reveal an agent that drifts or walks on after reporting arrival.
        s.Frames(100);
        const float left = Flat(agent->transform().position(), target);
        EXPECT_LE(left, stopping + 0.1f);
        // For a stopping distance of 1.5 the gap must lie between 1.2 and 1.6 m. For 0 the lower
        // limit is -0.3, which a distance always meets, so only the upper limit matters.
        EXPECT_GE(left, stopping - 0.3f) << "walked on past its stopping point";
        EXPECT_LT(agent->velocity().Magnitude(), 0.05f);
    }
}

TEST(NavigationAgents, AWalkToATargetAlreadyWithinTheStoppingDistanceArrivesWithoutAStep) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    agent->stoppingDistance = 1.5f;
    s.Frames(1);
    const Vector3 start = agent->transform().position();
    agent->SetDestination(Vector3(1, 0, 0));
    s.Frames(1);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_LE(agent->remainingDistance(), 1.5f);
    // The goal is 1 m off and the stopping distance 1.5 m, so the remaining distance is reported
    // in full although no walking is needed.
    EXPECT_NEAR(agent->remainingDistance(), 1.0f, 0.05f);
    EXPECT_LT(Flat(agent->transform().position(), start), 0.01f);
}

TEST(NavigationAgents, AStaleAgentIdNamesNothingAfterItsCrowdSlotIsReused) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* first = s.Agent(Vector3(-2, 0, 0), "First");
    s.Frames(1);
    const NavAgentId old = first->navigationId();
    ASSERT_EQ(s.world.AgentCrowdIndex(old), 0);
    // The id dies with this call, before any frame runs, which frees the crowd index for the
    // second agent.
    first->SetEnabled(false);
    EXPECT_FALSE(s.world.IsAgentAlive(old));

    NavMeshAgent* second = s.Agent(Vector3(3, 0, 0), "Second");
    s.Frames(1);
    const NavAgentId fresh = second->navigationId();
    EXPECT_EQ(s.world.AgentCrowdIndex(fresh), 0);  // DetourCrowd hands out the freed index again
    EXPECT_EQ(fresh.slot, old.slot);
    // Slot and crowd index are both reused, so equality of ids has to rest on more than the slot;
    // otherwise the old id would name the second agent.
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(s.world.IsAgentAlive(old));
    EXPECT_EQ(s.world.FindAgent(old), nullptr);
    EXPECT_EQ(s.world.AgentCrowdIndex(old), -1);
    EXPECT_FALSE(s.world.AgentMesh(old).valid());
    s.world.RemoveAgent(old);  // a stale removal leaves the new agent alone
    EXPECT_EQ(s.world.FindAgent(fresh), second);
    EXPECT_TRUE(second->isOnNavMesh());

    // Re-enabled, the first agent comes back under a new id.
    first->SetEnabled(true);
    s.Frames(1);
    EXPECT_NE(first->navigationId(), old);
    EXPECT_TRUE(first->isOnNavMesh());
}

TEST(NavigationAgents, AnAgentEnabledBeforeItsMeshAttachesWhenTheMeshArrives) {
    Scene s;
    NavMeshAgent* agent = s.Agent(Vector3(2, 0.6f, 3));
    // The destination is given while there is no mesh at all. It stays pending over the frames
    // below and is solved in the same step that attaches the agent.
    agent->SetDestination(Vector3(-4, 0, 3));
    s.Frames(3);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->pathPending());
    s.Register(OpenFloor());
    s.Frames(1);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.2f);  // placed on the surface
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
}

TEST(NavigationAgents, FollowsItsTransformWhenSomethingElseMovesIt) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    s.Frames(1);
    struct Case {
        const char* name;
        Vector3 to;
        bool onMesh;
    };
    // The order matters, as each case starts from the pose the previous one left. The third moves
    // an agent that is already off the mesh, and the fourth has to attach it again.
    const Case cases[] = {
        {"a teleport on the mesh", {4, 0, -3}, true},
        {"a streamed pose off every mesh", {60, 0, 60}, false},
        {"off the mesh again", {61, 0, 60}, false},
        {"back on the mesh", {-5, 0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent->transform().SetPosition(c.to);
        s.Frames(1);
        EXPECT_EQ(agent->isOnNavMesh(), c.onMesh);
        EXPECT_LT(Flat(agent->transform().position(), c.to), 0.05f) << "an agent off the mesh does not move";
        if (c.onMesh) {
            NavMeshPath path;
            // A path begins where the crowd believes the agent stands, so its first corner exposes
            // a crowd position that lagged behind the transform.
            ASSERT_TRUE(agent->CalculatePath(Vector3(0, 0, 0), path));
            EXPECT_LT(Flat(path.corners.front(), c.to), 0.05f) << "the crowd moved with the transform";
        }
    }
}

TEST(NavigationAgents, MoveSlidesAlongTheSurfaceAndIgnoresNonFiniteOffsets) {
    Scene s;
    NavMeshBuildSources src;
    src.boxes.push_back(Floor(30, 30));
    src.boxes.push_back(Block(3, 0, Vector3(1, 3, 20), 3.0f));  // a wall from x = 2.5 to 3.5
    s.Register(Request(src));
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    s.Frames(1);
    // Move acts at once, so the position is read without running a frame. Of the 10 m asked for
    // along x, the wall allows less than 2.1, while the 1 m along z is kept.
    agent->Move(Vector3(10, 0, 1));
    Vector3 p = agent->transform().position();
    EXPECT_LT(p.x, 2.5f - 0.4f);  // stopped by the wall, less the agent radius
    EXPECT_GT(p.x, 1.0f);
    EXPECT_NEAR(p.z, 1.0f, 0.05f);  // slid along it

    // The capture starts after the valid move, so the count of 2 stands for one warning per
    // rejected offset.
    LogCapture log(s.runtime.Logs());
    agent->Move(Vector3(std::numeric_limits<float>::infinity(), 0, 0));
    agent->Move(Vector3(0, std::numeric_limits<float>::quiet_NaN(), 0));
    // The comparison is exact because a rejected offset must not touch the position, not even by
    // rounding.
    EXPECT_TRUE(Korvel::Engine::ExactlyEqual(agent->transform().position(), p));
    EXPECT_EQ(log.Count(LogSeverity::Warning), 2u);
    s.Frames(1);
    EXPECT_TRUE(agent->isOnNavMesh());
}

TEST(NavigationAgents, WarpPutsTheAgentExactlyOnTheMeshAndDropsItsPath) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    s.Frames(1);
    agent->SetDestination(Vector3(10, 0, 10));
    s.Frames(2);
    NavMeshHit hit;
    // The sampled point serves as the reference, since the mesh surface need not lie at exactly y
    // = 0 and the requested height is 0.3.
    ASSERT_TRUE(s.world.SamplePosition(Vector3(-7, 0.3f, 4), hit, 1.0f));
    ASSERT_TRUE(agent->Warp(Vector3(-7, 0.3f, 4)));
    EXPECT_TRUE(Approximately(agent->transform().position(), hit.position, 1e-4f));
    EXPECT_FALSE(agent->hasPath());
    s.Frames(1);
    EXPECT_TRUE(Approximately(agent->transform().position(), hit.position, 1e-4f)) << "no path, no walk";
    // A target without mesh nearby makes Warp return false and leaves the agent where the earlier
    // warp put it.
    EXPECT_FALSE(agent->Warp(Vector3(100, 0, 100)));
    EXPECT_TRUE(Approximately(agent->transform().position(), hit.position, 1e-4f));
}

TEST(NavigationAgents, NonFiniteDestinationsAreIgnored) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    s.Frames(1);
    agent->SetDestination(Vector3(4, 0, 0));
    // The first walk has to be solved by now, or the pending and path checks below could not tell
    // it from the refused one.
    s.Frames(1);
    LogCapture log(s.runtime.Logs());
    EXPECT_FALSE(agent->SetDestination(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    EXPECT_TRUE(log.Contains(LogSeverity::Warning, "ignored"));
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath()) << "the walk under way goes on";
    EXPECT_NEAR(agent->destination().x, 4.0f, 1e-6f);
}

TEST(NavigationAgents, TurnsTowardsItsWalkAtItsAngularSpeed) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    agent->angularSpeed = 90.0f;
    s.Frames(1);
    agent->SetDestination(Vector3(0, 0, -10));  // straight behind it
    s.Frames(1);
    const float turned = Quaternion::Angle(Quaternion::identity, agent->transform().rotation());
    EXPECT_GT(turned, 0.0f);
    // At 50 steps a second, 90 degrees a second allows 1.8 degrees in one frame; the extra 0.01
    // absorbs rounding.
    EXPECT_LE(turned, 90.0f / 50 + 0.01f);
    // Half a turn at 1.8 degrees a frame takes 100 frames, so 150 are enough to face along -z.
    s.Frames(150);
    EXPECT_NEAR(agent->transform().forward().z, -1.0f, 0.05f);
}

TEST(NavigationAgents, AgentsLeaveWithTheirMeshAndComeBackOnAnother) {
    Scene s;
    NavMeshDataHandle mesh = s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(1, 0, 1));
    s.Frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_EQ(s.world.AgentMesh(agent->navigationId()), mesh);
    s.world.RemoveData(mesh);
    // Removing the mesh detaches the agent immediately; the two frames after it show that stepping
    // does not bring it back without a mesh.
    EXPECT_FALSE(agent->isOnNavMesh());
    s.Frames(2);
    EXPECT_FALSE(agent->isOnNavMesh());
    NavMeshDataHandle next = s.Register(OpenFloor());
    s.Frames(1);
    EXPECT_EQ(s.world.AgentMesh(agent->navigationId()), next);
    // The id is read before the destroy call, because the agent must not be used to look it up
    // afterwards.
    const NavAgentId id = agent->navigationId();
    Object::Destroy(agent->gameObject());
    EXPECT_FALSE(s.world.IsAgentAlive(id)) << "gone from the moment of the destroy call";
    s.Frames(1);
    EXPECT_FALSE(s.world.IsAgentAlive(id));
}

TEST(NavigationAgents, TwoRunsOfTheSameWalkEndAlikeToTheBit) {
    auto run = [] {
        Scene s;
        // Without worker threads the build lands after a fixed number of frames. With them the
        // landing frame would depend on thread timing, and the two runs could differ.
        s.world.workerThreads = false;
        auto op = s.world.BuildAsync(OpenFloor());
        NavMeshAgent* a = s.Agent(Vector3(-6, 0, -1), "A");
        NavMeshAgent* b = s.Agent(Vector3(6, 0, 1), "B");
        s.Frames(1);
        s.world.AddData(op->data());
        // One frame lets both agents, created before the mesh existed, attach before they get
        // their destinations.
        s.Frames(1);
        a->SetDestination(Vector3(6, 0, 1));
        b->SetDestination(Vector3(-6, 0, -1));
        s.Frames(40);
        // Placed 40 frames into the walk, so the comparison also covers a change to the world
        // while both agents are moving.
        s.Obstacle(Vector3(0, 1, 3), Vector3(2, 2, 2));
        s.Frames(200);
        return std::pair(a->transform().position(), b->transform().position());
    };
    auto first = run();
    auto second = run();
    EXPECT_TRUE(Korvel::Engine::ExactlyEqual(first.first, second.first));
    EXPECT_TRUE(Korvel::Engine::ExactlyEqual(first.second, second.second));
    // Two agents that never moved would also compare equal, so the walk itself has to be proved.
    EXPECT_GT(Vector3::Distance(first.first, Vector3(-6, 0, -1)), 5.0f) << "they did walk";
}

TEST(NavigationAgents, AStoppedAgentBrakesAndKeepsItsPath) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(-8, 0, 0));
    s.Frames(1);
    agent->SetDestination(Vector3(8, 0, 0));
    s.Frames(50);
    ASSERT_GT(agent->velocity().Magnitude(), 1.0f);
    // Only the flag changes; no new destination is set, so walking on after it is cleared shows
    // that the old path survived.
    agent->isStopped = true;
    s.Frames(60);
    EXPECT_LT(agent->velocity().Magnitude(), 0.01f);
    EXPECT_TRUE(agent->hasPath());
    const float left = agent->remainingDistance();
    // If the agent had already arrived, it would be standing still for that reason, and the
    // resumed walk would have nothing left to shorten.
    EXPECT_GT(left, 1.0f);
    agent->isStopped = false;
    s.Frames(20);
    EXPECT_LT(agent->remainingDistance(), left);
}

TEST(NavigationAgents, WithoutAutoBrakingAnAgentRunsPastItsStoppingPoint) {
    // Returns the distance to the goal once the agent has come to rest. With the goal at x = 10
    // and a stopping distance of 3, its stopping point is x = 7.
    auto finalGap = [](bool autoBraking) {
        Scene s;
        s.Register(OpenFloor());
        NavMeshAgent* agent = s.Agent(Vector3(-10, 0, 0));
        agent->stoppingDistance = 3.0f;
        agent->autoBraking = autoBraking;
        s.Frames(1);
        agent->SetDestination(Vector3(10, 0, 0));
        s.Frames(400);
        return Flat(agent->transform().position(), Vector3(10, 0, 0));
    };
    const float braked = finalGap(true), unbraked = finalGap(false);
    EXPECT_NEAR(braked, 3.0f, 0.3f);
    // Full speed up to the stopping point, then the deceleration of speed² / (2 × acceleration) ≈ 0.77 m.
    EXPECT_LT(unbraked, 3.0f - 0.4f);
    // With about 0.77 m of overrun the gap is near 3 - 0.77 = 2.23 m, inside the limits of 1.0 and
    // 2.6.
    EXPECT_GT(unbraked, 1.0f);
}

TEST(NavigationAgents, AgentsWalkingSideBySideEachReachTheirOwnGoal) {
    // The goals lie straight ahead of the starts, at z = ±0.75 for the first spacing and ±2 for
    // the second, so the routes never need to cross.
    for (float apart : {1.5f, 4.0f}) {
        SCOPED_TRACE(apart);
        Scene s;
        s.Register(OpenFloor());
        NavMeshAgent* left = s.Agent(Vector3(-8, 0, -apart / 2), "Left");
        NavMeshAgent* right = s.Agent(Vector3(-8, 0, apart / 2), "Right");
        s.Frames(1);
        const Vector3 leftGoal(8, 0, -apart / 2), rightGoal(8, 0, apart / 2);
        ASSERT_TRUE(left->SetDestination(leftGoal));
        ASSERT_TRUE(right->SetDestination(rightGoal));
        s.Frames(400);
        EXPECT_LT(Flat(left->transform().position(), leftGoal), 0.1f);
        EXPECT_LT(Flat(right->transform().position(), rightGoal), 0.1f);
        // Adding the two speeds bounds both at once, as neither can be negative.
        EXPECT_LT(left->velocity().Magnitude() + right->velocity().Magnitude(), 0.05f);
    }
}

TEST(NavigationAgents, AnAgentWhosePoseIsWrittenEachFrameKeepsItAmongNeighbours) {
    // A streamed copy passes right through an agent standing in its way: the stream decides where it is.
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* standing = s.Agent(Vector3(0, 0, 0), "Standing");
    NavMeshAgent* copy = s.Agent(Vector3(-3, 0, 0.1f), "Copy");
    for (NavMeshAgent* a : {standing, copy})
        a->radius = 0.3f;
    s.Frames(1);
    // The copy goes from x = -3 to 3 in steps of 0.1 m. At k = 30 it is only 0.1 m from the
    // standing agent, well within their joint radii of 0.6 m, so avoidance would push it if it had
    // any say.
    for (int k = 0; k <= 60; ++k) {
        const Vector3 streamed(-3.0f + 0.1f * k, 0, 0.1f);
        copy->transform().SetPosition(streamed);
        s.Frames(1);
        ASSERT_LT(Flat(copy->transform().position(), streamed), 1e-3f) << "frame " << k;
    }
}

TEST(NavigationAgents, AnAgentTakingOverFromItsOwnObstacleStartsWhereItStood) {
    Scene s;
    s.Register(OpenFloor());
    auto* go = Korvel::Engine::GameObject::Create("Player");
    go->transform().SetPosition(Vector3(2, 0, 1));
    auto* agent = go->AddComponent<NavMeshAgent>();
    // Agent and obstacle share one object, so the agent is off while the obstacle carves the
    // ground under it.
    agent->SetEnabled(false);
    agent->radius = 0.3f;
    auto* obstacle = go->AddComponent<NavMeshObstacle>();
    obstacle->shape = NavMeshObstacle::Shape::Cylinder;
    // With a height of 1.6, a centre at 0.8 makes the cylinder reach from the object's origin, at
    // floor level, up to 1.6 m.
    obstacle->center = Vector3(0, 0.8f, 0);
    obstacle->radius = 0.3f;
    obstacle->height = 1.6f;
    s.Frames(1);
    NavMeshHit hit;
    // The reach of 0.2 m is shorter than the obstacle's radius of 0.3 m, so from its centre the
    // query cannot get past the hole.
    ASSERT_FALSE(s.world.SamplePosition(Vector3(2, 0, 1), hit, 0.2f)) << "carved where it stands";
    // Both switches in one frame, in either order.
    for (bool agentFirst : {true, false}) {
        SCOPED_TRACE(agentFirst);
        // Read anew in each pass, because the move below shifts the player: the first pass starts
        // at x = 2 and ends near 2.5, the second ends near 3.
        const Vector3 stood = go->transform().position();
        // The first pass enables the agent while its obstacle is still on; the second does so only
        // after the obstacle is off.
        if (agentFirst)
            agent->SetEnabled(true);
        obstacle->SetEnabled(false);
        agent->SetEnabled(true);
        s.Frames(1);
        ASSERT_TRUE(agent->isOnNavMesh());
        EXPECT_LT(Flat(go->transform().position(), stood), 0.01f) << "pushed out by its own carve";
        agent->Move(Vector3(0.5f, 0, 0));
        EXPECT_NEAR(go->transform().position().x, stood.x + 0.5f, 0.01f);
        // Standing again: the carve comes back where it stops.
        agent->SetEnabled(false);
        obstacle->SetEnabled(true);
        s.Frames(1);
        ASSERT_FALSE(s.world.SamplePosition(go->transform().position(), hit, 0.2f));
    }
}

TEST(NavigationAgents, WithoutUpdateRotationAWalkingAgentKeepsItsHeading) {
    Scene s;
    s.Register(OpenFloor());
    NavMeshAgent* agent = s.Agent(Vector3(0, 0, 0));
    agent->updateRotation = false;
    s.Frames(1);
    agent->SetDestination(Vector3(-6, 0, -6));
    s.Frames(100);
    EXPECT_GT(Flat(agent->transform().position(), Vector3()), 3.0f);
    // The goal lies 135 degrees away from the initial forward direction, so turning of any real
    // extent would show.
    EXPECT_LT(Quaternion::Angle(Quaternion::identity, agent->transform().rotation()), 1e-3f);
}
