// The backend's answer rate over real HTTP: a load generator of 32 keep-alive connections, each on its own thread
// and each signed in as its own player, sends requests back to back for a fixed time while the server answers on
// its one thread.
//   BM_PlayerGet  GET /api/Player/get (a read of the whole player model), counters requests_per_second and p99_ms
//   BM_Equip      POST /api/Equipment/equip (one write transaction each), the same counters
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/BackendServer.h"
#include "HttpConnection.h"

namespace {

using namespace Korvel::Services::Backend;
using Clock = std::chrono::steady_clock;
using HushlingBench::Connection;

// Measures a live backend by sending prebuilt HTTP requests from many threads and checking each
// answer's body. A Stack, built on first use and shared by both benchmarks, starts the server on a
// temporary folder, fetches one token and registers a player per connection. RunLoad then gives
// thread i the player at index i, collects latencies in per-thread lists and merges them after the
// join. This count therefore sets both the threads and the registered players.
constexpr int kConnections = 32;
constexpr auto kRunTime = std::chrono::seconds(3);

// The header block is left open: it ends after the last header line, so a caller can add more
// headers and must add the blank line itself.
std::string Head(const std::string& method, const std::string& target, const std::string& token) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nclient_version: 1.0.0\r\n";
}

// Content-Length is the form's size in bytes, so the form must arrive already encoded.
std::string Post(const std::string& target, const std::string& token, const std::string& form) {
    return Head("POST", target, token) + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

struct Stack {
    std::filesystem::path folder;
    std::unique_ptr<BackendServer> server;
    std::string token;
    std::vector<std::string> players;

    Stack() {
        folder = std::filesystem::temp_directory_path() / ("hushling-api-bench-" + std::to_string(::getpid()));
        // The process id keeps simultaneous runs apart; a folder left by an earlier process with
        // the same id is cleared here, so the server starts with no old data.
        std::filesystem::remove_all(folder);
        BackendSettings settings;
        settings.dataFolder = folder.string();
        server = std::make_unique<BackendServer>(settings);
        std::string error;
        if (!server->Start(&error)) {
            std::fprintf(stderr, "backend did not start: %s\n", error.c_str());
            std::exit(1);
        }
        // Set-up is sequential over one connection, because each registration needs the token from
        // the first answer.
        Connection setup(server->Port());
        const auto tokenAnswer = nlohmann::json::parse(setup.Exchange(
            Post("/api/auth/create-token", "", "Credential=Peekaroo&Username=Peekaroo&Password=LOCAL_DEPLOYKEY")));
        token = tokenAnswer["Data"]["Token"];
        for (int i = 0; i < kConnections; ++i) {
            const auto player = nlohmann::json::parse(setup.Exchange(
                Post("/api/Player/register", token, "Id=bench-" + std::to_string(i) + "&ConnectionId=c")));
            // The id in the server's answer is kept, not the one sent, and later requests use it.
            players.push_back(player["Data"]["Id"]);
        }
    }
    ~Stack() {
        // The server stops before its data folder is deleted from under it.
        server->Stop();
        std::filesystem::remove_all(folder);
    }
};

Stack& SharedStack() {
    static Stack stack;
    return stack;
}

// Runs the load for kRunTime and sets the counters.
void RunLoad(benchmark::State& state, const std::function<std::string(const std::string& player)>& makeRequest) {
    Stack& stack = SharedStack();
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> failures{0};
        // Each thread writes only its own list and the outer vector keeps its size, so no lock is
        // needed; the join makes the results visible here.
        std::vector<std::vector<double>> latencies(kConnections);
        std::vector<std::thread> threads;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kConnections; ++i) {
            // The index is copied because the loop changes it; the rest is captured by reference
            // and outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                Connection connection(stack.server->Port());
                const std::string request = makeRequest(stack.players[i]);
                // The flag is read between requests, so one already under way finishes and is
                // counted. Relaxed order is enough, as the flag guards no other data.
                while (connection.Open() && !stop.load(std::memory_order_relaxed)) {
                    const Clock::time_point sent = Clock::now();
                    const std::string body = connection.Exchange(request);
                    // Success is judged by the envelope text, which must match without spaces. A
                    // broken connection gives an empty body and fails too; either way this thread
                    // stops sending.
                    if (body.find("\"IsSuccess\":true") == std::string::npos) {
                        failures.fetch_add(1);
                        return;
                    }
                    latencies[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                }
            });
        }
        std::this_thread::sleep_for(kRunTime);
        stop = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        // The clock is read after the join, so the time covers the last answers as well as the
        // requests they belong to.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (const auto& list : latencies) {
            all.insert(all.end(), list.begin(), list.end());
        }
        std::sort(all.begin(), all.end());
        state.counters["requests_per_second"] = static_cast<double>(all.size()) / seconds;
        // With 1,000 sorted samples this picks index 990. The empty check comes first because
        // size() - 1 would wrap around at zero.
        state.counters["p99_ms"] = all.empty() ? 0.0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.counters["failures"] = static_cast<double>(failures.load());
        state.SetIterationTime(seconds);
    }
}

void BM_PlayerGet(benchmark::State& state) {
    const std::string& token = SharedStack().token;
    RunLoad(state, [&token](const std::string& player) {
        return Head("GET", "/api/Player/get?Id=" + player + "&ConnectionId=c", token) + "\r\n";
    });
}
// One iteration is one full load run, and its time is the one handed to SetIterationTime.
BENCHMARK(BM_PlayerGet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Equip(benchmark::State& state) {
    const std::string& token = SharedStack().token;
    RunLoad(state, [&token](const std::string& player) {
        return Post("/api/Equipment/equip", token,
                    "PlayerId=" + player + "&PresetNumberStr=1&SocketType=1&Id=hat_cap_01");
    });
}
BENCHMARK(BM_Equip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
