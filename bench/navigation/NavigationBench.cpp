// One run-time build of a 60 x 40 m stage with 150 box sources and the default agent, against a build of the bare
// floor in the same run; and the same stage built and loaded for queries.
#include <benchmark/benchmark.h>

#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Navigation;

namespace {
NavMeshBuildRequest Stage(int boxes) {
    NavMeshBuildRequest request;
    request.bounds = Bounds{Vector3(0, 2, 0), Vector3(60, 8, 40)};
    BoxSource floor;
    floor.matrix = Matrix4x4::Translate(Vector3(0, -0.5f, 0));
    floor.size = Vector3(60, 1, 40);
    request.sources.boxes.push_back(floor);
    RandomSource random(2024);
    for (int i = 0; i < boxes; ++i) {
        Vector3 size(random.Range(0.4f, 3.0f), random.Range(0.3f, 2.5f), random.Range(0.4f, 3.0f));
        Vector3 at(random.Range(-29.0f, 29.0f), size.y * 0.5f, random.Range(-19.0f, 19.0f));
        BoxSource box;
        box.matrix = Matrix4x4::TRS(at, Quaternion::Euler(0, random.Range(0.0f, 180.0f), 0), Vector3::one);
        box.size = size;
        request.sources.boxes.push_back(box);
    }
    return request;
}

// Baseline: the bare floor.
void BuildFloorOnly(benchmark::State& state) {
    const NavMeshBuildRequest request = Stage(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildNavMeshData(request));
}

void BuildStageWith150Boxes(benchmark::State& state) {
    const NavMeshBuildRequest request = Stage(150);
    size_t tiles = 0;
    for (auto _ : state) {
        auto data = BuildNavMeshData(request);
        tiles = data->tiles.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}

// The build plus what registering it costs: the tile cache turning layers into a queryable mesh.
void BuildAndLoadStageWith150Boxes(benchmark::State& state) {
    const NavMeshBuildRequest request = Stage(150);
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    NavigationWorld& world = NavigationWorld::Of(runtime);
    for (auto _ : state) {
        NavMeshDataHandle handle = world.AddData(BuildNavMeshData(request));
        world.RemoveData(handle);
    }
}
}  // namespace

BENCHMARK(BuildFloorOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuildStageWith150Boxes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuildAndLoadStageWith150Boxes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
