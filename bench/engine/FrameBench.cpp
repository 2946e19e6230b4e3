// The cost of one frame of the engine stand-in with a game-sized load: 10,000 live components with per-frame
// hooks and 1,000 running routines, beside the same work done by a plain loop (BM_BareLoop, the baseline row).
// BM_DestroyScene unloads a stage of that many objects and routines; BM_BuildScene, building it, is its baseline.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Template.h"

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

// The frame's work without the engine: objects allocated one by one with the same two virtual hooks, and bare
// coroutines, half resumed every frame and half tested against a due time.
class BareObject {
public:
    virtual ~BareObject() = default;
    virtual void Update(float dt) = 0;
    virtual void LateUpdate() = 0;
};

// The hooks stay real calls, as the engine's are (they live in another file than the loop that calls them).
class BareSpinner final : public BareObject {
public:
    float angle = 0;
    [[gnu::noinline]] void Update(float dt) override { angle += dt; }
    [[gnu::noinline]] void LateUpdate() override { angle *= 0.999f; }
};

struct BareRoutine {
    struct promise_type {
        BareRoutine get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

BareRoutine BareTicker(int& ticks) {
    for (;;) {
        ++ticks;
        co_await std::suspend_always{};
    }
}

void BM_BareLoop(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    std::vector<std::shared_ptr<BareObject>> hosts;
    for (int i = 0; i < objects; ++i)
        hosts.push_back(std::make_shared<BareSpinner>());
    int ticks = 0;
    struct Waiting {
        std::coroutine_handle<> handle;
        double due;
    };
    std::vector<std::coroutine_handle<>> tickers;
    std::vector<Waiting> waiters;
    for (int i = 0; i < routines; ++i) {
        if (i % 2 == 0)
            tickers.push_back(BareTicker(ticks).handle);
        else
            waiters.push_back({BareTicker(ticks).handle, 0.5});
    }
    double time = 0;
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        time += dt;
        for (auto& h : hosts)
            h->Update(dt);
        for (auto h : tickers)
            h.resume();
        for (auto& w : waiters)
            if (time >= w.due) {
                w.due = time + 0.5;
                w.handle.resume();
            }
        for (auto& h : hosts)
            h->LateUpdate();
        benchmark::ClobberMemory();
    }
    for (auto h : tickers)
        h.destroy();
    for (auto& w : waiters)
        w.handle.destroy();
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_BareLoop)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

// A stage of `objects` objects with one component each and 1,000 routines, in a scene of its own.
void BuildStage(Runtime& runtime, int objects, int& ticks) {
    runtime.Scenes().LoadSceneNow(SceneData{"Stage", {}}, LoadSceneMode::Single);
    std::vector<Spinner*> hosts;
    hosts.reserve(static_cast<size_t>(objects));
    for (int i = 0; i < objects; ++i)
        hosts.push_back(GameObject::Create("prop")->AddComponent<Spinner>());
    for (int i = 0; i < 1000; ++i) {
        Spinner* host = hosts[static_cast<size_t>(i) % hosts.size()];
        if (i % 2 == 0)
            host->StartCoroutine(Ticker(ticks));
        else
            host->StartCoroutine(Waiter(0.5f));
    }
}

void BM_BuildScene(benchmark::State& state) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    int ticks = 0;
    for (auto _ : state) {
        BuildStage(runtime, static_cast<int>(state.range(0)), ticks);
        state.PauseTiming();
        runtime.Scenes().LoadSceneNow(SceneData{"Empty", {}}, LoadSceneMode::Single);
        runtime.StepFor(1, 1.0 / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildScene)->Arg(10000)->Unit(benchmark::kMillisecond);

// Unloading the stage (a single load of an empty scene) and the frame that frees it.
void BM_DestroyScene(benchmark::State& state) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BuildStage(runtime, static_cast<int>(state.range(0)), ticks);
        runtime.StepFor(1, 1.0 / 60);
        state.ResumeTiming();
        runtime.Scenes().LoadSceneNow(SceneData{"Empty", {}}, LoadSceneMode::Single);
        runtime.StepFor(1, 1.0 / 60);
    }
    state.counters["objects_left"] = static_cast<double>(runtime.AllGameObjects().size());
}
BENCHMARK(BM_DestroyScene)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
