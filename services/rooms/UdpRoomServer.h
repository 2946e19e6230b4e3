#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/rooms/RoomServer.h"

namespace Korvel::Services::Rooms {

struct UdpServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: pick a free port (see UdpRoomServer::Port)
    // The shortest time between the starts of two server passes (read, relay, send), seconds. Every pass walks
    // all connections several times inside ENet whatever it carries, so a server that passed on every datagram
    // would spend its time walking; a pass per 0.2 ms gathers the traffic of many clients into each pass, at the
    // cost of at most that much wait for a message, two for a relay between workers (at 100 rooms of ten on four
    // workers, 0.2 ms takes the CPU of a 0.5 ms pass at half its relay p99). 0: pass whenever a datagram waits.
    double passIntervalSeconds = 0.0002;
    // Worker threads, each with its own ENet host on the one port (SO_REUSEPORT: the kernel keeps each client on
    // one of them), 1 to kMaxWorkers. One worker binds the port alone, exclusively.
    std::size_t workers = 1;
    ServerSettings settings;
};

// What the server thread has done so far (for load figures); read from any thread.
struct UdpServerCounters {
    double cpuSeconds = 0;  // CPU time of the worker threads together
    std::uint64_t passes = 0;
    std::uint64_t datagramsIn = 0;
    std::uint64_t datagramsOut = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
};

// The room server over real UDP on threads of its own, one per worker: the entry point of the local service
// stack. Start binds the port and starts the threads; Stop (or the destructor) closes every connection and joins
// them. Everything the server does happens on those threads; Port, CpuSeconds and Counters may be read from any
// thread.
class UdpRoomServer {
public:
    // Null with error set when the port cannot be bound.
    static std::unique_ptr<UdpRoomServer> Start(UdpServerOptions options, std::string& error);
    ~UdpRoomServer();
    UdpRoomServer(const UdpRoomServer&) = delete;
    UdpRoomServer& operator=(const UdpRoomServer&) = delete;

    std::uint16_t Port() const { return port; }
    void Stop();
    // CPU time the worker threads have used, seconds (for the benchmark's CPU share).
    double CpuSeconds() const { return Counters().cpuSeconds; }
    UdpServerCounters Counters() const;
    std::size_t WorkerCount() const { return workers.size(); }
    // Connections held by one worker now.
    std::size_t WorkerConnections(std::size_t worker) const { return workers[worker]->connections.load(); }

private:
    struct Worker {
        std::atomic<double> cpuSeconds{0};
        std::atomic<std::uint64_t> passes{0};
        std::atomic<std::uint64_t> datagramsIn{0};
        std::atomic<std::uint64_t> datagramsOut{0};
        std::atomic<std::uint64_t> messagesIn{0};
        std::atomic<std::uint64_t> messagesOut{0};
        std::atomic<std::size_t> connections{0};
        int wakeHandle = -1;
        std::thread thread;
    };

    UdpRoomServer() = default;
    void Run(std::size_t worker, double passIntervalSeconds);

    struct State;
    std::unique_ptr<State> state;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::vector<std::unique_ptr<Worker>> workers;
};

// The worker count a server program uses when it is not told: the machine's cores, at most 8.
std::size_t DefaultRoomWorkers();

// Runs a UDP room server until *stop becomes true (checked every few milliseconds); for a program's main.
// Returns false with error set when it cannot start. boundPort, when given, receives the port once bound.
bool RunUdpRoomServer(UdpServerOptions options, const std::atomic<bool>& stop, std::string& error,
                      std::atomic<std::uint16_t>* boundPort = nullptr);

}  // namespace Korvel::Services::Rooms
