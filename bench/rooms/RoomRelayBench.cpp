// The room server under load over loopback UDP: rooms x players clients, each raising `rate` reliable events a
// second to its whole room, for `seconds`.
//   rooms_relay_bench [rooms=100] [players=10] [rate=20] [seconds=10] [threads=10] [frameHz=1000] [passMs=0.5]
// frameHz is how often each client is pumped (a game pumps once per frame); passMs the server's pass interval.
//
// The server runs in a child process, so its CPU (all its threads, with the kernel's work on its sends) and its
// memory are its own and not the clients'. Latency is reported twice:
// - relay latency: from the moment the sender hands the event to its socket to the kernel's receive time stamp of
//   the datagram that carries it to another member. That is the server's relay (queueing, handling, sending) plus
//   two loopback hops, and does not depend on how often the clients are pumped.
// - delivery latency: to the event callback inside the receiver's Pump, which adds the wait for the receiver's
//   next frame (the pump delay, also shown alone).
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/rooms/RoomClient.h"
#include "platform/rooms/wire/Codec.h"
#include "platform/rooms/wire/EnetTransport.h"
#include "services/rooms/UdpRoomServer.h"

using namespace Korvel::Platform::Rooms;
using Korvel::Services::Rooms::UdpRoomServer;
using Korvel::Services::Rooms::UdpServerCounters;
using Korvel::Services::Rooms::UdpServerOptions;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Kernel time stamps are CLOCK_REALTIME, so event contents carry that clock.
double RealNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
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

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Datagrams the kernel dropped because a UDP socket's receive queue was full (all sockets of the machine).
long UdpReceiveBufferErrors() {
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Udp:", 0) != 0) {
            continue;
        }
        std::vector<std::string> names, numbers;
        std::string word;
        for (std::istringstream in(header); in >> word;)
            names.push_back(word);
        for (std::istringstream in(values); in >> word;)
            numbers.push_back(word);
        for (std::size_t i = 0; i < names.size() && i < numbers.size(); ++i) {
            if (names[i] == "RcvbufErrors") {
                return std::atol(numbers[i].c_str());
            }
        }
    }
    return 0;
}

// What the server process answers when asked: its counters and its resident memory.
struct ServerReport {
    UdpServerCounters counters;
    long residentKiB = 0;
    double processCpuSeconds = 0;
};

// The child: runs the server until its command pipe closes; answers one report per byte it reads.
[[noreturn]] void RunServerProcess(int commands, int answers, double passSeconds) {
    UdpServerOptions options;
    options.settings.appIds = {"bench"};
    options.passIntervalSeconds = passSeconds;
    options.settings.log = [](LogLevel level, std::string_view text) {
        if (level >= LogLevel::Warning) {
            std::fprintf(stderr, "server: %.*s\n", static_cast<int>(text.size()), text.data());
        }
    };
    std::string error;
    auto server = UdpRoomServer::Start(options, error);
    std::uint16_t port = server ? server->Port() : 0;
    if (!server) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
    }
    if (write(answers, &port, sizeof port) != sizeof port || !server) {
        _exit(1);
    }
    char command = 0;
    while (read(commands, &command, 1) == 1) {
        ServerReport report{server->Counters(), ResidentKiB(), ProcessCpuSeconds()};
        if (write(answers, &report, sizeof report) != sizeof report) {
            break;
        }
    }
    server->Stop();
    _exit(0);
}

struct ServerProcess {
    pid_t pid = -1;
    int commands = -1;
    int answers = -1;

    ServerReport Ask() const {
        ServerReport report;
        const char command = 'r';
        if (write(commands, &command, 1) != 1 || read(answers, &report, sizeof report) != sizeof report) {
            std::fprintf(stderr, "the server process does not answer\n");
            std::exit(1);
        }
        return report;
    }
    void Stop() {
        close(commands);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

struct Sample {
    double relay = 0;     // seconds, send to the kernel's arrival at the receiver
    double delivery = 0;  // seconds, send to the callback
};

struct Member : RoomCallbacks {
    std::int32_t actor = 0;
    bool measuring = false;
    std::uint64_t received = 0;
    std::unordered_map<std::string, double> arrivals;  // content -> first kernel arrival (ENet may resend)
    std::vector<double> relays;                        // seconds
    std::vector<double> deliveries;                    // seconds
    std::vector<double> pumpDelays;                    // seconds

    // From the transport, as datagrams are read (before the callbacks of the same Pump).
    void OnArrival(std::span<const std::uint8_t> bytes, double kernelSeconds) {
        if (!measuring || bytes.empty() || bytes[0] != static_cast<std::uint8_t>(0x8C)) {
            return;
        }
        Decoded decoded = Decode(bytes, Direction::ToClient, Channel::Reliable);
        const auto* event = decoded.message ? std::get_if<Msg::EventRaised>(&*decoded.message) : nullptr;
        if (!event || !event->content || event->sender == actor) {
            return;
        }
        if (arrivals.emplace(*event->content, kernelSeconds).second) {
            relays.push_back(kernelSeconds - std::strtod(event->content->c_str(), nullptr));
        }
    }
    void OnEvent(const RoomEvent& e) override {
        if (!measuring || !e.content || e.senderActor == actor) {
            return;
        }
        ++received;
        const double now = RealNow();
        deliveries.push_back(now - std::strtod(e.content->c_str(), nullptr));
        if (auto it = arrivals.find(*e.content); it != arrivals.end()) {
            pumpDelays.push_back(now - it->second);
            arrivals.erase(it);
        }
    }
};

struct Player {
    std::unique_ptr<RoomClient> client;
    Member member;
    double nextSend = 0;
};

struct Percentiles {
    double median = 0, p99 = 0, p999 = 0, max = 0;
};

Percentiles Summarise(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        return values.empty() ? 0.0 : values[static_cast<std::size_t>(q * (values.size() - 1))];
    };
    return {at(0.5) * 1e3, at(0.99) * 1e3, at(0.999) * 1e3, values.empty() ? 0.0 : values.back() * 1e3};
}

}  // namespace

int main(int argc, char** argv) {
    const int rooms = argc > 1 ? std::atoi(argv[1]) : 100;
    const int players = argc > 2 ? std::atoi(argv[2]) : 10;
    const double rate = argc > 3 ? std::atof(argv[3]) : 20;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 10;
    const int threads = argc > 5 ? std::atoi(argv[5]) : 10;
    const double frameHz = argc > 6 ? std::atof(argv[6]) : 1000;
    const double passMs = argc > 7 ? std::atof(argv[7]) : 0.5;
    const std::string app = "bench";

    // The server process is forked before this process starts any thread.
    int toServer[2], fromServer[2];
    if (pipe(toServer) != 0 || pipe(fromServer) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        close(toServer[1]);
        close(fromServer[0]);
        RunServerProcess(toServer[0], fromServer[1], passMs * 1e-3);
    }
    close(toServer[0]);
    close(fromServer[1]);
    ServerProcess serverProcess{child, toServer[1], fromServer[0]};
    std::uint16_t port = 0;
    if (read(serverProcess.answers, &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    const ServerReport idle = serverProcess.Ask();

    // Every client is owned and pumped by one thread, as a game's main thread would.
    const int total = rooms * players;
    std::vector<std::vector<std::unique_ptr<Player>>> groups(threads);
    std::string error;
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
        Member* member = &p->member;
        transport->SetArrivalProbe([member](std::span<const std::uint8_t> bytes, double kernelSeconds) {
            member->OnArrival(bytes, kernelSeconds);
        });
        p->client = std::make_unique<RoomClient>(settings, std::move(transport), Now);
        p->client->AddCallbackTarget(&p->member);
        groups[(i / players) % threads].push_back(std::move(p));
    }

    std::atomic<int> ready{0};
    std::atomic<bool> start{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> lateFrames{0};  // frames that began over a frame late: the client threads fell behind
    std::atomic<std::uint64_t> frames{0};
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
            using Clock = std::chrono::steady_clock;
            const auto frame =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameHz));
            for (std::size_t k = 0; k < mine.size(); ++k) {
                mine[k]->nextSend = Now() + period * static_cast<double>(k % players) / players;
                mine[k]->member.measuring = true;
            }
            char content[64];
            auto frameStart = Clock::now();
            std::uint64_t myFrames = 0, myLate = 0;
            while (!stop) {
                ++myFrames;
                if (Clock::now() - frameStart > frame) {
                    ++myLate;
                }
                for (auto& p : mine) {
                    p->client->Pump();
                    if (Now() >= p->nextSend) {
                        p->nextSend += period;
                        std::snprintf(content, sizeof content, "%.9f", RealNow());
                        p->client->RaiseEvent(1, std::string(content), ReceiverGroup::All);
                        p->client->SendOutgoingCommands();
                    }
                }
                frameStart += frame;
                if (frameStart < Clock::now() - frame) {
                    frameStart = Clock::now();  // too far behind to catch up: start afresh
                }
                std::this_thread::sleep_until(frameStart);
            }
            frames += myFrames;
            lateFrames += myLate;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the join traffic settles
    const ServerReport loaded = serverProcess.Ask();
    const double clientCpuStart = ProcessCpuSeconds();
    const long dropsStart = UdpReceiveBufferErrors();
    const double wallStart = Now();
    start = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    const ServerReport done = serverProcess.Ask();
    const double wall = Now() - wallStart;
    const long drops = UdpReceiveBufferErrors() - dropsStart;
    const double clientCpu = ProcessCpuSeconds() - clientCpuStart;
    for (auto& w : workers) {
        w.join();
    }
    serverProcess.Stop();

    std::vector<double> relays, deliveries, pumpDelays;
    std::uint64_t received = 0;
    for (auto& group : groups) {
        for (auto& p : group) {
            received += p->member.received;
            relays.insert(relays.end(), p->member.relays.begin(), p->member.relays.end());
            deliveries.insert(deliveries.end(), p->member.deliveries.begin(), p->member.deliveries.end());
            pumpDelays.insert(pumpDelays.end(), p->member.pumpDelays.begin(), p->member.pumpDelays.end());
        }
    }
    const Percentiles relay = Summarise(relays);
    const Percentiles delivery = Summarise(deliveries);
    const Percentiles pump = Summarise(pumpDelays);
    const UdpServerCounters& a = loaded.counters;
    const UdpServerCounters& b = done.counters;
    auto perSecond = [&](std::uint64_t from, std::uint64_t to) { return static_cast<double>(to - from) / wall; };
    const unsigned cores = std::thread::hardware_concurrency();

    std::printf(
        "rooms %d x players %d, %.0f events/s each, %.1f s, %d client threads at %.0f Hz, server pass %.2f ms, "
        "%u cores\n",
        rooms, players, rate, wall, threads, frameHz, passMs, cores);
    std::printf("relayed to other members: %.0f messages/s (expected %.0f)\n", received / wall,
                total * rate * (players - 1));
    std::printf(
        "relay latency (send -> kernel arrival at receiver): median %.3f ms, p99 %.3f ms, p99.9 %.3f ms, "
        "max %.3f ms\n",
        relay.median, relay.p99, relay.p999, relay.max);
    std::printf("delivery latency (send -> callback in Pump):        median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                delivery.median, delivery.p99, delivery.max);
    std::printf("  of which pump delay (arrival -> callback):        median %.3f ms, p99 %.3f ms\n", pump.median,
                pump.p99);
    std::printf("server thread CPU: %.1f%% of one core (server process %.1f%%); %.0f passes/s\n",
                100.0 * (b.cpuSeconds - a.cpuSeconds) / wall,
                100.0 * (done.processCpuSeconds - loaded.processCpuSeconds) / wall, perSecond(a.passes, b.passes));
    std::printf(
        "server traffic: %.0f messages/s in, %.0f out; %.0f datagrams/s in, %.0f out (%.2f messages per "
        "datagram out)\n",
        perSecond(a.messagesIn, b.messagesIn), perSecond(a.messagesOut, b.messagesOut),
        perSecond(a.datagramsIn, b.datagramsIn), perSecond(a.datagramsOut, b.datagramsOut),
        b.datagramsOut > a.datagramsOut
            ? static_cast<double>(b.messagesOut - a.messagesOut) / static_cast<double>(b.datagramsOut - a.datagramsOut)
            : 0.0);
    std::printf("client threads CPU: %.0f%% of one core in total; frames started over a frame late: %.1f%%\n",
                100.0 * clientCpu / wall, frames ? 100.0 * static_cast<double>(lateFrames) / frames : 0.0);
    std::printf("UDP datagrams dropped for full receive queues (whole machine): %ld\n", drops);
    std::printf("server memory: %.1f KiB per room (server RSS %ld KiB idle -> %ld KiB with %d rooms, %d clients)\n",
                static_cast<double>(loaded.residentKiB - idle.residentKiB) / rooms, idle.residentKiB,
                loaded.residentKiB, rooms, total);
    return failed ? 1 : 0;
}
