#include "platform/rooms/wire/EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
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

}  // namespace

struct EnetTransport::Impl {
    ENetHost* host = nullptr;
    PeerId nextId = 1;
    std::unordered_map<PeerId, ENetPeer*> peers;

    ~Impl() {
        if (host) {
            for (auto& [id, peer] : peers) {
                enet_peer_disconnect_now(peer, 0);
            }
            enet_host_flush(host);
            enet_host_destroy(host);
            ReleaseEnet();
        }
    }
};

EnetTransport::EnetTransport(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

EnetTransport::~EnetTransport() = default;

std::unique_ptr<EnetTransport> EnetTransport::Listen(const std::string& address, std::uint16_t port,
                                                     std::size_t maxPeers, std::string& error) {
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
    ENetHost* host = enet_host_create(&bind, peerLimit, 2, 0, 0);
    if (!host) {
        ReleaseEnet();
        error = "cannot bind UDP " + address + ":" + std::to_string(port);
        return nullptr;
    }
    host->maximumPacketSize = kEnetPacketLimit;
    auto impl = std::make_unique<Impl>();
    impl->host = host;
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

void EnetTransport::Poll(std::vector<TransportEvent>& events) {
    // One service call sends what is queued and reads every waiting datagram; the events it queued are then
    // drained without servicing again (each service walks every peer, which is costly with many peers).
    ENetEvent event;
    for (int round = 0; round < 16; ++round) {
        if (enet_host_service(impl->host, &event, 0) <= 0) {
            return;
        }
        do {
            Handle(&event, events);
        } while (enet_host_check_events(impl->host, &event) > 0);
    }
}

void EnetTransport::Handle(void* raw, std::vector<TransportEvent>& events) {
    ENetEvent& event = *static_cast<ENetEvent*>(raw);
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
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
}

void EnetTransport::WaitForTraffic(int milliseconds) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(impl->host->socket, &condition, static_cast<enet_uint32>(std::max(0, milliseconds)));
}

}  // namespace Korvel::Platform::Rooms
