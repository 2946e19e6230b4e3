// The room server under load over loopback UDP: rooms x players clients, each raising `rate` reliable events a
// second to its whole room, pumped at `frame-hz` as a game's main thread would.
//   rooms_relay_bench [--rooms 25,50,100,200,400] [--workers 1,2,4,8] [--seconds 5] [--players 10] [--rate 20]
//                     [--frame-hz 60] [--threads 8] [--pass-ms 0.2] [--aligned-frames] [--no-baseline] [--json]
// Every room count runs with every worker count, and once against a bare ENet relay: one thread that forwards
// each message to the other members of its room with no decoding, no room logic and no trust rules, on the
// server's own loop. That row is the baseline the others compare with.
// Each fleet thread's frames start at its own phase (thread t at t/threads of a frame), as independent players'
// frames do; --aligned-frames starts them all at once, so that every frame a burst of a third of all the clients
// sends within the same millisecond or two (the worst case, which no crowd of real players produces).
//
// Each server runs in a child process, so its CPU (all its threads, with the kernel's work on its sends) and its
// memory are its own and not the clients'. Latency is reported twice:
// - relay latency (p50_ms, p99_ms): from the moment the sender hands the event to its socket to the kernel's
//   receive time stamp of the datagram that carries it to another member: the server's relay plus two loopback
//   hops, whatever the clients' frame rate.
// - delivery latency: to the event callback in the receiver's next pump, which adds up to one frame.
// lost: events a member should have received from the others and did not, once nothing has moved for a second.
// --json prints one object a row: server, rooms, workers, relayed_per_s, p50_ms, p99_ms, server_cores, lost,
// datagrams_in_per_s, datagrams_out_per_s, kib_per_room, delivery_p99_ms, client_cores (the client fleet's CPU),
// queue_drops (datagrams the machine dropped for full receive queues), load_average, datagrams_out_per_msg (the
// server's datagrams out per relayed message: how much its flushes bundle), passes_per_s (server passes a second,
// per worker: a thread that the machine keeps waiting passes less often than its pass interval asks),
// server_wait_cores and client_wait_cores (time the server's and the fleet's threads were ready to run and got
// no core, in cores: on a machine with too little free CPU that wait, not the relay, is most of the latency).
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

struct Config {
    std::vector<int> rooms = {25, 50, 100, 200, 400};
    std::vector<int> workers = {1, 2, 4, 8};
    double seconds = 5;
    int players = 10;
    double rate = 20;
    double frameHz = 60;
    int threads = 8;
    double passMs = 0.2;
    bool baseline = true;
    bool alignedFrames = false;
    bool json = false;
};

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

// Datagrams the kernel dropped because a UDP socket's receive queue was full (all sockets of the machine): a
// client or server thread that falls behind loses datagrams, and ENet resends them only after its time-out.
long UdpReceiveBufferErrors() {
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Udp:", 0) != 0) {
            continue;
        }
        std::vector<std::string> names, numbers;
        std::string word;
        for (std::istringstream in(header); in >> word;) {
            names.push_back(word);
        }
        for (std::istringstream in(values); in >> word;) {
            numbers.push_back(word);
        }
        for (std::size_t i = 0; i < names.size() && i < numbers.size(); ++i) {
            if (names[i] == "RcvbufErrors") {
                return std::atol(numbers[i].c_str());
            }
        }
    }
    return 0;
}

// Time all threads of this process have spent ready to run without a core, seconds (the kernel's schedstat).
double ProcessRunQueueSeconds() {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long running = 0, waiting = 0;
        if (in >> running >> waiting) {
            total += static_cast<double>(waiting) * 1e-9;
        }
    }
    return total;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// What a server process answers when asked: its traffic and its resident memory.
struct ServerReport {
    double processCpuSeconds = 0;
    double runQueueSeconds = 0;
    std::uint64_t datagramsIn = 0;
    std::uint64_t datagramsOut = 0;
    std::uint64_t passes = 0;
    long residentKiB = 0;
};

// The baseline: one ENet host on one thread, forwarding every message to the rest of its sender's room. A
// connection's first message names its room.
struct BareRelay {
    std::unique_ptr<EnetTransport> host;
    std::unordered_map<PeerId, std::string> roomOf;
    std::unordered_map<std::string, std::vector<PeerId>> members;
    std::vector<TransportEvent> events;
    std::vector<PeerId> others;
    std::atomic<std::uint64_t> datagramsIn{0};
    std::atomic<std::uint64_t> datagramsOut{0};
    std::atomic<std::uint64_t> passes{0};

    void Pass() {
        events.clear();
        host->Poll(events);
        for (auto& e : events) {
            if (e.type == TransportEvent::Type::Disconnected) {
                if (auto it = roomOf.find(e.peer); it != roomOf.end()) {
                    std::erase(members[it->second], e.peer);
                    roomOf.erase(it);
                }
            } else if (e.type == TransportEvent::Type::Received) {
                auto it = roomOf.find(e.peer);
                if (it == roomOf.end()) {
                    const std::string room(e.payload.begin(), e.payload.end());
                    roomOf.emplace(e.peer, room);
                    members[room].push_back(e.peer);
                    continue;
                }
                others.clear();
                for (PeerId p : members[it->second]) {
                    if (p != e.peer) {
                        others.push_back(p);
                    }
                }
                host->Broadcast(others, e.channel, e.payload);
            }
        }
        host->Flush();
        const auto traffic = host->Counters();
        datagramsIn = traffic.datagramsReceived;
        datagramsOut = traffic.datagramsSent;
        ++passes;
    }
};

// The child: runs a server until its command pipe closes; answers one report per byte it reads.
[[noreturn]] void RunServerProcess(int commands, int answers, const Config& config, int workers, int clients) {
    std::unique_ptr<UdpRoomServer> server;
    BareRelay bare;
    std::uint16_t port = 0;
    std::string error;
    if (workers > 0) {
        UdpServerOptions options;
        options.settings.appIds = {"bench"};
        options.settings.maxHandshakesPerSource = static_cast<std::size_t>(clients) + 64;  // one address for all
        options.passIntervalSeconds = config.passMs * 1e-3;
        options.workers = static_cast<std::size_t>(workers);
        options.settings.log = [](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Warning) {
                std::fprintf(stderr, "server: %.*s\n", static_cast<int>(text.size()), text.data());
            }
        };
        server = UdpRoomServer::Start(options, error);
        port = server ? server->Port() : 0;
    } else {
        bare.host = EnetTransport::Listen("127.0.0.1", 0, static_cast<std::size_t>(clients) + 64, error);
        port = bare.host ? bare.host->BoundPort() : 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
    }
    if (write(answers, &port, sizeof port) != sizeof port || port == 0) {
        _exit(1);
    }
    std::atomic<bool> stop{false};
    std::thread relay;
    if (!server) {
        relay = std::thread([&] {
            const auto interval = std::chrono::duration<double>(config.passMs * 1e-3);
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                bare.Pass();
                std::this_thread::sleep_until(start + interval);
                bare.host->WaitForTraffic(2);
            }
        });
    }
    char command = 0;
    while (read(commands, &command, 1) == 1) {
        ServerReport report;
        report.processCpuSeconds = ProcessCpuSeconds();
        report.runQueueSeconds = ProcessRunQueueSeconds();
        report.residentKiB = ResidentKiB();
        if (server) {
            const UdpServerCounters c = server->Counters();
            report.datagramsIn = c.datagramsIn;
            report.datagramsOut = c.datagramsOut;
            report.passes = c.passes;
        } else {
            report.datagramsIn = bare.datagramsIn;
            report.datagramsOut = bare.datagramsOut;
            report.passes = bare.passes;
        }
        if (write(answers, &report, sizeof report) != sizeof report) {
            break;
        }
    }
    stop = true;
    if (relay.joinable()) {
        relay.join();
    }
    if (server) {
        server->Stop();
    }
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
        close(answers);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

// Events sent and received by the whole fleet, for the drain at the end of a row.
std::atomic<std::uint64_t> fleetSent{0};
std::atomic<std::uint64_t> fleetReceived{0};

struct Member : RoomCallbacks {
    std::int32_t actor = 0;
    bool measuring = false;
    std::uint64_t received = 0;
    std::unordered_map<std::string, double> arrivals;  // content -> first kernel arrival (ENet may resend)
    std::vector<double> relays;                        // seconds
    std::vector<double> deliveries;                    // seconds

    // From the transport, as datagrams are read (before the callbacks of the same pump).
    void OnArrival(std::span<const std::uint8_t> bytes, double kernelSeconds) {
        if (!measuring || bytes.empty() || bytes[0] != static_cast<std::uint8_t>(MessageType::EventRaised)) {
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
    void Delivered(std::int32_t sender, const std::string& content) {
        if (!measuring || sender == actor) {
            return;
        }
        ++received;
        fleetReceived.fetch_add(1, std::memory_order_relaxed);
        deliveries.push_back(RealNow() - std::strtod(content.c_str(), nullptr));
        arrivals.erase(content);
    }
    void OnEvent(const RoomEvent& e) override {
        if (e.content) {
            Delivered(e.senderActor, *e.content);
        }
    }
};

// One member of the fleet: a room client, or for the baseline a bare transport speaking the relay's two forms.
struct Player {
    std::unique_ptr<RoomClient> client;
    std::unique_ptr<EnetTransport> raw;
    PeerId rawPeer = 0;
    bool rawUp = false;
    std::string room;
    Member member;
    double nextSend = 0;
    std::uint64_t sent = 0;
    std::vector<TransportEvent> events;

    void Pump() {
        if (client) {
            client->Pump();
            return;
        }
        events.clear();
        raw->Poll(events);
        for (auto& e : events) {
            if (e.type == TransportEvent::Type::Connected) {
                rawUp = true;
                raw->Send(rawPeer, Channel::Reliable, std::vector<std::uint8_t>(room.begin(), room.end()));
                raw->Flush();
            } else if (e.type == TransportEvent::Type::Received) {
                Decoded d = Decode(e.payload, Direction::ToClient, Channel::Reliable);
                if (const auto* m = d.message ? std::get_if<Msg::EventRaised>(&*d.message) : nullptr) {
                    member.Delivered(m->sender, m->content.value_or(""));
                }
            }
        }
    }
    bool Ready() const { return client ? client->InRoom() : rawUp; }
    void Send(const std::string& content) {
        ++sent;
        fleetSent.fetch_add(1, std::memory_order_relaxed);
        if (client) {
            client->RaiseEvent(1, content, ReceiverGroup::All);
            client->SendOutgoingCommands();
            return;
        }
        raw->Send(rawPeer, Channel::Reliable, Encode(Msg::EventRaised{1, member.actor, content}));
        raw->Flush();
    }
};

double Percentile(std::vector<double>& values, double q) {
    if (values.empty()) {
        return 0;
    }
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at * 1e3;
}

struct Row {
    std::string server;
    int rooms = 0;
    int workers = 0;
    double relayedPerSecond = 0;
    double p50 = 0, p99 = 0, deliveryP99 = 0;
    double serverCores = 0;
    long long lost = 0;
    double datagramsIn = 0, datagramsOut = 0;
    double kibPerRoom = 0;
    double datagramsPerMessage = 0;
    double passesPerSecond = 0;  // per worker
    double load = 0;
    double clientCores = 0;
    double serverWaitCores = 0;
    double clientWaitCores = 0;
    long queueDrops = 0;
    bool complete = true;
};

// workers 0: the bare relay.
Row RunRow(const Config& config, int rooms, int workers) {
    const int total = rooms * config.players;
    Row row;
    row.server = workers > 0 ? "rooms" : "enet";
    row.rooms = rooms;
    row.workers = workers > 0 ? workers : 1;
    // The server process is forked while this process runs no thread of its own.
    int toServer[2], fromServer[2];
    if (pipe(toServer) != 0 || pipe(fromServer) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        close(toServer[1]);
        close(fromServer[0]);
        RunServerProcess(toServer[0], fromServer[1], config, workers, total);
    }
    close(toServer[0]);
    close(fromServer[1]);
    ServerProcess serverProcess{child, toServer[1], fromServer[0]};
    std::uint16_t port = 0;
    if (read(serverProcess.answers, &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server process did not start\n");
        std::exit(1);
    }
    const ServerReport idle = serverProcess.Ask();

    const int threads = std::max(1, std::min(config.threads, total));
    std::vector<std::vector<std::unique_ptr<Player>>> groups(threads);
    std::string error;
    for (int i = 0; i < total; ++i) {
        auto p = std::make_unique<Player>();
        auto transport = EnetTransport::CreateClient(error);
        if (!transport) {
            std::fprintf(stderr, "cannot create client %d: %s\n", i, error.c_str());
            std::exit(1);
        }
        Member* member = &p->member;
        transport->SetArrivalProbe([member](std::span<const std::uint8_t> bytes, double kernelSeconds) {
            member->OnArrival(bytes, kernelSeconds);
        });
        p->room = "room-" + std::to_string(i / config.players);
        if (workers > 0) {
            ClientSettings settings;
            settings.userId = "bench-" + std::to_string(i);
            settings.log = [](LogLevel level, std::string_view text) {
                if (level >= LogLevel::Error) {
                    std::fprintf(stderr, "client: %.*s\n", static_cast<int>(text.size()), text.data());
                }
            };
            p->client = std::make_unique<RoomClient>(settings, std::move(transport), Now);
            p->client->AddCallbackTarget(&p->member);
        } else {
            p->raw = std::move(transport);
            p->member.actor = i % config.players + 1;
        }
        groups[i % threads].push_back(std::move(p));
    }

    std::atomic<int> ready{0};
    std::atomic<int> phase{0};  // 0 joining, 1 measuring, 2 draining, 3 done
    std::atomic<bool> failed{false};
    std::vector<std::thread> pumps;
    for (int g = 0; g < threads; ++g) {
        pumps.emplace_back([&, g] {
            auto& mine = groups[g];
            for (auto& p : mine) {
                if (p->client) {
                    p->client->ConnectToMaster("127.0.0.1", port, "bench");
                } else {
                    p->rawPeer = p->raw->Connect("127.0.0.1", port);
                }
            }
            std::vector<bool> asked(mine.size(), false);
            bool allIn = false;
            for (const double deadline = Now() + 60; !allIn && Now() < deadline;) {
                allIn = true;
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    Player& p = *mine[k];
                    p.Pump();
                    if (p.client && p.client->State() == ClientState::ConnectedToMaster && !asked[k]) {
                        asked[k] = p.client->JoinOrCreateRoom(p.room, {0, 3000, false, true});
                    }
                    allIn = allIn && p.Ready();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            failed = failed || !allIn;
            for (auto& p : mine) {
                if (p->client) {
                    p->member.actor = p->client->LocalActorNumber();
                }
            }
            ++ready;
            while (phase == 0) {
                for (auto& p : mine) {
                    p->Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const double period = 1.0 / config.rate;
            using Clock = std::chrono::steady_clock;
            const auto frame =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / config.frameHz));
            // Sends spread evenly over the period, as independent players' would be.
            for (std::size_t k = 0; k < mine.size(); ++k) {
                mine[k]->nextSend = Now() + period * static_cast<double>(k) / static_cast<double>(mine.size());
                mine[k]->member.measuring = true;
            }
            char content[64];
            auto frameStart = Clock::now();
            if (!config.alignedFrames) {
                frameStart += std::chrono::duration_cast<Clock::duration>(frame * (static_cast<double>(g) / threads));
                std::this_thread::sleep_until(frameStart);
            }
            while (phase < 3) {
                const bool sending = phase == 1;
                for (auto& p : mine) {
                    p->Pump();
                    if (sending && Now() >= p->nextSend) {
                        p->nextSend += period;
                        std::snprintf(content, sizeof content, "%.9f", RealNow());
                        p->Send(content);
                    }
                }
                frameStart += frame;
                if (frameStart < Clock::now() - frame) {
                    frameStart = Clock::now();  // too far behind to catch up: start afresh
                }
                std::this_thread::sleep_until(frameStart);
            }
            for (auto& p : mine) {
                p->member.measuring = false;
                if (p->client) {
                    p->client->Disconnect();
                    p->client->Pump();
                }
            }
        });
    }
    while (ready < threads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    row.complete = !failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the join traffic settles
    const ServerReport loaded = serverProcess.Ask();
    fleetSent = 0;
    fleetReceived = 0;
    const double clientCpuStart = ProcessCpuSeconds();
    const double clientWaitStart = ProcessRunQueueSeconds();
    const long dropsStart = UdpReceiveBufferErrors();
    const double wallStart = Now();
    const double loadStart = LoadAverage();
    phase = 1;
    std::this_thread::sleep_for(std::chrono::duration<double>(config.seconds));
    phase = 2;
    const ServerReport done = serverProcess.Ask();
    const double wall = Now() - wallStart;
    row.clientCores = (ProcessCpuSeconds() - clientCpuStart) / wall;
    row.clientWaitCores = (ProcessRunQueueSeconds() - clientWaitStart) / wall;
    row.queueDrops = UdpReceiveBufferErrors() - dropsStart;
    // Drains until every event has reached every other member, or nothing has moved for a second.
    std::uint64_t lastReceived = 0;
    for (double lastMove = Now(); Now() - lastMove < 1.0;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t now = fleetReceived.load();
        if (now >= fleetSent.load() * static_cast<std::uint64_t>(config.players - 1)) {
            break;
        }
        if (now != lastReceived) {
            lastReceived = now;
            lastMove = Now();
        }
    }
    phase = 3;
    for (auto& t : pumps) {
        t.join();
    }
    serverProcess.Stop();

    std::vector<double> relays, deliveries;
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
    for (auto& group : groups) {
        for (auto& p : group) {
            received += p->member.received;
            expected += p->sent * static_cast<std::uint64_t>(config.players - 1);
            relays.insert(relays.end(), p->member.relays.begin(), p->member.relays.end());
            deliveries.insert(deliveries.end(), p->member.deliveries.begin(), p->member.deliveries.end());
        }
    }
    row.relayedPerSecond = static_cast<double>(received) / wall;
    row.p50 = Percentile(relays, 0.5);
    row.p99 = Percentile(relays, 0.99);
    row.deliveryP99 = Percentile(deliveries, 0.99);
    row.serverCores = (done.processCpuSeconds - loaded.processCpuSeconds) / wall;
    row.serverWaitCores = (done.runQueueSeconds - loaded.runQueueSeconds) / wall;
    row.lost = static_cast<long long>(expected) - static_cast<long long>(received);
    row.datagramsIn = static_cast<double>(done.datagramsIn - loaded.datagramsIn) / wall;
    row.datagramsOut = static_cast<double>(done.datagramsOut - loaded.datagramsOut) / wall;
    row.kibPerRoom = static_cast<double>(loaded.residentKiB - idle.residentKiB) / rooms;
    row.datagramsPerMessage = row.relayedPerSecond > 0 ? row.datagramsOut / row.relayedPerSecond : 0;
    row.passesPerSecond = static_cast<double>(done.passes - loaded.passes) / wall / row.workers;
    row.load = (loadStart + LoadAverage()) / 2;
    return row;
}

std::vector<int> ParseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

bool Parse(int argc, char** argv, Config& config) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--json") {
            config.json = true;
            continue;
        }
        if (flag == "--no-baseline") {
            config.baseline = false;
            continue;
        }
        if (flag == "--aligned-frames") {
            config.alignedFrames = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", flag.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (flag == "--rooms") {
            config.rooms = ParseList(value);
        } else if (flag == "--workers") {
            config.workers = ParseList(value);
        } else if (flag == "--seconds") {
            config.seconds = std::atof(value.c_str());
        } else if (flag == "--players") {
            config.players = std::atoi(value.c_str());
        } else if (flag == "--rate") {
            config.rate = std::atof(value.c_str());
        } else if (flag == "--frame-hz") {
            config.frameHz = std::atof(value.c_str());
        } else if (flag == "--threads") {
            config.threads = std::atoi(value.c_str());
        } else if (flag == "--pass-ms") {
            config.passMs = std::atof(value.c_str());
        } else {
            std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
            return false;
        }
    }
    const auto positive = [](const std::vector<int>& v) {
        return !v.empty() && std::all_of(v.begin(), v.end(), [](int x) { return x > 0; });
    };
    if (!positive(config.rooms) || !positive(config.workers) || config.seconds <= 0 || config.players < 2 ||
        config.rate <= 0 || config.frameHz <= 0) {
        std::fprintf(stderr, "rooms and workers want positive counts, players at least 2, the rest positive\n");
        return false;
    }
    return true;
}

void Print(const Row& row, const Config& config, const Row* baseline) {
    if (config.json) {
        std::printf(
            "{\"server\":\"%s\",\"rooms\":%d,\"workers\":%d,\"relayed_per_s\":%.0f,\"p50_ms\":%.3f,\"p99_ms\":%.3f,"
            "\"server_cores\":%.3f,\"lost\":%lld,\"datagrams_in_per_s\":%.0f,\"datagrams_out_per_s\":%.0f,"
            "\"kib_per_room\":%.1f,\"delivery_p99_ms\":%.3f,\"client_cores\":%.2f,\"queue_drops\":%ld,"
            "\"load_average\":%.1f,\"datagrams_out_per_msg\":%.3f,\"passes_per_s\":%.0f,"
            "\"server_wait_cores\":%.3f,\"client_wait_cores\":%.3f,\"complete\":%s}\n",
            row.server.c_str(), row.rooms, row.workers, row.relayedPerSecond, row.p50, row.p99, row.serverCores,
            row.lost, row.datagramsIn, row.datagramsOut, row.kibPerRoom, row.deliveryP99, row.clientCores,
            row.queueDrops, row.load, row.datagramsPerMessage, row.passesPerSecond, row.serverWaitCores, row.clientWaitCores,
            row.complete ? "true" : "false");
    } else {
        std::printf(
            "%-6s %5d %7d %10.0f %8.3f %8.3f %8.3f %6.2f %6.2f %6lld %9.0f %9.0f %5.2f %6.0f %6.1f %6.2f %6.2f %6ld %5.1f",
            row.server.c_str(), row.rooms, row.workers, row.relayedPerSecond, row.p50, row.p99, row.deliveryP99,
            row.serverCores, row.serverWaitCores, row.lost, row.datagramsIn, row.datagramsOut,
            row.datagramsPerMessage, row.passesPerSecond, row.kibPerRoom, row.clientCores, row.clientWaitCores,
            row.queueDrops, row.load);
        if (baseline && baseline->p99 > 0 && baseline->serverCores > 0) {
            std::printf("   p99 %.2fx, cores %.2fx", row.p99 / baseline->p99, row.serverCores / baseline->serverCores);
        }
        std::printf("%s\n", row.complete ? "" : "  (not every client reached its room)");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    if (!Parse(argc, argv, config)) {
        return 2;
    }
    if (!config.json) {
        std::printf(
            "%d players a room, %.0f events/s each, %.1f s a row, clients pumped at %.0f Hz on %d threads, server "
            "pass %.2f ms, %u cores\n",
            config.players, config.rate, config.seconds, config.frameHz, config.threads, config.passMs,
            std::thread::hardware_concurrency());
        std::printf("%-6s %5s %7s %10s %8s %8s %8s %6s %6s %6s %9s %9s %5s %6s %6s %6s %6s %6s %5s\n", "server",
                    "rooms", "workers", "relayed/s", "p50 ms", "p99 ms", "dlv p99", "cores", "wait", "lost",
                    "dgram in", "dgram out", "d/msg", "pass/s", "KiB/rm", "fleet", "f.wait", "qdrops", "load");
    }
    bool complete = true;
    for (int rooms : config.rooms) {
        Row baseline;
        if (config.baseline) {
            baseline = RunRow(config, rooms, 0);
            Print(baseline, config, nullptr);
        }
        for (int workers : config.workers) {
            const Row row = RunRow(config, rooms, workers);
            Print(row, config, config.baseline ? &baseline : nullptr);
            complete = complete && row.complete && row.lost == 0;
        }
    }
    return complete ? 0 : 1;
}
