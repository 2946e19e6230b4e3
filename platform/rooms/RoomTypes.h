#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/RoomLog.h"

namespace Korvel::Platform::Rooms {

using StreamState = Msg::StreamState;

// Seconds from any fixed origin, monotonic. The client reads it for its time-outs and its clock estimate; tests
// give every client the loopback network's manual clock.
using TimeSource = std::function<double()>;

// A member of the current room as this client sees it.
struct RoomPlayer {
    std::int32_t actorNumber = 0;
    bool isInactive = false;  // dropped, within the room's player time-to-live
    bool isLocal = false;
    Properties properties;

    // The value under key, or none when the key is absent.
    std::optional<PropertyValue> Property(const std::string& key) const {
        auto it = properties.find(key);
        return it == properties.end() ? std::nullopt : std::optional<PropertyValue>(it->second);
    }
};

// A networked object: made by Instantiate on one client and copied to every other.
struct NetworkView {
    std::int32_t viewId = 0;
    std::int32_t ownerActor = 0;  // 0: a room object (owned by the room, controlled by the current master)
    std::string templateName;     // resolved by the game against its asset catalogue
    Vec3 position;
    Quat rotation;
    std::uint8_t group = 0;
    std::string data;     // the instantiation data: one JSON string
    bool isMine = false;  // this client controls it (its owner, or the master for a room object) at callback time

    bool IsRoomObject() const { return ownerActor == 0; }
};

// A remote call as a receiver sees it. Sender facts are judged by this client when the call runs.
struct RemoteCall {
    std::int32_t viewId = 0;
    std::string method;
    std::string argument;
    std::int32_t senderActor = 0;  // stamped by the server (the local actor for the sender's own run)
    bool senderIsMaster = false;
    bool senderOwnsView = false;  // the view's owner, or the master for a room object
    bool isLocal = false;         // the sender's own run, before the send returned
};

struct RoomEvent {
    std::uint8_t code = 0;
    std::int32_t senderActor = 0;  // stamped by the server
    std::optional<std::string> content;
};

struct ClientSettings {
    // Identifies this player across reconnects, so a dropped player can come back within the time-to-live.
    // Empty: a random id is made when the client is created.
    std::string userId;
    // The lookup ("name server") address used by ConnectUsingNameServer.
    std::string nameServerHost = "127.0.0.1";
    std::uint16_t nameServerPort = kDefaultPort;
    int disconnectTimeoutMs = 10000;       // no traffic from the server for that long: client time-out
    int keepAliveInBackgroundSeconds = 0;  // how long the connection is kept while the application is paused
    double pingIntervalSeconds = 1.0;      // keep-alive and clock samples
    double streamRateHz = 10;              // observed streams are written at this tick
    // True: while the application is paused a thread of the client keeps the connection for the keep-alive
    // time. False: the owner calls KeepAliveTick() itself (tests on a manual clock).
    bool keepAliveThread = true;
    LogFunction log;
};

enum class ClientState {
    Disconnected,
    Connecting,         // transport connecting, or Hello sent
    ConnectedToMaster,  // welcomed; may join the lobby and rooms
    Joining,            // a create or join is on its way
    InRoom,
    Leaving,
    Disconnecting,
};

const char* ToString(ClientState state);

}  // namespace Korvel::Platform::Rooms
