#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "platform/rooms/wire/Transport.h"

namespace Korvel::Platform::Rooms {

class LoopbackHost;

// An in-process network of transports on one manual clock: a room server and any number of clients in one
// process, with injectable latency, loss and reordering (unreliable channel only), silent partitions and abrupt
// disconnection. Nothing moves until the owner advances the clock and the hosts poll, so tests are deterministic
// (the random source is seeded). Thread-safe, so a client's keep-alive thread may poll its host.
// Hosts made here must not outlive the network.
class LoopbackNetwork {
public:
    struct Conditions {
        double latency = 0.005;     // one-way delay, seconds
        double unreliableLoss = 0;  // probability that an unreliable packet is lost
        double reorderJitter = 0;   // extra random delay of unreliable packets, seconds, so they may overtake
    };

    explicit LoopbackNetwork(std::uint64_t seed = 1);
    ~LoopbackNetwork();
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    double Now() const;
    void Advance(double seconds);
    // A time source reading this network's clock, for the server and the clients.
    std::function<double()> Clock();

    // Conditions of every connection made from now on, and of one existing connection (named by either end).
    void SetConditions(const Conditions& conditions);
    void SetConditions(PeerId peer, const Conditions& conditions);

    // listenPort 0 makes a host that only connects out; otherwise it accepts connections to that port. Several
    // hosts may listen on one port (a server's workers): new connections go to them in turn.
    std::unique_ptr<Transport> CreateHost(std::uint16_t listenPort = 0);

    // Both ends get Disconnected at their next poll; what was in flight is lost.
    void Drop(PeerId peer);
    // While partitioned, everything sent either way on that connection is silently lost (time-out tests).
    void SetPartitioned(PeerId peer, bool partitioned);

    // Packets sent and not yet delivered.
    std::size_t InFlight() const;

private:
    friend class LoopbackHost;

    struct Connection {
        int hostA = 0;  // the connecting side
        int hostB = 0;  // the listening side
        PeerId peerAtA = 0;
        PeerId peerAtB = 0;
        Conditions conditions;
        bool partitioned = false;
        bool closed = false;
        double lastReliableA = 0;  // when the last reliable packet towards A arrives (keeps them in order)
        double lastReliableB = 0;
    };
    struct Packet {
        double deliverAt = 0;
        std::uint64_t order = 0;
        int host = 0;
        TransportEvent event;
    };

    PeerId ConnectFrom(int host, std::uint16_t port);
    bool SendFrom(int host, PeerId peer, Channel channel, std::span<const std::uint8_t> bytes);
    void DisconnectFrom(int host, PeerId peer);
    void PollHost(int host, std::vector<TransportEvent>& events);
    void RemoveHost(int host);
    std::uint64_t SourceOf(int host, PeerId peer);

    Connection* Find(PeerId peer);
    void Schedule(double at, int host, TransportEvent event);

    mutable std::mutex mutex;
    double now = 0;
    Conditions defaults;
    std::mt19937_64 random;
    int nextHost = 1;
    PeerId nextPeer = 1;
    std::uint64_t nextOrder = 1;
    std::map<int, std::uint16_t> hosts;       // host -> listening port (0: none)
    std::map<std::uint16_t, std::size_t> connectsTo;  // port -> connections made to it so far
    std::map<PeerId, std::size_t> peerIndex;  // either end -> connections index
    std::vector<Connection> connections;
    std::vector<Packet> inFlight;
};

}  // namespace Korvel::Platform::Rooms
