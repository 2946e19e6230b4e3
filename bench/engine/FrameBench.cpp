// The cost of one frame of the engine stand-in with a game-sized load: 10,000 live components with per-frame
// hooks and 1,000 running routines. Reported per frame; the empty frame is the baseline of the same run.
#include <benchmark/benchmark.h>

#include "platform/engine/Component.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0;

protected:
    void Update() override { angle += Time::DeltaTime(); }
    void LateUpdate() override { angle *= 0.999f; }
};

Routine Ticker(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame{};
    }
}

Routine Waiter(float seconds) {
    for (;;)
        co_await WaitForSeconds{seconds};
}

void BM_EmptyFrame(benchmark::State& state) {
    Runtime runtime;
    Runtime::Scope scope(runtime);
    for (auto _ : state)
        runtime.StepFor(1, 1.0 / 60);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithComponentsAndRoutines(benchmark::State& state) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    const int components = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    std::vector<Spinner*> hosts;
    for (int i = 0; i < components; ++i) {
        // A hundred objects with a hundred components each would hide the per-object cost; use one each.
        hosts.push_back(GameObject::Create("spinner")->AddComponent<Spinner>());
    }
    int ticks = 0;
    for (int i = 0; i < routines; ++i) {
        Spinner* host = hosts[static_cast<size_t>(i) % hosts.size()];
        if (i % 2 == 0)
            host->StartCoroutine(Ticker(ticks));
        else
            host->StartCoroutine(Waiter(0.5f));
    }
    runtime.StepFor(2, 1.0 / 60);  // Start runs on the first frame; measure steady frames
    for (auto _ : state)
        runtime.StepFor(1, 1.0 / 60);
    state.counters["components"] = static_cast<double>(runtime.LiveComponentCount());
    state.counters["routines"] = static_cast<double>(runtime.Routines().RunningCount());
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_FrameWithComponentsAndRoutines)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
