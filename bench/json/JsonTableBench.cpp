// A peer's "AssignTeam" record with 12,000 entries (about 120 KB, under the room-property limit), read the way a
// receiving client reads it, against baselines measured in the same run:
// - the JSON library's own ordered parse, which searches the earlier members for each new one (quadratic), against
//   the project's parse with its member index;
// - a team table that searches its entries on every insert (quadratic), against OrderedMap with its index;
// - the whole typed read with no bound (parse, then the record with its tables), and the match protocol's read,
//   which refuses the table because no room holds that many players.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "platform/engine/Runtime.h"

namespace {

using Korvel::Hushling::GameMode::AssignTeamActionData;
using Korvel::Hushling::GameMode::BaseGameModeActionData;
using Korvel::Hushling::GameMode::NewRecord;
using Korvel::Hushling::GameMode::PlayerTeam;
using Korvel::Hushling::GameMode::PlayerTeamTable;
namespace Json = Korvel::Hushling::Json;

std::string AssignTeamText(int entries) {
    PlayerTeamTable table;
    for (int i = 0; i < entries; ++i)
        table.Set("player-" + std::to_string(i), i % 4 == 0 ? PlayerTeam::Seeker : PlayerTeam::Hider);
    std::string text;
    if (!AssignTeamActionData(NewRecord{}, table, std::nullopt).TrySerialize(text))
        return {};
    return text;
}

// The table as a vector searched on every insert.
struct SearchingTable {
    std::vector<std::pair<std::string, PlayerTeam>> entries;
    void Set(const std::string& key, PlayerTeam value) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        if (it != entries.end())
            it->second = value;
        else
            entries.emplace_back(key, value);
    }
};

void LibraryOrderedParse(benchmark::State& state) {
    const std::string text = AssignTeamText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LibraryOrderedParse)->Arg(12000)->Unit(benchmark::kMillisecond);

void IndexedOrderedParse(benchmark::State& state) {
    const std::string text = AssignTeamText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        nlohmann::ordered_json document;
        std::string error;
        if (!Json::TryParse(text, document, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(IndexedOrderedParse)->Arg(12000)->Unit(benchmark::kMillisecond);

template <class Table>
void FillTable(benchmark::State& state) {
    std::vector<std::string> keys;
    for (int64_t i = 0; i < state.range(0); ++i)
        keys.push_back("player-" + std::to_string(i));
    for (auto _ : state) {
        Table table;
        for (const auto& key : keys)
            table.Set(key, PlayerTeam::Hider);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(FillTable<SearchingTable>)->Name("SearchingTableInsert")->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillTable<PlayerTeamTable>)->Name("IndexedTableInsert")->Arg(12000)->Unit(benchmark::kMillisecond);

// The former read's two quadratic steps together: the library's ordered parse, then a searching table.
void ReadBeforeIndexes(benchmark::State& state) {
    const std::string text = AssignTeamText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = nlohmann::ordered_json::parse(text);
        SearchingTable table;
        for (auto it = document["NewPlayerTeamById"].begin(); it != document["NewPlayerTeamById"].end(); ++it)
            if (it.key() != "$type")
                table.Set(it.key(), static_cast<PlayerTeam>(it->get<int32_t>()));
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(ReadBeforeIndexes)->Arg(12000)->Unit(benchmark::kMillisecond);

void TypedReadUnbounded(benchmark::State& state) {
    const std::string text = AssignTeamText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AssignTeamActionData record;
        std::string error;
        if (!Json::TypedJson::TryRead(std::string_view(text), record, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(TypedReadUnbounded)->Arg(12000)->Unit(benchmark::kMillisecond);

void ProtocolReadRefusesTheTable(benchmark::State& state) {
    Korvel::Engine::Runtime runtime(nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false});
    Korvel::Engine::Runtime::Scope scope(runtime);
    const std::string text = AssignTeamText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto record = BaseGameModeActionData::TryRead(text, error);
        if (record != nullptr)
            state.SkipWithError("a table larger than any room was accepted");
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(ProtocolReadRefusesTheTable)->Arg(12000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
