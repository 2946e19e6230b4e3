#include <gtest/gtest.h>

#include "platform/navigation/NavMeshBuilder.h"
#include "tests/navigation/NavigationTestSupport.h"

using namespace NavigationTest;

std::shared_ptr<const NavMeshData> NavigationTest::Scene::BuildNavMeshDataFor(const NavMeshBuildRequest& request) {
    return BuildNavMeshData(request);
}

TEST(NavigationBuild, FloorGivesWalkableMesh) {
    Scene s;
    NavMeshBuildSources src;
    src.boxes.push_back(Floor(20, 20));
    auto data = BuildNavMeshData(Request(src));
    ASSERT_TRUE(data->Succeeded()) << data->error;
    EXPECT_FALSE(data->Empty());
    s.world.AddData(data);
    NavMeshHit hit;
    ASSERT_TRUE(s.world.SamplePosition(Vector3(1, 0.5f, 1), hit, 1.0f));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f);
}
