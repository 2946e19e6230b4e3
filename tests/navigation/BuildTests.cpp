/*
 * Builds navigation meshes from boxes and triangle meshes and checks the result, mostly by
 * sampling points on it. BuildNavMeshData is called directly for the raw data, while Scene
 * registers that data with a world for queries, handles and asynchronous delivery. The tests
 * compare data built on different threads, provoke refused requests, and check that stale handles
 * have no effect. An asynchronous result becomes visible only in a step of the world, so those
 * tests run frames before reading it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;
using Korvel::Engine::LogCapture;
using Korvel::Engine::LogSeverity;

namespace {
// A cluttered yard: a floor and a scatter of blocks from a fixed seed.
NavMeshBuildRequest Yard(uint64_t seed = 7, int blocks = 40) {
    NavMeshBuildSources src;
    src.boxes.push_back(Floor(30, 20));
    Korvel::Engine::RandomSource random(seed);
    for (int i = 0; i < blocks; ++i) {
        // Centres stay at least 1 m inside the edges of the 30 by 20 floor.
        float x = random.Range(-14.0f, 14.0f), z = random.Range(-9.0f, 9.0f);
        BoxSource b = Block(x, z, Vector3(random.Range(0.5f, 2.0f), random.Range(0.3f, 2.0f), random.Range(0.5f, 2.0f)),
                            1.0f);
        // The rotation is multiplied on the right, so it turns the block about its own origin
        // instead of swinging it round the world's.
        b.matrix = b.matrix * Matrix4x4::Rotate(Quaternion::Euler(0, random.Range(0.0f, 90.0f), 0));
        src.boxes.push_back(b);
    }
    // The bounds are 2 m longer than the floor each way, which leaves a margin of 1 m on every
    // side.
    return Request(src, {32, 10, 22});
}
}  // namespace

TEST(NavigationBuild, ASampleNearABoxSnapsToTheFloorOutsideIt) {
    Scene s;
    NavMeshBuildSources src;
    src.boxes.push_back(Floor(20, 20));
    src.boxes.push_back(Block(0, 0, Vector3(2, 2, 2), 2.0f));
    s.Register(Request(src));
    NavMeshHit hit;
    // The query point is inside the box's footprint. Ground starts no nearer than 1.4 m from the
    // centre, so it is at least 1.4 - 0.3 = 1.1 m away: within a reach of 3, but beyond the 0.5
    // tried below.
    ASSERT_TRUE(s.world.SamplePosition(Vector3(0.3f, 0.0f, 0.2f), hit, 3.0f));
    // Outside the box grown by the agent radius (less a voxel of contour simplification), on the floor.
    EXPECT_GE(std::max(std::fabs(hit.position.x), std::fabs(hit.position.z)), 1.4f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f);
    EXPECT_LE(hit.distance, 3.0f);
    EXPECT_EQ(hit.mask, 1 << WalkableArea);
    // Too small a reach finds nothing; the box's own top is too small an island to keep.
    EXPECT_FALSE(s.world.SamplePosition(Vector3(0.3f, 0.0f, 0.2f), hit, 0.5f));
    EXPECT_FALSE(s.world.SamplePosition(Vector3(0, 2, 0), hit, 0.4f));
}

TEST(NavigationBuild, SameRequestGivesBitIdenticalDataOnAnyThread) {
    const NavMeshBuildRequest request = Yard();
    auto first = BuildNavMeshData(request);
    std::shared_ptr<NavMeshData> onWorker;
    // Joining at once keeps the captured references valid and makes sure onWorker is written
    // before it is read.
    std::thread([&] { onWorker = BuildNavMeshData(request); }).join();
    ASSERT_TRUE(first->Succeeded()) << first->error;
    EXPECT_FALSE(first->Empty());
    EXPECT_TRUE(first->SameMesh(*BuildNavMeshData(request)));
    EXPECT_TRUE(first->SameMesh(*onWorker));
    // The comparison sees a block moved by a couple of voxels.
    NavMeshBuildRequest moved = request;
    // Box 0 is the floor, so this shifts the first scattered block, by 0.4 m along x.
    moved.sources.boxes[1].matrix(0, 3) += 0.4f;
    EXPECT_FALSE(first->SameMesh(*BuildNavMeshData(moved)));
}

TEST(NavigationBuild, MeshSourcesBuildLikeTheBoxesTheyDescribe) {
    // The floor's top face as two triangles, wound clockwise seen from above.
    MeshSource quad;
    quad.vertices = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
    // For the first triangle, the edges from vertex 0 are (0, 0, 20) and (20, 0, 20). Their cross
    // product is (0, 400, 0), which points up and marks a floor.
    quad.indices = {0, 2, 3, 0, 3, 1};
    NavMeshBuildSources src;
    src.meshes.push_back(quad);
    Scene s;
    s.Register(Request(src));
    NavMeshHit hit;
    EXPECT_TRUE(s.world.SamplePosition(Vector3(5, 0.3f, 5), hit, 0.5f));
    // Seen from below the same quad is a ceiling: nothing to walk on.
    MeshSource flipped = quad;
    // Swapping the last two indices of each triangle turns its normal from up to down.
    flipped.indices = {0, 3, 2, 0, 1, 3};
    NavMeshBuildSources below;
    below.meshes.push_back(flipped);
    Scene t;
    t.Register(Request(below));
    EXPECT_FALSE(t.world.SamplePosition(Vector3(5, 0.3f, 5), hit, 0.5f));
}

TEST(NavigationBuild, RefusedRequestsEndEmptyAndFailedWithTheReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(NavMeshBuildRequest&)> spoil;
        const char* reason;
    };
    // Each case damages one thing in an otherwise valid request, and its reason is a fragment that
    // must occur in the error text.
    const Case cases[] = {
        {"non-finite box matrix", [&](auto& r) { r.sources.boxes[0].matrix(1, 3) = nan; }, "non-finite matrix"},
        {"non-finite box size", [&](auto& r) { r.sources.boxes[0].size.x = inf; }, "non-finite size"},
        {"non-finite mesh matrix",
         [&](auto& r) {
             // The added triangle is sound and faces up, so only the matrix entry set next can
             // cause the refusal.
             r.sources.meshes.push_back(MeshSource{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}});
             r.sources.meshes[0].matrix(0, 0) = inf;
         },
         "non-finite matrix"},
        {"non-finite vertex",
         [&](auto& r) { r.sources.meshes.push_back(MeshSource{{{0, nan, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}}); },
         "non-finite vertex"},
        {"index past the vertices",
         [&](auto& r) { r.sources.meshes.push_back(MeshSource{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 3}}); },
         "index outside"},
        {"bounds over the cell cap", [&](auto& r) { r.bounds.size = Vector3(5000, 10, 10); }, "exceed the cap"},
        {"bounds over the column cap", [&](auto& r) { r.bounds.size = Vector3(600, 10, 600); }, "exceed the cap"},
        {"empty bounds", [&](auto& r) { r.bounds.size.y = 0; }, "positive size"},
        {"non-finite bounds", [&](auto& r) { r.bounds.center.z = nan; }, "finite"},
        {"non-finite radius", [&](auto& r) { r.settings.radius = nan; }, "agent settings"},
        {"vertical slope", [&](auto& r) { r.settings.maxSlope = 90; }, "agent settings"},
        {"unknown area", [&](auto& r) { r.sources.boxes[0].area = 16; }, "unknown area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh request, so earlier damage does not carry over.
        NavMeshBuildRequest request = Request({{Floor(20, 20)}, {}});
        c.spoil(request);
        auto data = BuildNavMeshData(request);
        EXPECT_FALSE(data->Succeeded());
        EXPECT_TRUE(data->Empty());
        EXPECT_NE(data->error.find(c.reason), std::string::npos) << data->error;

        // Through the world: logged at once, delivered empty and failed at the next step, and registering it
        // gives a mesh that answers nothing.
        Scene s;
        LogCapture log(s.runtime.Logs());
        // The refusal is logged inside this call, but the operation still completes only in a
        // step, as a successful build does.
        auto op = s.world.BuildAsync(request);
        EXPECT_TRUE(log.Contains(LogSeverity::Error, c.reason));
        EXPECT_FALSE(op->isDone());
        s.Frames(1);
        ASSERT_TRUE(op->isDone());
        EXPECT_FALSE(op->data()->Succeeded());
        s.world.AddData(op->data());
        NavMeshHit hit;
        EXPECT_FALSE(s.world.SamplePosition(Vector3::zero, hit, 5.0f));
    }
}

TEST(NavigationBuild, AsynchronousBuildCompletesOnTheMainThreadInAStep) {
    Scene s;
    const NavMeshBuildRequest request = Yard();
    const auto mainThread = std::this_thread::get_id();
    int calls = 0;
    // The count shows that the callback runs once, and the checks inside show that it runs on the
    // stepping thread with the operation already done.
    auto op = s.world.BuildAsync(request, [&](const NavMeshBuildOperation& done) {
        ++calls;
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_TRUE(done.isDone());
    });
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->data(), nullptr);
    // The build runs for an unknown time on a worker, so this waits for it to land instead of
    // counting frames.
    ASSERT_TRUE(s.FramesUntilLanded([&] { return op->isDone(); }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(op->data()->Succeeded());
    EXPECT_TRUE(op->data()->SameMesh(*BuildNavMeshData(request)));
    // Further steps must not deliver the finished operation a second time.
    s.Frames(2);
    EXPECT_EQ(calls, 1);
}

TEST(NavigationData, RemovalIsOnceAndStaleHandlesNameNothing) {
    Scene s;
    NavMeshBuildRequest floor = Request({{Floor(10, 10)}, {}});
    NavMeshDataHandle first = s.Register(floor);
    ASSERT_TRUE(s.world.Contains(first));
    EXPECT_TRUE(s.world.RemoveData(first));
    // The result tells whether something was removed, so a repeated call returns false and leaves
    // the count alone.
    EXPECT_FALSE(s.world.RemoveData(first));
    EXPECT_EQ(s.world.DataCount(), 0u);

    // The slot is reused under a new generation: the old handle still removes nothing.
    NavMeshDataHandle second = s.Register(floor);
    EXPECT_EQ(second.slot, first.slot);
    EXPECT_NE(second, first);
    EXPECT_FALSE(s.world.RemoveData(first));
    EXPECT_TRUE(s.world.Contains(second));
    NavMeshHit hit;
    EXPECT_TRUE(s.world.SamplePosition(Vector3::zero, hit, 1.0f));
    // A default handle was never given out, so it must not match the mesh that is still
    // registered.
    EXPECT_FALSE(s.world.RemoveData(NavMeshDataHandle{}));
}

TEST(NavigationData, QueriesSpanEveryRegisteredMesh) {
    Scene s;
    // The two platforms cover x from -25 to -15 and from 15 to 25 at heights 0 and 3. The origin
    // is about 15 m from either, so a reach of 5 finds nothing there.
    s.Register(Request({{Block(-20, 0, Vector3(10, 1, 10))}, {}}, {12, 10, 12}, {-20, 0, 0}));
    s.Register(Request({{Block(20, 0, Vector3(10, 1, 10), 3.0f)}, {}}, {12, 10, 12}, {20, 2, 0}));
    NavMeshHit hit;
    ASSERT_TRUE(s.world.SamplePosition(Vector3(-20, 0, 0), hit, 1.0f));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f);
    ASSERT_TRUE(s.world.SamplePosition(Vector3(20, 3, 0), hit, 1.0f));
    EXPECT_NEAR(hit.position.y, 3.0f, 0.2f);
    EXPECT_FALSE(s.world.SamplePosition(Vector3(0, 0, 0), hit, 5.0f));
    // Through the engine-style static entry points too.
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(18, 3, 1), hit, 1.0f));
}

TEST(NavigationBuild, NoGroundIsWalkableInsideABoxHoweverTallOrTurned) {
    struct Case {
        const char* name;
        float height, yaw, roll;
    };
    // Heights on both sides of the agent's own matter, since a low box leaves no standing room
    // inside while a tall one could hide a walkable floor.
    const Case cases[] = {
        {"lower than an agent", 1.5f, 0, 0},
        {"taller than an agent", 3.0f, 0, 0},
        {"a tall tower", 8.0f, 0, 0},
        {"turned about the vertical", 3.0f, 30, 0},
        {"tipped over a little", 3.0f, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        NavMeshBuildSources src;
        src.boxes.push_back(Floor(20, 20));
        BoxSource shed = Block(0, 0, Vector3(4, c.height, 4), c.height);
        shed.matrix = shed.matrix * Matrix4x4::Rotate(Quaternion::Euler(0, c.yaw, c.roll));
        src.boxes.push_back(shed);
        s.Register(Request(src, {30, 20, 30}));
        NavMeshHit hit;
        // In an upright 4 by 4 box this point is at least 1.29 m from any side, also when turned,
        // so a reach of 0.4 cannot slip out to the open floor.
        EXPECT_FALSE(s.world.SamplePosition(Vector3(0.5f, 0.0f, 0.5f), hit, 0.4f)) << "the floor under it";
        EXPECT_TRUE(s.world.SamplePosition(Vector3(6, 0, 6), hit, 0.4f)) << "the floor beside it";
        // Tipping slopes the lid and shifts its centre, so the expected height of the lid holds
        // only for the upright cases.
        if (c.roll == 0) {
            EXPECT_TRUE(s.world.SamplePosition(Vector3(0, c.height, 0), hit, 0.4f)) << "its lid, wide enough to keep";
            EXPECT_NEAR(hit.position.y, c.height, 0.2f);
        }
    }
}
