// The random stage of one match on one runtime, from the master's GenerateStage to the registered navigation
// mesh: six areas generated and sent, built from the layout, and meshed, frames stepped back to back on the
// manual clock. Against it, in the same run, the same frames stepped with the stage idle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/stage/generator/StageGenerator.h"
#include "game/stage/navigation/NavMeshStageBuilder.h"
#include "platform/engine/SceneManager.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "tests/app/AppTestSupport.h"

namespace {

namespace Engine = Korvel::Engine;
namespace Stage = Korvel::Hushling::Stage;
using Korvel::Hushling::GameMode::GenerateStageActionData;
using Korvel::Hushling::MainGame::GameStateType;

// The game booted to its main menu in single player (this client is the master), the stage scene loaded.
struct StageRun {
    AppTest::Game game;
    Stage::StageGenerator* generator = nullptr;
    Korvel::Hushling::GameMode::GameModeController* modes = nullptr;

    StageRun() {
        game.Boot();
        game.RunUntilState(GameStateType::Login);
        game.Frames(2);
        game.Root()->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu));
        modes = game.Root()->GetGameModeController();
        modes->SelectMode(Korvel::Hushling::GameMode::GameModes::Story);
        modes->ActionEvents().StageLayoutReceived.Subscribe(this, [this](const GenerateStageActionData& record) {
            generator->SetupStage(record.StageGeneratorObjective);
        });
    }
    ~StageRun() { modes->ActionEvents().StageLayoutReceived.Unsubscribe(this); }

    bool Load() {
        auto op = game.runtime.Scenes().LoadSceneAsync("RandomStage2x3", Engine::LoadSceneMode::Additive);
        for (int i = 0; i < 10 && !op->isDone(); ++i)
            game.Frames(1);
        generator = game.runtime.FindObjectOfType<Stage::StageGenerator>();
        if (generator == nullptr)
            return false;
        generator->Init(modes);
        return true;
    }
    void Unload() {
        generator->Dispose();
        auto op = game.runtime.Scenes().UnloadSceneAsync("RandomStage2x3");
        for (int i = 0; i < 10 && !op->isDone(); ++i)
            game.Frames(1);
    }
    // Frames until the mesh is registered; the frame count.
    int Build() {
        const auto begin = std::chrono::steady_clock::now();
        generator->GenerateStage();
        int frames = 0;
        while (!generator->IsGenerateStageCompleted() && frames < 10000) {
            game.runtime.Step();
            ++frames;
        }
        generatedFrames = frames;
        const auto generated = std::chrono::steady_clock::now();
        while (!generator->IsSetupStageCompleted() && frames < 10000) {
            game.runtime.Step();
            ++frames;
        }
        setUpFrames = frames;
        const auto setUp = std::chrono::steady_clock::now();
        while (!generator->GetNavMeshBuilder()->IsBuilt() && frames < 10000) {
            game.runtime.Step();
            ++frames;
        }
        generateMs = std::chrono::duration<double, std::milli>(generated - begin).count();
        setUpMs = std::chrono::duration<double, std::milli>(setUp - generated).count();
        return frames;
    }
    int generatedFrames = 0;
    int setUpFrames = 0;
    double generateMs = 0;
    double setUpMs = 0;
};

void BM_RandomStageGenerateSetUpAndMesh(benchmark::State& state) {
    StageRun run;
    int frames = 0;
    int obstacles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!run.Load()) {
            state.SkipWithError("RandomStage2x3 has no StageGenerator");
            return;
        }
        state.ResumeTiming();
        frames = run.Build();
        state.PauseTiming();
        obstacles = 0;
        for (const auto& area : run.generator->GenerateStageData().AreaDataList)
            for (const auto& zone : area.ObstacleArea)
                obstacles += static_cast<int>(zone.ObstacleData.size());
        run.Unload();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["obstacles"] = obstacles;
    state.counters["generated_at_frame"] = run.generatedFrames;
    state.counters["set_up_at_frame"] = run.setUpFrames;
    state.counters["generate_ms"] = run.generateMs;
    state.counters["set_up_ms"] = run.setUpMs;
}

// Baseline: the booted game's frames alone, as many as one stage build takes.
void BM_RandomStageIdleFrames(benchmark::State& state) {
    StageRun run;
    run.Load();
    const int frames = run.Build();
    for (auto _ : state)
        for (int i = 0; i < frames; ++i)
            run.game.runtime.Step();
    state.counters["frames"] = frames;
}

// The mesh build alone, from the sources and bounds the stage's builder gathered.
void BM_RandomStageMeshBuildOnly(benchmark::State& state) {
    StageRun run;
    run.Load();
    run.Build();
    auto* builder = run.generator->GetNavMeshBuilder();
    Korvel::Platform::Navigation::NavMeshBuildRequest request;
    request.settings = builder->CreateBuildSetting();
    request.bounds = builder->QuantizedBounds();
    for (const auto& source : builder->NavMeshSourcesList())
        if (source.shape == Stage::NavMeshBuildSource::Shape::Box)
            request.sources.boxes.push_back(source.box);
    for (auto _ : state)
        benchmark::DoNotOptimize(Korvel::Platform::Navigation::BuildNavMeshData(request));
    state.counters["boxes"] = static_cast<double>(request.sources.boxes.size());
}

}  // namespace

BENCHMARK(BM_RandomStageMeshBuildOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RandomStageGenerateSetUpAndMesh)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RandomStageIdleFrames)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
