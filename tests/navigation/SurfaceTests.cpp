/*
 * Checks when a surface gathers its sources, builds its mesh and registers or removes it in the
 * navigation world. FakeColliders supplies the sources and records the queries, so the tests can
 * tell how often a build was started. Enabling a surface leads to a query in a stepped frame, and
 * the finished build is then delivered and its data registered. Builds may run on other threads,
 * so two tests wait in real time, while the last turns the threads off for fixed timing.
 */
#include <gtest/gtest.h>

#include "platform/navigation/NavMeshSurface.h"
#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;
using Korvel::Engine::GameObject;
using Korvel::Engine::Object;

namespace {
// Stands in for the physics module: a floor on layer 0 and a block on layer 4 in every scene asked about.
struct FakeColliders {
    std::vector<SourceQuery> queries;
    int token = 0;
    // The collector captures this object's address, so the object must stay in place for as long
    // as the world may call it.
    explicit FakeColliders(NavigationWorld& world) {
        token = world.AddSourceCollector([this](const SourceQuery& q, NavMeshBuildSources& out) {
            queries.push_back(q);
            // The mask has one bit per layer: 1 takes only the floor, and 1 << 9 takes neither
            // source and leaves nothing to walk on.
            if (q.layerMask & 1u)
                out.boxes.push_back(Floor(20, 20));
            if (q.layerMask & (1u << 4))
                out.boxes.push_back(Block(0, 0, Vector3(4, 2, 4), 2.0f));
        });
    }
};

bool Walkable(Scene& s, Vector3 at) {
    NavMeshHit hit;
    return s.world.SamplePosition(at, hit, 0.3f);
}
}  // namespace

TEST(NavigationSurface, BuildsItsScenesMeshAtLoadFromTheCollectedSources) {
    struct Case {
        const char* name;
        uint32_t mask;
        bool floor, blocked;
    };
    const Case cases[] = {
        {"floor and block", 0xffffffffu, true, true},
        {"floor only", 1u, true, false},
        {"nothing on the mask", 1u << 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        FakeColliders colliders(s.world);
        auto* built = GameObject::Create("Surface");
        // The component is added while the object is inactive, so its mask and size are set before
        // the surface first wakes and asks for sources.
        built->SetActive(false);
        auto* fresh = built->AddComponent<NavMeshSurface>();
        fresh->layerMask = c.mask;
        fresh->size = Vector3(24, 10, 24);
        built->SetActive(true);  // the scene's load
        EXPECT_TRUE(colliders.queries.empty()) << "sources are gathered once the whole scene is enabled";
        s.Frames(1);
        ASSERT_EQ(colliders.queries.size(), 1u);
        EXPECT_EQ(colliders.queries[0].scene, built->scene());
        EXPECT_EQ(colliders.queries[0].layerMask, c.mask);
        EXPECT_FALSE(fresh->isBuilt());
        ASSERT_TRUE(s.FramesUntilLanded([&] { return fresh->isBuilt(); }));
        EXPECT_TRUE(fresh->buildOperation()->isDone());
        EXPECT_TRUE(s.world.Contains(fresh->dataHandle()));
        EXPECT_EQ(Walkable(s, Vector3(6, 0, 6)), c.floor);
        // This point lies under the 4 by 4 block, whose top is 2 m up and so out of the sample's
        // 0.3 m reach; (6, 0, 6) is clear of it.
        EXPECT_EQ(Walkable(s, Vector3(0.5f, 0, 0.5f)), c.floor && !c.blocked);
    }
}

TEST(NavigationSurface, ItsMeshIsRegisteredWhileItIsEnabledAndRemovedOnceWhenDestroyed) {
    Scene s;
    FakeColliders colliders(s.world);
    auto* go = GameObject::Create("Surface");
    auto* surface = go->AddComponent<NavMeshSurface>();
    ASSERT_TRUE(s.FramesUntilLanded([&] { return surface->isBuilt(); }));
    const NavMeshDataHandle first = surface->dataHandle();
    surface->SetEnabled(false);
    EXPECT_FALSE(s.world.Contains(first));
    EXPECT_EQ(s.world.DataCount(), 0u);
    surface->SetEnabled(true);
    // Only the count is compared here, so the test does not require the old handle to come back.
    EXPECT_EQ(s.world.DataCount(), 1u);
    EXPECT_EQ(colliders.queries.size(), 1u) << "re-enabling registers the same data without a rebuild";
    Object::Destroy(go);
    s.Frames(1);
    EXPECT_EQ(s.world.DataCount(), 0u);
}

TEST(NavigationSurface, ASurfaceDestroyedBeforeItsBuildLandsRegistersNothing) {
    Scene s;
    s.world.workerThreads = false;  // delivery is then always the next navigation step
    FakeColliders colliders(s.world);
    auto* go = GameObject::Create("Surface");
    auto* surface = go->AddComponent<NavMeshSurface>();
    // Without worker threads a single frame both gathers the sources and delivers the mesh, unlike
    // in the first test.
    s.Frames(1);
    ASSERT_TRUE(surface->isBuilt());
    surface->Rebuild();
    // The operation is kept in a local because it is read after the surface has been destroyed.
    auto operation = surface->buildOperation();
    Object::Destroy(go);
    EXPECT_FALSE(operation->isDone());
    s.Frames(1);
    EXPECT_TRUE(operation->isDone());
    // Zero means two things: the first mesh was removed with its surface, and the second was
    // finished but not added.
    EXPECT_EQ(s.world.DataCount(), 0u);
    EXPECT_EQ(colliders.queries.size(), 2u);
}
