#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "services/rooms/RoomServer.h"

namespace Korvel::Services::Rooms {

struct UdpServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: pick a free port (see UdpRoomServer::Port)
    // The shortest time between the starts of two server passes (read, relay, send), seconds. Every pass walks
    // all connections several times inside ENet whatever it carries, so a server that passed on every datagram
    // would spend its time walking; a pass per half millisecond gathers the traffic of many clients into each
    // pass, at the cost of at most that much wait for a message. 0: pass whenever a datagram waits.
    double passIntervalSeconds = 0.0005;
    ServerSettings settings;
};

// What the server thread has done so far (for load figures); read from any thread.
struct UdpServerCounters {
    double cpuSeconds = 0;  // CPU time of the server thread
    std::uint64_t passes = 0;
    std::uint64_t datagramsIn = 0;
    std::uint64_t datagramsOut = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
};

// The room server over real UDP on its own thread: the entry point of the local service stack. Start binds the
// port and starts the thread; Stop (or the destructor) closes every connection and joins it. Everything the
// server does happens on that thread; Port and CpuSeconds may be read from any thread.
class UdpRoomServer {
public:
    // Null with error set when the port cannot be bound.
    static std::unique_ptr<UdpRoomServer> Start(UdpServerOptions options, std::string& error);
    ~UdpRoomServer();
    UdpRoomServer(const UdpRoomServer&) = delete;
    UdpRoomServer& operator=(const UdpRoomServer&) = delete;

    std::uint16_t Port() const { return port; }
    void Stop();
    // CPU time the server thread has used, seconds (for the benchmark's CPU share).
    double CpuSeconds() const { return cpuSeconds.load(); }
    UdpServerCounters Counters() const;

private:
    UdpRoomServer() = default;
    void Run(UdpServerOptions options);

    struct State;
    std::unique_ptr<State> state;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<double> cpuSeconds{0};
    std::atomic<std::uint64_t> passes{0};
    std::atomic<std::uint64_t> datagramsIn{0};
    std::atomic<std::uint64_t> datagramsOut{0};
    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> messagesOut{0};
    std::thread thread;
};

// Runs a UDP room server until *stop becomes true (checked every few milliseconds); for a program's main.
// Returns false with error set when it cannot start. boundPort, when given, receives the port once bound.
bool RunUdpRoomServer(UdpServerOptions options, const std::atomic<bool>& stop, std::string& error,
                      std::atomic<std::uint16_t>* boundPort = nullptr);

}  // namespace Korvel::Services::Rooms
