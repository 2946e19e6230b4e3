// The room server under load over loopback UDP: rooms x players clients, each raising `rate` reliable events a
// second to its whole room, for `seconds`. Reports relayed messages per second, relay latency (send to arrival at
// another member), the server thread's CPU share and memory per room.
//   rooms_relay_bench [rooms=100] [players=10] [rate=20] [seconds=10] [threads=10] [frameHz=1000]
// frameHz is how often each client is pumped (a game pumps once per frame); latency includes that wait.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/RoomClient.h"
#include "platform/rooms/wire/EnetTransport.h"
#include "services/rooms/UdpRoomServer.h"

using namespace Korvel::Platform::Rooms;
using Korvel::Services::Rooms::UdpRoomServer;
using Korvel::Services::Rooms::UdpServerOptions;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

struct Member : RoomCallbacks {
    std::int32_t actor = 0;
    bool measuring = false;
    std::vector<double> latencies;  // seconds
    std::uint64_t received = 0;
    void OnEvent(const RoomEvent& e) override {
        if (!measuring || !e.content || e.senderActor == actor) {
            return;
        }
        ++received;
        latencies.push_back(Now() - std::strtod(e.content->c_str(), nullptr));
    }
};

struct Player {
    std::unique_ptr<RoomClient> client;
    Member member;
    double nextSend = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rooms = argc > 1 ? std::atoi(argv[1]) : 100;
    const int players = argc > 2 ? std::atoi(argv[2]) : 10;
    const double rate = argc > 3 ? std::atof(argv[3]) : 20;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 10;
    const int threads = argc > 5 ? std::atoi(argv[5]) : 10;
    const double frameHz = argc > 6 ? std::atof(argv[6]) : 1000;
    const std::string app = "bench";

    UdpServerOptions options;
    options.settings.appIds = {app};
    options.settings.log = [](LogLevel level, std::string_view text) {
        if (level >= LogLevel::Warning) {
            std::fprintf(stderr, "server: %.*s\n", static_cast<int>(text.size()), text.data());
        }
    };
    std::string error;
    const long rssBefore = ResidentKiB();
    auto server = UdpRoomServer::Start(options, error);
    if (!server) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
        return 1;
    }
    const std::uint16_t port = server->Port();

    // Every client is owned and pumped by one thread, as a game's main thread would.
    const int total = rooms * players;
    std::vector<std::vector<std::unique_ptr<Player>>> groups(threads);
    for (int i = 0; i < total; ++i) {
        auto p = std::make_unique<Player>();
        ClientSettings settings;
        settings.userId = "bench-" + std::to_string(i);
        settings.log = [](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Error) {
                std::fprintf(stderr, "client: %.*s\n", static_cast<int>(text.size()), text.data());
            }
        };
        auto transport = EnetTransport::CreateClient(error);
        if (!transport) {
            std::fprintf(stderr, "cannot create client %d: %s\n", i, error.c_str());
            return 1;
        }
        p->client = std::make_unique<RoomClient>(settings, std::move(transport), Now);
        p->client->AddCallbackTarget(&p->member);
        groups[(i / players) % threads].push_back(std::move(p));
    }

    std::atomic<int> ready{0};
    std::atomic<bool> start{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int g = 0; g < threads; ++g) {
        workers.emplace_back([&, g] {
            auto& mine = groups[g];
            // Connect and join, room by room (index / players names the room).
            for (std::size_t k = 0; k < mine.size(); ++k) {
                mine[k]->client->ConnectToMaster("127.0.0.1", port, app);
            }
            const double deadline = Now() + 30;
            bool allIn = false;
            std::vector<bool> asked(mine.size(), false);
            while (!allIn && Now() < deadline) {
                allIn = true;
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    RoomClient& c = *mine[k]->client;
                    c.Pump();
                    if (c.State() == ClientState::ConnectedToMaster && !asked[k]) {
                        const int roomIndex = static_cast<int>(g + threads * (k / players));
                        asked[k] = c.JoinOrCreateRoom("room-" + std::to_string(roomIndex), {0, 3000, false, true});
                    }
                    allIn = allIn && c.InRoom();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!allIn) {
                failed = true;
            }
            for (auto& p : mine) {
                p->member.actor = p->client->LocalActorNumber();
            }
            ++ready;
            while (!start) {
                for (auto& p : mine) {
                    p->client->Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const double period = 1.0 / rate;
            for (std::size_t k = 0; k < mine.size(); ++k) {
                mine[k]->nextSend = Now() + period * static_cast<double>(k % players) / players;
                mine[k]->member.measuring = true;
            }
            char content[64];
            while (!stop) {
                const double t = Now();
                for (auto& p : mine) {
                    p->client->Pump();
                    if (t >= p->nextSend) {
                        p->nextSend += period;
                        std::snprintf(content, sizeof content, "%.9f", Now());
                        p->client->RaiseEvent(1, std::string(content), ReceiverGroup::All);
                        p->client->SendOutgoingCommands();
                    }
                }
                const double frameEnd = t + 1.0 / frameHz;
                const double left = frameEnd - Now();
                if (left > 0) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(left));
                }
            }
            for (auto& p : mine) {
                p->member.measuring = false;
                p->client->Disconnect();
                p->client->Pump();
            }
        });
    }
    while (ready < threads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (failed) {
        std::fprintf(stderr, "not every client reached its room\n");
    }
    const long rssLoaded = ResidentKiB();
    const double cpuStart = server->CpuSeconds();
    const double wallStart = Now();
    start = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    const double wall = Now() - wallStart;
    const double cpu = server->CpuSeconds() - cpuStart;
    for (auto& w : workers) {
        w.join();
    }

    std::vector<double> all;
    std::uint64_t received = 0;
    for (auto& group : groups) {
        for (auto& p : group) {
            received += p->member.received;
            all.insert(all.end(), p->member.latencies.begin(), p->member.latencies.end());
        }
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double q) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))]; };
    std::printf("rooms %d x players %d, %.0f events/s each, %.1f s, %d client threads, clients pumped at %.0f Hz\n",
                rooms, players, rate, wall, threads, frameHz);
    std::printf("relayed to other members: %.0f messages/s (expected %.0f)\n", received / wall,
                total * rate * (players - 1));
    std::printf("relay latency: median %.3f ms, p99 %.3f ms, max %.3f ms\n", pct(0.5) * 1e3, pct(0.99) * 1e3,
                all.empty() ? 0.0 : all.back() * 1e3);
    std::printf("server thread CPU: %.1f%% of one core\n", 100.0 * cpu / wall);
    std::printf("process memory with clients: %.1f KiB per room (RSS %ld -> %ld KiB)\n",
                static_cast<double>(rssLoaded - rssBefore) / rooms, rssBefore, rssLoaded);
    server->Stop();
    return failed ? 1 : 0;
}
