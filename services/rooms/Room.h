#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/RoomLog.h"
#include "platform/rooms/wire/Transport.h"

namespace Korvel::Services::Rooms {

namespace Wire = Korvel::Platform::Rooms;

// What a room needs from the server around it: sending to peers, refusing a request, ending a connection.
class RoomOutbox {
public:
    virtual ~RoomOutbox() = default;
    virtual void SendBytes(Wire::PeerId peer, Wire::Channel channel, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void BroadcastBytes(std::span<const Wire::PeerId> peers, Wire::Channel channel,
                                const std::vector<std::uint8_t>& bytes) = 0;
    virtual void Refuse(Wire::PeerId peer, Wire::MessageType operation, Wire::ErrorCode code,
                        const std::string& message) = 0;
    // Sends Closing(cause) and ends the connection; the room has already removed the player.
    virtual void Close(Wire::PeerId peer, Wire::DisconnectCause cause, const std::string& message) = 0;
};

// Limits of one room beyond the per-message ones of the wire.
struct RoomLimits {
    std::size_t maxProperties = 512;         // keys of the room, and of each player
    std::size_t maxPropertyBytes = 1 << 20;  // keys and values of the room, and of each player
    std::size_t maxObjects = 2048;           // live networked objects
};

// One room: its members, properties, networked objects and master. Every message it sends is stamped with the
// sender's actor number; the trust rules (owner, master) are checked here. Not thread-safe: the worker that handles it holds its slot's lock.
class Room {
public:
    struct Player {
        std::int32_t actor = 0;
        std::string userId;
        Wire::PeerId peer = 0;  // 0 while inactive
        bool inactive = false;
        double inactiveSince = 0;
        Wire::Properties properties;
    };

    Room(std::string name, const Wire::RoomOptions& options, RoomLimits limits, RoomOutbox& out, Wire::LogFunction log);

    // Where the room's messages go from now on: the worker that holds the room's lock.
    void SetOutbox(RoomOutbox& outbox) { out = &outbox; }

    const std::string& Name() const { return name; }
    const Wire::RoomOptions& Options() const { return options; }
    const std::map<std::int32_t, Player>& Players() const { return players; }
    const Wire::Properties& Properties() const { return properties; }
    std::int32_t Master() const { return master; }
    std::size_t ObjectCount() const { return objects.size(); }
    // No player at all, active or inactive: the server removes the room.
    bool Empty() const { return players.empty(); }

    // Why a join is refused, or Ok. A player whose user id is inactive here may come back (rejoin), also when the
    // room is closed or full.
    Wire::ErrorCode CanJoin(const std::string& userId) const;
    // Adds (or brings back) the player and sends the snapshot and buffered objects to it, player-entered to the
    // others. Call CanJoin first. Returns the player's actor number.
    std::int32_t Join(Wire::PeerId peer, const std::string& userId, bool created, double serverTime);

    // forGood false: the player dropped; it stays inactive for the time-to-live (at once for good when that is 0).
    void Leave(std::int32_t actor, bool forGood, double now);
    // Removes the inactive players whose time-to-live has run out.
    void ExpireInactive(double now);

    // A request from a member. The room checks who may do it and answers a refusal through the outbox.
    void Handle(std::int32_t actor, const Wire::Message& message);

private:
    void OnSetProperties(Player& sender, const Wire::Msg::SetProperties& m);
    void OnRaiseEvent(Player& sender, const Wire::Msg::RaiseEvent& m);
    void OnCallMethod(Player& sender, const Wire::Msg::CallMethod& m);
    void OnInstantiate(Player& sender, const Wire::Msg::Instantiate& m);
    void OnDestroy(Player& sender, const Wire::Msg::Destroy& m);
    void OnStream(Player& sender, const Wire::Msg::Stream& m);
    void OnSetMasterClient(Player& sender, const Wire::Msg::SetMasterClient& m);
    void OnCloseConnection(Player& sender, const Wire::Msg::CloseConnection& m);
    void OnSetRoomFlags(Player& sender, const Wire::Msg::SetRoomFlags& m);

    // Sends to every active member but `except` (0: none).
    void Broadcast(const Wire::Message& message, std::int32_t except = 0);
    void SendTo(const Player& player, const Wire::Message& message);
    void Refuse(const Player& player, Wire::MessageType op, Wire::ErrorCode code, const std::string& why);
    std::int32_t LowestActive(std::int32_t except) const;
    bool Controls(const Player& player, const Wire::Msg::Instantiated& object) const;
    Wire::Msg::Instantiated* FindObject(std::int32_t viewId);
    void RemoveForGood(std::int32_t actor);

    std::string name;
    Wire::RoomOptions options;
    RoomLimits limits;
    RoomOutbox* out;
    Wire::LogFunction log;
    Wire::Properties properties;
    std::map<std::int32_t, Player> players;
    std::int32_t nextActor = 1;
    std::int32_t master = 0;
    std::vector<Wire::Msg::Instantiated> objects;  // live objects in creation order: the late joiner's buffer
    std::int32_t roomViewHighWater = 0;
    std::map<std::int32_t, std::int32_t> playerViewHighWater;  // actor -> its highest view id so far
    std::vector<Wire::PeerId> recipients;                      // scratch of Broadcast
};

}  // namespace Korvel::Services::Rooms
