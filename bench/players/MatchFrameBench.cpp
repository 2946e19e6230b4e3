// One client's frame of a ten-player match: ten game clients, each booted from the boot scene, in one room of
// the loopback room service on one manual clock, on the stage in PlayDay1 with every player wandering by script.
// The timed part is one client's Runtime::Step; the network and the other nine clients step untimed between
// iterations, so every timed frame sees the others' streams and records as the match produces them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "game/devtools/input/ScriptedInputSource.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "platform/engine/GameObject.h"
#include "tests/gameplay/RoomGame.h"

namespace {

using namespace GameplayTest;
using Korvel::Hushling::DevTools::InputScript;
using Korvel::Hushling::DevTools::ScriptedInputSource;

constexpr int kPlayers = 10;

// Ten players a room, two seekers; PlayDay1 long enough for every iteration.
constexpr const char* kTenPlayerMatch = R"({
  "game_info": {"min_player_per_room": 2, "max_player_per_room": 10, "min_seeker_per_room": 2,
                "verify_photon_property_timeout": 2.0},
  "gameplay_phase_config": {"phase_pre_day1": 1, "phase_play_day1": 600, "phase_pre_night1": 2,
                            "phase_play_night1": 3, "phase_play_day2": 2, "phase_transition": 1}
})";

std::string WanderScript() {
    std::string text = R"({"players": {)";
    for (int i = 1; i <= kPlayers; ++i) {
        if (i > 1)
            text += ",";
        text += "\"player" + std::to_string(i) + R"(": [{"step": "waitState", "state": 4}, )" +
                R"({"step": "wander", "seed": )" + std::to_string(i * 7) + R"(, "seconds": 600}])";
    }
    return text + "}}";
}

void BM_MatchFrame10Players(benchmark::State& state) {
    InputScript script;
    std::string error;
    if (!InputScript::TryParse(WanderScript(), script, error)) {
        state.SkipWithError(("script: " + error).c_str());
        return;
    }
    RoomGame g(kPlayers, kTenPlayerMatch);
    for (int i = 0; i < g.Count(); ++i)
        g.As(i, [&] {
            auto* holder = Korvel::Engine::GameObject::Create("ScriptedInput");
            Korvel::Engine::Object::DontDestroyOnLoad(holder);
            holder->AddComponent<ScriptedInputSource>()->SetScript(script);
        });
    std::vector<std::string> seekers{"player1", "player2"}, hiders;
    for (int i = 3; i <= kPlayers; ++i)
        hiders.push_back("player" + std::to_string(i));
    if (!g.StartMatch(seekers, hiders) ||
        !g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PlayDay1; }); }, 60)) {
        state.SkipWithError("the match did not reach PlayDay1 on every client");
        return;
    }
    // Warm-up: the wander has begun everywhere and the streams flow.
    g.Frames(120);
    int players = 0;
    g.As(0, [&] { players = static_cast<int>(SharedContext::Get<GameplayController>()
                                                 ->GetPlayerGroupController()->GetAllPlayers().size()); });
    if (players != kPlayers) {
        state.SkipWithError("client 0 does not see ten players");
        return;
    }

    // How far the players have walked, as client 0 sees them: the frame is one of a moving match.
    auto positions = [&] {
        std::vector<Korvel::Engine::Vector3> at;
        g.As(0, [&] {
            for (auto* player :
                 SharedContext::Get<GameplayController>()->GetPlayerGroupController()->GetAllPlayers())
                at.push_back(player->Position());
        });
        return at;
    };
    const auto before = positions();

    auto& match = g.match;
    Korvel::Engine::Runtime& timed = *match.processes[0].runtime;
    for (auto _ : state) {
        state.PauseTiming();
        match.harness.network.Advance(kFrame);
        match.harness.server->Poll();
        for (size_t i = 1; i < match.processes.size(); ++i)
            match.processes[i].runtime->Step();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        timed.Step();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    bool stillPlaying = g.MatchState(0) == GameplayState::PlayDay1;
    const auto after = positions();
    int moved = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        moved += (after[i] - before[i]).Magnitude() > 0.5f ? 1 : 0;
    state.counters["players_moved"] = moved;
    state.counters["players"] = players;
    state.counters["still_PlayDay1"] = stillPlaying ? 1 : 0;
}
BENCHMARK(BM_MatchFrame10Players)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
