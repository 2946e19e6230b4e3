#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/rooms/wire/WireTypes.h"

namespace Korvel::Platform::Rooms {

// A connection's id on one transport. Ids are never reused by a transport, so a late event about a peer that is
// gone can never be mistaken for its successor. 0 is no peer.
using PeerId = std::uint64_t;

// The room service's own time-outs name the cause of a drop, so a transport's check is set this much later and
// only ends a connection whose host went unpolled past both.
inline constexpr int kTransportTimeoutMarginMs = 2000;

struct TransportEvent {
    enum class Type : std::uint8_t { Connected, Disconnected, Received };
    Type type = Type::Received;
    PeerId peer = 0;
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> payload;  // Received only
};

// A host with two channels per connection: channel 0 reliable and ordered, channel 1 unreliable and sequenced.
// The same server and client code runs over ENet/UDP (EnetTransport) and over the in-process LoopbackNetwork.
// Not thread-safe: one thread at a time drives a transport (the client guards its own with a mutex).
class Transport {
public:
    virtual ~Transport() = default;

    // Starts a connection to a listening host; Connected or Disconnected follows from Poll. Returns 0 when the
    // address cannot be used at all (then no event follows).
    virtual PeerId Connect(const std::string& host, std::uint16_t port) = 0;

    // Queues one message; false when the peer is unknown or gone (the bytes are dropped).
    virtual bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) = 0;

    // Queues one message to several peers (the server's relay); a transport may share one buffer among them.
    virtual void Broadcast(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> bytes) {
        for (PeerId peer : peers) {
            Send(peer, channel, bytes);
        }
    }

    // Ends a connection after what is queued for it has been sent. No Disconnected event is reported for a peer
    // this side disconnected; the far side gets one.
    virtual void Disconnect(PeerId peer) = 0;

    // Does pending I/O and appends what happened since the last call, in arrival order.
    virtual void Poll(std::vector<TransportEvent>& events) = 0;

    // Sends everything queued now rather than at the next Poll.
    virtual void Flush() = 0;

    // How long a connected peer may leave this host's reliable traffic unacknowledged before the transport itself
    // ends the connection (a Disconnected event), for connections open now and to come. A transport without a
    // liveness check of its own ignores it.
    virtual void SetPeerTimeout(int milliseconds) {}

    // The address a connection comes from, as a key (the same for every connection of one source host); 0 when
    // unknown. The server limits the handshakes in progress per source.
    virtual std::uint64_t SourceOf(PeerId peer) const { return 0; }
};

}  // namespace Korvel::Platform::Rooms
