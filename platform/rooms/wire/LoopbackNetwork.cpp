/*
 * Simulates connections between hosts with one list of timed packets, all guarded by one mutex.
 * Each LoopbackHost passes its own id with its calls; connecting, sending and disconnecting put
 * events stamped with a delivery time into inFlight, and PollHost takes out those addressed to the
 * polling host that the clock has reached. The two ends of a connection have different peer ids
 * that lead to the same Connection, so SendFrom and DisconnectFrom first work out which side is
 * calling. Find and Schedule take no lock and rely on their caller holding it.
 */
#include "platform/rooms/wire/LoopbackNetwork.h"

#include <algorithm>

namespace Korvel::Platform::Rooms {

// One host of a LoopbackNetwork; every call goes to the network under its lock.
class LoopbackHost final : public Transport {
public:
    LoopbackHost(LoopbackNetwork& network, int id) : network(network), id(id) {}
    ~LoopbackHost() override { network.RemoveHost(id); }

    // The address is ignored; the port alone selects the listener.
    PeerId Connect(const std::string&, std::uint16_t port) override { return network.ConnectFrom(id, port); }
    bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override {
        return network.SendFrom(id, peer, channel, bytes);
    }
    void Disconnect(PeerId peer) override { network.DisconnectFrom(id, peer); }
    void Poll(std::vector<TransportEvent>& events) override { network.PollHost(id, events); }
    // Nothing to push out: Send has already scheduled the packet.
    void Flush() override {}
    std::uint64_t SourceOf(PeerId peer) const override { return network.SourceOf(id, peer); }

private:
    LoopbackNetwork& network;
    int id;
};

LoopbackNetwork::LoopbackNetwork(std::uint64_t seed) : random(seed) {}

LoopbackNetwork::~LoopbackNetwork() = default;

double LoopbackNetwork::Now() const {
    std::lock_guard lock(mutex);
    return now;
}

void LoopbackNetwork::Advance(double seconds) {
    std::lock_guard lock(mutex);
    // A negative step counts as zero, so time never runs back.
    now += std::max(0.0, seconds);
}

std::function<double()> LoopbackNetwork::Clock() {
    // The function keeps a pointer to this network and takes its lock at each call, so it must not
    // outlive the network.
    return [this] { return Now(); };
}

void LoopbackNetwork::SetConditions(const Conditions& conditions) {
    std::lock_guard lock(mutex);
    // Existing connections keep the copy they took when they were made.
    defaults = conditions;
}

void LoopbackNetwork::SetConditions(PeerId peer, const Conditions& conditions) {
    std::lock_guard lock(mutex);
    if (auto* c = Find(peer)) {
        c->conditions = conditions;
    }
}

std::unique_ptr<Transport> LoopbackNetwork::CreateHost(std::uint16_t listenPort) {
    std::lock_guard lock(mutex);
    const int id = nextHost++;
    hosts[id] = listenPort;
    return std::make_unique<LoopbackHost>(*this, id);
}

void LoopbackNetwork::Drop(PeerId peer) {
    std::lock_guard lock(mutex);
    Connection* c = Find(peer);
    if (!c || c->closed) {
        return;
    }
    c->closed = true;
    const PeerId a = c->peerAtA;
    const PeerId b = c->peerAtB;
    // Must come before the two Schedule calls, or it would erase the Disconnected events as well.
    std::erase_if(inFlight, [&](const Packet& p) { return p.event.peer == a || p.event.peer == b; });
    Schedule(now, c->hostA, {TransportEvent::Type::Disconnected, a, Channel::Reliable, {}});
    Schedule(now, c->hostB, {TransportEvent::Type::Disconnected, b, Channel::Reliable, {}});
}

void LoopbackNetwork::SetPartitioned(PeerId peer, bool partitioned) {
    std::lock_guard lock(mutex);
    if (auto* c = Find(peer)) {
        c->partitioned = partitioned;
    }
}

std::size_t LoopbackNetwork::InFlight() const {
    std::lock_guard lock(mutex);
    return inFlight.size();
}

LoopbackNetwork::Connection* LoopbackNetwork::Find(PeerId peer) {
    auto it = peerIndex.find(peer);
    // The pointer holds only until connections grows. Entries are never removed, so the stored
    // indices stay right even for closed connections.
    return it == peerIndex.end() ? nullptr : &connections[it->second];
}

void LoopbackNetwork::Schedule(double at, int host, TransportEvent event) {
    inFlight.push_back({at, nextOrder++, host, std::move(event)});
}

PeerId LoopbackNetwork::ConnectFrom(int host, std::uint16_t port) {
    std::lock_guard lock(mutex);
    // Port 0 marks hosts that do not listen, so the search below would match them. Peer ids start
    // at 1, which leaves 0 free to mean failure.
    if (port == 0) {
        return 0;
    }
    const PeerId local = nextPeer++;
    std::vector<int> listeners;
    for (const auto& [id, listening] : hosts) {
        if (listening == port) {
            listeners.push_back(id);
        }
    }
    if (listeners.empty()) {
        // Nobody listens there: the attempt fails after a round trip, as a real connect would.
        Schedule(now + 2 * defaults.latency, host, {TransportEvent::Type::Disconnected, local, Channel::Reliable, {}});
        return local;
    }
    Connection c;
    c.hostA = host;
    // Listeners stand in order of host id and take turns: with hosts 1 and 2 on the port, counts
    // 0, 1, 2 give 1, 2, 1.
    c.hostB = listeners[connectsTo[port]++ % listeners.size()];
    c.peerAtA = local;
    c.peerAtB = nextPeer++;
    c.conditions = defaults;
    // Starting from the Connected times keeps reliable data from overtaking them. At time 0 with
    // latency 0.005, B connects at 0.005 and A at 0.010; if latency then falls to 0.001, a
    // reliable reply B sends at 0.005 waits until 0.010 instead of arriving at 0.006.
    c.lastReliableB = now + defaults.latency;
    c.lastReliableA = now + 2 * defaults.latency;
    connections.push_back(c);
    peerIndex[c.peerAtA] = connections.size() - 1;
    peerIndex[c.peerAtB] = connections.size() - 1;
    Schedule(c.lastReliableB, c.hostB, {TransportEvent::Type::Connected, c.peerAtB, Channel::Reliable, {}});
    Schedule(c.lastReliableA, c.hostA, {TransportEvent::Type::Connected, c.peerAtA, Channel::Reliable, {}});
    return local;
}

bool LoopbackNetwork::SendFrom(int host, PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex);
    Connection* c = Find(peer);
    if (!c || c->closed) {
        return false;
    }
    // A host may send only through its own end; the far end's id is refused.
    const bool fromA = c->peerAtA == peer && c->hostA == host;
    const bool fromB = c->peerAtB == peer && c->hostB == host;
    if (!fromA && !fromB) {
        return false;
    }
    if (c->partitioned) {
        // Reports success, so the sender cannot notice the partition.
        return true;
    }
    const int to = fromA ? c->hostB : c->hostA;
    const PeerId toPeer = fromA ? c->peerAtB : c->peerAtA;
    double at = now + c->conditions.latency;
    if (channel == Channel::Reliable) {
        double& last = fromA ? c->lastReliableB : c->lastReliableA;
        // A packet never arrives before the previous reliable one in its direction; on equal
        // times, the order number decides.
        at = std::max(at, last);
        last = at;
    } else {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The draw lies in [0, 1), so a loss of 0 drops nothing and 1 drops everything.
        if (unit(random) < c->conditions.unreliableLoss) {
            return true;
        }
        at += c->conditions.reorderJitter * unit(random);
    }
    Schedule(at, to, {TransportEvent::Type::Received, toPeer, channel, {bytes.begin(), bytes.end()}});
    return true;
}

void LoopbackNetwork::DisconnectFrom(int host, PeerId peer) {
    std::lock_guard lock(mutex);
    Connection* c = Find(peer);
    if (!c || c->closed) {
        return;
    }
    const bool fromA = c->peerAtA == peer && c->hostA == host;
    if (!fromA && !(c->peerAtB == peer && c->hostB == host)) {
        return;
    }
    c->closed = true;
    // The far side hears of it after whatever reliable data is still on its way.
    const int to = fromA ? c->hostB : c->hostA;
    const PeerId toPeer = fromA ? c->peerAtB : c->peerAtA;
    double& last = fromA ? c->lastReliableB : c->lastReliableA;
    const double at = std::max(now + c->conditions.latency, last);
    // Removes only what was coming to the closing end; what it sent earlier still arrives. The
    // closing host gets no Disconnected event of its own.
    std::erase_if(inFlight, [&](const Packet& p) { return p.event.peer == peer; });
    if (!c->partitioned) {
        Schedule(at, to, {TransportEvent::Type::Disconnected, toPeer, Channel::Reliable, {}});
    }
}

void LoopbackNetwork::PollHost(int host, std::vector<TransportEvent>& events) {
    std::lock_guard lock(mutex);
    std::vector<Packet> due;
    for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it->host == host && it->deliverAt <= now) {
            due.push_back(std::move(*it));
            it = inFlight.erase(it);
        } else {
            ++it;
        }
    }
    // inFlight is in scheduling order, which jitter or changed latency can make differ from
    // arrival order. The order number makes equal times deterministic.
    std::sort(due.begin(), due.end(), [](const Packet& x, const Packet& y) {
        return x.deliverAt != y.deliverAt ? x.deliverAt < y.deliverAt : x.order < y.order;
    });
    for (auto& p : due) {
        events.push_back(std::move(p.event));
    }
}

std::uint64_t LoopbackNetwork::SourceOf(int host, PeerId peer) {
    std::lock_guard lock(mutex);
    const Connection* c = Find(peer);
    if (!c) {
        return 0;
    }
    // Gives the host id at the other end: the listener asking about its own end gets the
    // connecting host, otherwise the answer is the listening host.
    return static_cast<std::uint64_t>(c->hostB == host && c->peerAtB == peer ? c->hostA : c->hostB);
}

void LoopbackNetwork::RemoveHost(int host) {
    std::lock_guard lock(mutex);
    hosts.erase(host);
    // Only packets addressed to the removed host go; those it sent stay on their way.
    std::erase_if(inFlight, [&](const Packet& p) { return p.host == host; });
    for (auto& c : connections) {
        // Skipping closed connections spares the far end a second Disconnected.
        if (c.closed || (c.hostA != host && c.hostB != host)) {
            continue;
        }
        c.closed = true;
        const bool isA = c.hostA == host;
        Schedule(now + c.conditions.latency, isA ? c.hostB : c.hostA,
                 {TransportEvent::Type::Disconnected, isA ? c.peerAtB : c.peerAtA, Channel::Reliable, {}});
    }
}

}  // namespace Korvel::Platform::Rooms
