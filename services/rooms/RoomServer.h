#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/RoomLog.h"
#include "platform/rooms/wire/Transport.h"
#include "services/rooms/Room.h"

namespace Korvel::Services::Rooms {

struct ServerSettings {
    std::vector<std::string> appIds;    // the application ids accepted; anything else is refused (invalid app id)
    std::size_t maxConnections = 4000;  // beyond that a Hello is refused (max CCU reached)
    std::size_t maxRooms = 10000;
    double helloTimeoutSeconds = 5;  // a connection that sends no Hello for that long is closed
    double peerTimeoutSeconds = 10;  // no message for that long (clients ping every second): dropped
    RoomLimits roomLimits;
    Wire::LogFunction log;
};

struct ServerStats {
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
    std::uint64_t refusedMalformed = 0;  // messages that failed to decode (the peer was closed)
    std::uint64_t refusedRequests = 0;   // well-formed requests refused by the rules
};

// The room server: applications by id, the default lobby, rooms, and the shared clock. It runs on any Transport
// (in-process loopback for tests, ENet/UDP for the service stack) and is driven by Poll() from one thread.
// The clock is the server's monotonic time in seconds; ServerTime() counts from an epoch that restarts when a
// room is created while none is open, so the values the game narrows to floats stay small.
class RoomServer final : private RoomOutbox {
public:
    RoomServer(ServerSettings settings, Wire::Transport& transport, std::function<double()> clock);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Start accepting traffic. Before Start and after Stop, Poll does nothing.
    void Start();
    // Closes every connection (disconnect by server) and removes every room.
    void Stop();
    bool IsRunning() const { return running; }

    // Handles everything the transport received, in arrival order, then the timers (time-to-live, time-outs),
    // then flushes what it sent.
    void Poll();

    double ServerTime() const;
    std::size_t RoomCount() const { return rooms.size(); }
    std::size_t ConnectionCount() const { return peers.size(); }
    const Room* FindRoom(const std::string& appId, const std::string& name) const;
    const ServerStats& Stats() const { return stats; }

private:
    struct Peer {
        Wire::PeerId id = 0;
        bool welcomed = false;
        std::string appId;
        std::string userId;
        bool inLobby = false;
        std::string roomKey;  // empty: not in a room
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
    void RemoveRoomIfEmpty(const std::string& key);
    void Send(Wire::PeerId peer, const Wire::Message& message);

    // RoomOutbox
    void SendBytes(Wire::PeerId peer, Wire::Channel channel, const std::vector<std::uint8_t>& bytes) override;
    void BroadcastBytes(std::span<const Wire::PeerId> peers, Wire::Channel channel,
                        const std::vector<std::uint8_t>& bytes) override;
    void Refuse(Wire::PeerId peer, Wire::MessageType operation, Wire::ErrorCode code,
                const std::string& message) override;
    void Close(Wire::PeerId peer, Wire::DisconnectCause cause, const std::string& message) override;

    static std::string RoomKey(const std::string& appId, const std::string& name) { return appId + '\n' + name; }

    ServerSettings settings;
    Wire::Transport& transport;
    std::function<double()> clock;
    bool running = false;
    double epoch = 0;
    double lastTimerRun = -1;
    std::unordered_map<Wire::PeerId, Peer> peers;
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::vector<Wire::TransportEvent> events;
    ServerStats stats;
};

}  // namespace Korvel::Services::Rooms
