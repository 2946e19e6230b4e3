#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/rooms/wire/Transport.h"

namespace Korvel::Platform::Rooms {

// The transport over real UDP, through ENet (2 channels: 0 reliable, 1 unreliable sequenced). ENet is IPv4 here
// (Debian's 1.3 series), so IPv6 literals fail to connect with a Disconnected event.
// The ENet header stays in the .cpp: nothing outside this file sees ENet.
class EnetTransport final : public Transport {
public:
    // A host that accepts connections on address:port (port 0: the system picks a free one; see BoundPort).
    // Returns null and sets error when the port cannot be bound.
    // sharedPort: the socket joins a group of hosts on one port (SO_REUSEPORT); the kernel hands each client's
    // datagrams to one host of the group, always the same while the group stands.
    static std::unique_ptr<EnetTransport> Listen(const std::string& address, std::uint16_t port, std::size_t maxPeers,
                                                 std::string& error, bool sharedPort = false);
    // A host that only connects out (one server connection at a time).
    static std::unique_ptr<EnetTransport> CreateClient(std::string& error);

    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    std::uint16_t BoundPort() const { return boundPort; }

    PeerId Connect(const std::string& host, std::uint16_t port) override;
    bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
    void Broadcast(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> bytes) override;
    void Disconnect(PeerId peer) override;
    void Poll(std::vector<TransportEvent>& events) override;
    void Flush() override;
    // Without it ENet drops a peer after 5 to 30 s, depending on its round-trip estimate. The handshake keeps
    // ENet's own limits.
    void SetPeerTimeout(int milliseconds) override;
    std::uint64_t SourceOf(PeerId peer) const override;

    // Blocks until a datagram is waiting, wakeHandle (a file descriptor, -1 none) is readable, or milliseconds
    // pass (for a server thread with nothing else to do). A readable wakeHandle is read empty.
    void WaitForTraffic(int milliseconds, int wakeHandle = -1);

    // UDP datagrams this host has sent and received so far (ENet packs several messages into one datagram).
    struct Traffic {
        std::uint64_t datagramsSent = 0;
        std::uint64_t datagramsReceived = 0;
    };
    Traffic Counters() const;

    // For measurement only: called from Poll, on the polling thread, for every message of every datagram as the
    // datagram is read from the socket, with the kernel's receive time of that datagram (seconds of CLOCK_REALTIME;
    // 0 when the kernel gave none). A message split over several datagrams is not reported. It costs a system call
    // per datagram. An empty function turns it off.
    using ArrivalProbe = std::function<void(std::span<const std::uint8_t> message, double kernelSeconds)>;
    void SetArrivalProbe(ArrivalProbe probe);

private:
    struct Impl;
    void Handle(void* event, std::vector<TransportEvent>& events);
    explicit EnetTransport(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
    std::uint16_t boundPort = 0;
};

}  // namespace Korvel::Platform::Rooms
