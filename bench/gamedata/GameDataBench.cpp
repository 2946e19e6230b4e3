// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/match/gamedata/GameDataDocument.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace {

using Korvel::Hushling::GameData::GameDataDocument;

std::string BuiltInDocument() {
    std::ifstream in(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole load: parse the text and apply all 24 elements into fresh tables.
void BM_ApplyBuiltInDocument(benchmark::State& state) {
    Korvel::Engine::Runtime runtime(nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false});
    Korvel::Engine::Runtime::Scope scope(runtime);
    const std::string text = BuiltInDocument();
    for (auto _ : state) {
        GameDataDocument document;
        if (!document.Apply(text))
            state.SkipWithError("the built-in document did not load");
        benchmark::DoNotOptimize(document.weaponData);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ApplyBuiltInDocument)->Unit(benchmark::kMicrosecond);

// Baseline in the same run: the JSON parse alone, which every load pays before reading records.
void BM_ParseOnlyBaseline(benchmark::State& state) {
    const std::string text = BuiltInDocument();
    for (auto _ : state) {
        auto json = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseOnlyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
