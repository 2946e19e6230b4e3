// The push hub under a fleet of connections, over loopback:
//   BM_PushFanout  1,000 client connections held open with pings; each player's group gets one push, timed from
//                  the send to the client's handler. Counters p99_ms (goal <= 20) and kib_per_connection (the
//                  process's resident growth per connection, client and hub side together; goal <= 64).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hub/HubConnection.h"
#include "services/backend/BackendServer.h"
#include "services/backend/HubServer.h"

namespace {

using Korvel::Platform::Hub::HubConnection;
using Korvel::Platform::Hub::HubConnectionOptions;
using Korvel::Platform::Hub::HubConnectionState;
using Korvel::Platform::Hub::HubNetwork;
using Korvel::Services::Backend::BackendServer;
using Korvel::Services::Backend::BackendSettings;
using Korvel::Services::Backend::HubServer;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 1000;

// Resident memory of the whole process, from the VmRSS line of Linux's status file. Gives 0 where
// the file or the line is absent.
double ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Drops the six characters of "VmRSS:"; stod then skips the blanks and stops at the
            // unit.
            return std::stod(line.substr(6));
        }
    }
    return 0.0;
}

// Drives the client side from this thread until done holds or the time is up. The condition is
// tested before the deadline, so one that already holds succeeds even with no time left.
template <class F>
bool PollUntil(HubNetwork& network, F done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > until) {
            return false;
        }
        // Sleeps only when a poll found nothing to do, which avoids a busy loop but can add about
        // 200 microseconds to a measured latency.
        if (network.Poll() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return true;
}

void BM_PushFanout(benchmark::State& state) {
    BackendSettings settings;
    settings.logger = [](auto, std::string_view) {};
    // The server and the clients both use one second, so the three-second hold before the memory
    // reading spans several pings.
    settings.hub.keepAliveSeconds = 1.0;
    BackendServer server(settings);
    if (!server.Start()) {
        state.SkipWithError("the backend did not start");
        return;
    }
    HubServer& hub = *server.Hub();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/LiveHub";
    HubNetwork network;
    // Read after the server has started and the network exists, so their fixed cost is not charged
    // to the connections.
    const double before = ResidentKiB();

    std::vector<std::unique_ptr<HubConnection>> connections;
    // Sized in full up front, because each handler looks up its own send time by index.
    std::vector<Clock::time_point> sentAt(kConnections);
    std::vector<double> latencies;
    latencies.reserve(kConnections);
    for (int i = 0; i < kConnections; ++i) {
        HubConnectionOptions options;
        options.url = url;
        options.keepAliveSeconds = 1.0;
        auto connection = std::make_unique<HubConnection>(network, options);
        // The index is captured by value, since the loop variable changes while the handler lives
        // on. The two vectors are shared by reference with the measuring loop.
        connection->OnStrings("MATCH_MAKING", [&latencies, &sentAt, i](const std::string&, const std::string&) {
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[i]).count());
        });
        connection->Start();
        connections.push_back(std::move(connection));
        // In waves, below the HTTP side's connection limit that the negotiates pass through.
        if (i % 100 == 99 &&
            !PollUntil(network, [&] { return hub.ConnectionCount() == static_cast<size_t>(i + 1); }, 20.0)) {
            state.SkipWithError("the fleet did not connect");
            return;
        }
    }
    // The hub's count tells only its own side. The clients must report Connected too before their
    // ConnectionId is used to join the groups.
    const auto allConnected = [&] {
        return std::all_of(connections.begin(), connections.end(),
                           [](const auto& c) { return c->State() == HubConnectionState::Connected; });
    };
    if (!PollUntil(network, allConnected, 20.0)) {
        state.SkipWithError("the fleet did not connect");
        return;
    }
    for (int i = 0; i < kConnections; ++i) {
        // One connection for each group, so a round of 1,000 sends should produce exactly 1,000
        // latencies.
        hub.JoinPlayerGroup("bench-" + std::to_string(i), connections[i]->ConnectionId());
    }
    // Held with pings for a few keep-alive intervals first.
    PollUntil(network, [] { return false; }, 3.0);
    // Taken after the hold, so memory that the pings make both sides allocate is included.
    const double after = ResidentKiB();

    for (auto _ : state) {
        // Emptied for each round, so the arrival count starts at zero and the percentile after the
        // loop describes the last round only.
        latencies.clear();
        const auto start = Clock::now();
        for (int i = 0; i < kConnections; ++i) {
            // Stamped just before its own send. Polling starts only after the whole loop, so the
            // latency of an early push includes the time taken to send the rest.
            sentAt[i] = Clock::now();
            hub.SendToGroup(HubServer::PlayerGroup("bench-" + std::to_string(i)), "MATCH_MAKING",
                            {"bench-" + std::to_string(i), "room"});
        }
        if (!PollUntil(network, [&] { return latencies.size() == static_cast<size_t>(kConnections); }, 20.0)) {
            state.SkipWithError("not every push arrived");
            return;
        }
        // The round's time runs from the first send until the last push has been handled.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // With 1,000 sorted latencies the index is 990, so ten samples lie at or above it. The list
    // cannot be empty here, because a round that misses a push returns earlier.
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["kib_per_connection"] = (after - before) / kConnections;
    state.counters["connections"] = static_cast<double>(hub.ConnectionCount());
}
// A fixed iteration count spares the benchmark its trial runs, each of which would connect the
// whole fleet again.
BENCHMARK(BM_PushFanout)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
