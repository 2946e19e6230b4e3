#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/Transport.h"
#include "services/rooms/Room.h"
#include "services/rooms/RoomHub.h"

namespace Korvel::Services::Rooms {

// One worker of the room server: the connections of one transport, driven by Poll() from one thread. A request is
// handled on the worker of its sender, under the room's lock; what the room sends to members on other workers is
// posted to their inboxes. Rooms, the clock and the connection counts live in the shared RoomHub.
class RoomWorker final : private RoomOutbox {
public:
    RoomWorker(RoomHub& hub, std::size_t index, Wire::Transport& transport);
    ~RoomWorker() override;
    RoomWorker(const RoomWorker&) = delete;
    RoomWorker& operator=(const RoomWorker&) = delete;

    void Start();
    // Closes this worker's connections (disconnect by server). The rooms are the hub's to clear.
    void Stop();
    bool IsRunning() const { return running; }

    // Sends what other workers posted, handles everything the transport received in arrival order, runs the
    // timers (time-outs, and the time-to-live of the rooms this worker created), then flushes.
    void Poll();
    // Sends what other workers posted since and flushes: lets a single thread driving every worker in turn
    // deliver a pass's relays within that pass.
    void DeliverPosted();

    std::size_t Index() const { return index; }
    std::size_t ConnectionCount() const { return peers.size(); }
    const ServerStats& Stats() const { return stats; }

private:
    struct Peer {
        Wire::PeerId id = 0;  // this transport's id
        bool welcomed = false;
        bool handshaking = false;  // counted against its source's handshake limit
        std::uint64_t source = 0;
        std::string appId;
        std::string userId;
        bool inLobby = false;
        std::shared_ptr<RoomSlot> room;  // null: not in a room
        std::int32_t actor = 0;
        double connectedAt = 0;
        double lastHeard = 0;
    };

    void OnConnected(Wire::PeerId id);
    void OnDisconnected(Wire::PeerId id);
    void OnReceived(Wire::PeerId id, Wire::Channel channel, const std::vector<std::uint8_t>& bytes);
    void OnHello(Peer& peer, const Wire::Msg::Hello& hello);
    void OnCreateOrJoin(Peer& peer, Wire::MessageType op, const std::string& name, const Wire::RoomOptions* options);
    void OnLeaveRoom(Peer& peer);
    void LeaveRoom(Peer& peer, bool forGood);
    void RunTimers();
    void Forget(Wire::PeerId id);
    void CloseLocal(Wire::PeerId id, Wire::DisconnectCause cause, const std::string& message);
    void SendLocal(Wire::PeerId id, const Wire::Message& message);
    // Takes what is posted here and holds it: the peers it closes leave their rooms at once, its messages are
    // handed to the transport by SendPosted. A pass takes its mail before it reads the socket but sends it with
    // the pass's own messages, since the transport sends whatever it holds each time it reads: mail handed over
    // before the read would go out in a datagram of its own, ahead of the acknowledgements and relays that the
    // pass then sends to the same peer.
    void TakePosted();
    // Sends what is held and posted, in posting order, before anything of this worker's own (so every member
    // sees its room's one order); keeps a closed peer's removal for a point where no handler holds it.
    void SendPosted();

    // RoomOutbox: peers are server-wide ids.
    void SendBytes(Wire::PeerId peer, Wire::Channel channel, const std::vector<std::uint8_t>& bytes) override;
    void BroadcastBytes(std::span<const Wire::PeerId> peers, Wire::Channel channel,
                        const std::vector<std::uint8_t>& bytes) override;
    void Refuse(Wire::PeerId peer, Wire::MessageType operation, Wire::ErrorCode code,
                const std::string& message) override;
    void Close(Wire::PeerId peer, Wire::DisconnectCause cause, const std::string& message) override;

    RoomHub& hub;
    const ServerSettings& settings;
    std::size_t index;
    Wire::Transport& transport;
    bool running = false;
    double lastTimerRun = -1;
    double lastHandshakeWarning = -1e9;
    std::unordered_map<Wire::PeerId, Peer> peers;
    std::vector<std::shared_ptr<RoomSlot>> createdRooms;  // their time-to-live runs here
    std::vector<Wire::TransportEvent> events;
    std::vector<Mail> mail;  // scratch of TakePosted
    std::vector<Mail> held;  // taken, not yet handed to the transport
    std::vector<Wire::PeerId> closedByOthers;
    std::vector<std::vector<Wire::PeerId>> byWorker;  // scratch of BroadcastBytes
    ServerStats stats;
};

}  // namespace Korvel::Services::Rooms
