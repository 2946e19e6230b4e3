#include "platform/rooms/wire/EnetTransport.h"

#include <enet/enet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Korvel::Platform::Rooms {
namespace {

// ENet's global state is initialised once per process and released with the last host.
std::mutex initMutex;
int initCount = 0;

bool AcquireEnet() {
    std::lock_guard lock(initMutex);
    if (initCount == 0 && enet_initialize() != 0) {
        return false;
    }
    ++initCount;
    return true;
}

void ReleaseEnet() {
    std::lock_guard lock(initMutex);
    if (--initCount == 0) {
        enet_deinitialize();
    }
}

// ENet rejects anything larger before it reaches us; up to this size our own decoder refuses and logs it.
constexpr std::size_t kEnetPacketLimit = 4 * kMaxReliableMessage;

// ENet keeps our id in the peer's data field. 0 marks a peer we have already let go of.
PeerId IdOf(const ENetPeer* peer) {
    return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
}
void SetId(ENetPeer* peer, PeerId id) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

// A listening host takes every client's traffic on one socket: a short stall of its thread must not overflow the
// kernel's queue (each lost datagram costs a retransmission after ENet's time-out, hundreds of milliseconds). The
// kernel caps the request at net.core.rmem_max / wmem_max.
constexpr int kServerSocketBufferBytes = 8 << 20;

// ENet shrinks a peer's reliable window (down to one MTU in flight) when round trips vary, its congestion
// throttle. A client that pumps once per frame acknowledges up to a frame late, so its round trips vary by a
// frame all the time: the server would throttle every such peer, queue relays behind the window and walk that
// queue on every send. Our traffic is small and bounded by the game, so the window stays fully open.
void KeepWindowOpen(ENetPeer* peer) {
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    peer->packetThrottleLimit = ENET_PEER_PACKET_THROTTLE_SCALE;
    peer->packetThrottleDeceleration = 0;
}

void ApplyTimeout(ENetPeer* peer, int milliseconds) {
    if (milliseconds > 0) {
        const auto limit = static_cast<enet_uint32>(milliseconds);
        enet_peer_timeout(peer, 0, limit, limit);  // a fixed limit, whatever the round trips
    }
}

double KernelReceiveSeconds(ENetSocket socket) {
    timespec stamp{};
    if (ioctl(socket, SIOCGSTAMPNS, &stamp) != 0) {
        return 0;
    }
    return static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) * 1e-9;
}

// Walks the commands of one raw ENet datagram and reports each whole message it carries. Everything is bounds-
// checked: the datagram comes from the network and ENet itself validates it only afterwards.
void ReportMessages(const std::uint8_t* data, std::size_t length, double kernelSeconds,
                    const EnetTransport::ArrivalProbe& probe) {
    if (length < sizeof(enet_uint16)) {
        return;
    }
    enet_uint16 peerField = 0;
    std::memcpy(&peerField, data, sizeof peerField);
    const enet_uint16 flags = ENET_NET_TO_HOST_16(peerField) & ENET_PROTOCOL_HEADER_FLAG_MASK;
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) {
        return;  // we never compress
    }
    std::size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        const std::uint8_t commandByte = data[at];
        const std::size_t commandSize = enet_protocol_command_size(commandByte);
        if (commandSize == 0 || at + commandSize > length) {
            return;
        }
        ENetProtocol command{};
        std::memcpy(&command, data + at, std::min(commandSize, sizeof command));
        at += commandSize;
        std::size_t dataLength = 0;
        bool whole = true;
        switch (commandByte & ENET_PROTOCOL_COMMAND_MASK) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                dataLength = ENET_NET_TO_HOST_16(command.sendReliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                dataLength = ENET_NET_TO_HOST_16(command.sendUnreliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                dataLength = ENET_NET_TO_HOST_16(command.sendUnsequenced.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                dataLength = ENET_NET_TO_HOST_16(command.sendFragment.dataLength);
                whole = false;
                break;
            default:
                break;
        }
        if (at + dataLength > length) {
            return;
        }
        if (whole && dataLength > 0) {
            probe(std::span<const std::uint8_t>(data + at, dataLength), kernelSeconds);
        }
        at += dataLength;
    }
}

}  // namespace

struct EnetTransport::Impl {
    ENetHost* host = nullptr;
    PeerId nextId = 1;
    std::unordered_map<PeerId, ENetPeer*> peers;
    ArrivalProbe probe;
    Traffic traffic;               // up to the last fold; ENet's own counters are 32 bits and meant to be reset
    std::size_t peerCapacity = 0;  // the peer slots the host was created with
    int peerTimeoutMs = 0;         // 0: ENet's own

    // ENet walks every peer slot of the host, used or not, several times per service and per flush; a server
    // sized for thousands of connections then pays for all of them on every pass (the slots are large: one cache
    // miss or more each). ENet gives a new connection the lowest free slot and looks only at the first peerCount
    // slots, so the window is kept just above the highest slot in use, with room for a burst of new connections.
    // Every slot that is not disconnected stays inside the window, so none is ever left unserviced.
    static constexpr std::size_t kSpareSlots = 256;
    void FitPeerWindow() {
        std::size_t used = 0;
        for (std::size_t i = host->peerCount; i > 0; --i) {
            if (host->peers[i - 1].state != ENET_PEER_STATE_DISCONNECTED) {
                used = i;
                break;
            }
        }
        host->peerCount = std::min(peerCapacity, used + kSpareSlots);
    }

    void FoldCounters() {
        traffic.datagramsSent += host->totalSentPackets;
        traffic.datagramsReceived += host->totalReceivedPackets;
        host->totalSentPackets = 0;
        host->totalReceivedPackets = 0;
    }

    ~Impl() {
        if (host) {
            for (auto& [id, peer] : peers) {
                enet_peer_disconnect_now(peer, 0);
            }
            enet_host_flush(host);
            host->peerCount = peerCapacity;  // ENet frees and resets every slot it was created with
            enet_host_destroy(host);
            ReleaseEnet();
        }
    }
};

EnetTransport::EnetTransport(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

EnetTransport::~EnetTransport() = default;

std::unique_ptr<EnetTransport> EnetTransport::Listen(const std::string& address, std::uint16_t port,
                                                     std::size_t maxPeers, std::string& error, bool sharedPort) {
    if (!AcquireEnet()) {
        error = "ENet failed to initialise";
        return nullptr;
    }
    ENetAddress bind{};
    if (enet_address_set_host_ip(&bind, address.c_str()) != 0) {
        ReleaseEnet();
        error = "not an IPv4 address: " + address;
        return nullptr;
    }
    bind.port = port;
    const std::size_t peerLimit = std::min<std::size_t>(maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    // A shared port is joined before binding, so the host is made unbound and bound here.
    ENetHost* host = enet_host_create(sharedPort ? nullptr : &bind, peerLimit, 2, 0, 0);
    if (host && sharedPort) {
        const int on = 1;
        if (setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
            enet_socket_bind(host->socket, &bind) != 0) {
            enet_host_destroy(host);
            host = nullptr;
        }
    }
    if (!host) {
        ReleaseEnet();
        error = "cannot bind UDP " + address + ":" + std::to_string(port);
        return nullptr;
    }
    host->maximumPacketSize = kEnetPacketLimit;
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kServerSocketBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kServerSocketBufferBytes);
    auto impl = std::make_unique<Impl>();
    impl->host = host;
    impl->peerCapacity = host->peerCount;
    impl->FitPeerWindow();
    auto transport = std::unique_ptr<EnetTransport>(new EnetTransport(std::move(impl)));
    ENetAddress bound{};
    transport->boundPort = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : port;
    return transport;
}

std::unique_ptr<EnetTransport> EnetTransport::CreateClient(std::string& error) {
    if (!AcquireEnet()) {
        error = "ENet failed to initialise";
        return nullptr;
    }
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) {
        ReleaseEnet();
        error = "cannot create a UDP socket";
        return nullptr;
    }
    host->maximumPacketSize = kEnetPacketLimit;
    auto impl = std::make_unique<Impl>();
    impl->host = host;
    impl->peerCapacity = host->peerCount;
    return std::unique_ptr<EnetTransport>(new EnetTransport(std::move(impl)));
}

PeerId EnetTransport::Connect(const std::string& host, std::uint16_t port) {
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0) {
        return 0;
    }
    address.port = port;
    ENetPeer* peer = enet_host_connect(impl->host, &address, 2, 0);
    if (!peer) {
        return 0;
    }
    const PeerId id = impl->nextId++;
    SetId(peer, id);
    impl->peers[id] = peer;
    return id;
}

bool EnetTransport::Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
    auto it = impl->peers.find(peer);
    if (it == impl->peers.end()) {
        return false;
    }
    const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) {
        return false;
    }
    if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);  // not taken by ENet on failure
        return false;
    }
    return true;
}

void EnetTransport::Broadcast(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> bytes) {
    const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) {
        return;
    }
    for (PeerId peer : peers) {
        auto it = impl->peers.find(peer);
        if (it != impl->peers.end()) {
            enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet);
        }
    }
    if (packet->referenceCount == 0) {
        enet_packet_destroy(packet);  // nobody took it
    }
}

void EnetTransport::Disconnect(PeerId peer) {
    auto it = impl->peers.find(peer);
    if (it == impl->peers.end()) {
        return;
    }
    SetId(it->second, 0);
    enet_peer_disconnect_later(it->second, 0);
    impl->peers.erase(it);
}

namespace {

// The transport whose host is being serviced on this thread: ENet's intercept callback has no user pointer.
thread_local const EnetTransport::ArrivalProbe* servicingProbe = nullptr;

int ProbeDatagram(ENetHost* host, ENetEvent*) {
    if (servicingProbe) {
        ReportMessages(host->receivedData, host->receivedDataLength, KernelReceiveSeconds(host->socket),
                       *servicingProbe);
    }
    return 0;  // ENet goes on to handle the datagram as usual
}

// ENet reads at most this many datagrams per service call.
constexpr enet_uint32 kEnetReceiveBatch = 256;

}  // namespace

void EnetTransport::Poll(std::vector<TransportEvent>& events) {
    // One service call sends what is queued and reads up to 256 waiting datagrams; the events it queued are then
    // drained without servicing again. Each service walks every peer twice, which is costly with many peers, so
    // it is repeated only while the socket may still hold datagrams (the last call read a full batch).
    servicingProbe = impl->probe ? &impl->probe : nullptr;
    ENetEvent event;
    for (int round = 0; round < 16; ++round) {
        const enet_uint32 receivedBefore = impl->host->totalReceivedPackets;
        const int result = enet_host_service(impl->host, &event, 0);
        if (result < 0) {
            break;
        }
        if (result > 0) {
            do {
                Handle(&event, events);
            } while (enet_host_check_events(impl->host, &event) > 0);
        }
        if (impl->host->totalReceivedPackets - receivedBefore < kEnetReceiveBatch) {
            break;
        }
    }
    servicingProbe = nullptr;
    impl->FoldCounters();
    impl->FitPeerWindow();
}

EnetTransport::Traffic EnetTransport::Counters() const {
    return {impl->traffic.datagramsSent + impl->host->totalSentPackets,
            impl->traffic.datagramsReceived + impl->host->totalReceivedPackets};
}

void EnetTransport::SetArrivalProbe(ArrivalProbe probe) {
    impl->probe = std::move(probe);
    if (impl->probe) {
        impl->host->intercept = ProbeDatagram;
        KernelReceiveSeconds(impl->host->socket);  // the first request turns the socket's time stamps on
    } else {
        impl->host->intercept = nullptr;
    }
}

void EnetTransport::Handle(void* raw, std::vector<TransportEvent>& events) {
    ENetEvent& event = *static_cast<ENetEvent*>(raw);
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            KeepWindowOpen(event.peer);
            ApplyTimeout(event.peer, impl->peerTimeoutMs);
            PeerId id = IdOf(event.peer);
            if (id == 0) {  // an incoming connection
                id = impl->nextId++;
                SetId(event.peer, id);
                impl->peers[id] = event.peer;
            }
            events.push_back({TransportEvent::Type::Connected, id, Channel::Reliable, {}});
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            const PeerId id = IdOf(event.peer);
            if (id != 0) {
                const auto* data = static_cast<const std::uint8_t*>(event.packet->data);
                const Channel channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                events.push_back(
                    {TransportEvent::Type::Received, id, channel, {data, data + event.packet->dataLength}});
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const PeerId id = IdOf(event.peer);
            if (id != 0) {
                impl->peers.erase(id);
                SetId(event.peer, 0);
                events.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, {}});
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void EnetTransport::Flush() {
    enet_host_flush(impl->host);
    impl->FoldCounters();
}

void EnetTransport::SetPeerTimeout(int milliseconds) {
    impl->peerTimeoutMs = std::max(0, milliseconds);
    for (auto& [id, peer] : impl->peers) {
        if (peer->state == ENET_PEER_STATE_CONNECTED) {
            ApplyTimeout(peer, impl->peerTimeoutMs);
        }
    }
}

std::uint64_t EnetTransport::SourceOf(PeerId peer) const {
    auto it = impl->peers.find(peer);
    return it == impl->peers.end() ? 0 : std::uint64_t{it->second->address.host} + 1;
}

void EnetTransport::WaitForTraffic(int milliseconds, int wakeHandle) {
    pollfd fds[2] = {{impl->host->socket, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
    if (poll(fds, wakeHandle >= 0 ? 2 : 1, std::max(0, milliseconds)) > 0 && wakeHandle >= 0 &&
        (fds[1].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = read(wakeHandle, &count, sizeof count);
    }
}

}  // namespace Korvel::Platform::Rooms
