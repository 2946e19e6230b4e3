// Ten game clients, each booted from the boot scene in a runtime of its own on the real clock, quick-match through
// the in-process service stack (backend queue, push hub, room server over loopback UDP). Timed: from the first
// queue request to every client in the one room with the master's record listing all ten. The clients connect to
// the room server before the clock starts, so the time is the queue's, the hub's and the room's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/lobby/LobbyGame.h"

namespace {

using namespace LobbyTest;
using Clock = std::chrono::steady_clock;
constexpr int kPlayers = 10;

bool FramesUntil(LobbyGame& game, const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && Clock::now() < deadline)
        game.Frames(1);
    return done();
}

void BM_QuickMatch10(benchmark::State& state) {
    for (auto _ : state) {
        LobbyGame game(kPlayers, kPlayers, 3.0f, {}, true);
        for (int i = 0; i < kPlayers; ++i)
            game.As(i, [&] { game.MatchOf(i)->ConnectToServer(); });
        if (!FramesUntil(game, [&] {
                return game.All([&](int i) {
                    return game.MatchOf(i)->CurrentConnectStatus() ==
                           RavoDuzazMatchController::ConnectStatus::ServerConnected;
                });
            }, 30)) {
            state.SkipWithError("the clients did not connect to the room server");
            return;
        }
        const auto start = Clock::now();
        for (int i = 0; i < kPlayers; ++i)
            game.Do(i, [](LobbyController& lobby) { lobby.MatchMaking(); });
        const bool together = FramesUntil(game, [&] {
            if (!game.InRoom(0))
                return false;
            const std::string room = game.Room(0)->GetRoomId();
            return !room.empty() && game.All([&](int i) {
                return game.InRoom(i) && game.Room(i)->GetRoomId() == room &&
                       game.Room(i)->GetPlayerAmount() == kPlayers;
            });
        }, 60);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!together) {
            state.SkipWithError("the ten did not reach one room");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["seconds_to_room"] = seconds;
    }
}
BENCHMARK(BM_QuickMatch10)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
