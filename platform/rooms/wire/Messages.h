#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/rooms/wire/WireTypes.h"

namespace Korvel::Platform::Rooms {

// Every message of the protocol, one struct each. Each declares its fields once, in wire order, through
// Fields(io), which the codec's writer and reader both walk (Codec.cpp), so the two sides cannot drift apart.
// Client messages carry no sender: the server stamps it on everything it relays. PROTOCOL.md lists them all.
enum class MessageType : std::uint8_t {
    // client -> server
    Hello = 0x01,
    Ping = 0x02,
    JoinLobby = 0x03,
    CreateRoom = 0x04,
    JoinRoom = 0x05,
    JoinOrCreateRoom = 0x06,
    LeaveRoom = 0x07,
    SetProperties = 0x08,
    RaiseEvent = 0x09,
    CallMethod = 0x0A,
    Instantiate = 0x0B,
    Destroy = 0x0C,
    Stream = 0x0D,
    SetMasterClient = 0x0E,
    CloseConnection = 0x0F,
    SetRoomFlags = 0x10,
    // server -> client
    Welcome = 0x81,
    Closing = 0x82,
    Pong = 0x83,
    LobbyJoined = 0x84,
    RoomJoined = 0x85,
    OperationFailed = 0x86,
    RoomLeft = 0x87,
    PlayerEntered = 0x88,
    PlayerLeft = 0x89,
    MasterSwitched = 0x8A,
    PropertiesChanged = 0x8B,
    EventRaised = 0x8C,
    MethodCalled = 0x8D,
    Instantiated = 0x8E,
    Destroyed = 0x8F,
    StreamUpdate = 0x90,
};

// Requests (client to server) take the types 0x01 .. kLastRequestType.
inline constexpr std::uint8_t kLastRequestType = static_cast<std::uint8_t>(MessageType::SetRoomFlags);

const char* ToString(MessageType type);

// Limits of a string field: its largest size and whether it may be empty.
struct TextLimit {
    std::size_t max;
    bool allowEmpty = true;
};

namespace Msg {

struct Hello {
    static constexpr MessageType kType = MessageType::Hello;
    std::uint16_t version = kProtocolVersion;
    std::string appId;
    std::string userId;  // identifies the player across reconnects (rejoin within the time-to-live)
    bool viaNameServer = false;
    template <class Io>
    void Fields(Io& io) {
        io.U16(version);
        io.Text(appId, {kMaxAppId, false});
        io.Text(userId, {kMaxUserId, false});
        io.Bool(viaNameServer);
    }
};

struct Ping {
    static constexpr MessageType kType = MessageType::Ping;
    double clientTime = 0;  // the client's own clock, seconds; echoed in Pong
    template <class Io>
    void Fields(Io& io) {
        io.F64(clientTime);
    }
};

struct JoinLobby {
    static constexpr MessageType kType = MessageType::JoinLobby;
    template <class Io>
    void Fields(Io&) {}
};

struct CreateRoom {
    static constexpr MessageType kType = MessageType::CreateRoom;
    std::string name;
    RoomOptions options;
    template <class Io>
    void Fields(Io& io) {
        io.Text(name, {kMaxRoomName, false});
        io.Options(options);
    }
};

struct JoinRoom {
    static constexpr MessageType kType = MessageType::JoinRoom;
    std::string name;
    template <class Io>
    void Fields(Io& io) {
        io.Text(name, {kMaxRoomName, false});
    }
};

struct JoinOrCreateRoom {
    static constexpr MessageType kType = MessageType::JoinOrCreateRoom;
    std::string name;
    RoomOptions options;
    template <class Io>
    void Fields(Io& io) {
        io.Text(name, {kMaxRoomName, false});
        io.Options(options);
    }
};

struct LeaveRoom {
    static constexpr MessageType kType = MessageType::LeaveRoom;
    template <class Io>
    void Fields(Io&) {}
};

struct SetProperties {
    static constexpr MessageType kType = MessageType::SetProperties;
    std::int32_t actor = 0;  // 0: the room's properties; otherwise that player's
    Properties properties;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
        io.Props(properties);
    }
};

struct RaiseEvent {
    static constexpr MessageType kType = MessageType::RaiseEvent;
    std::uint8_t code = 0;
    ReceiverGroup receivers = ReceiverGroup::All;
    std::optional<std::string> content;
    template <class Io>
    void Fields(Io& io) {
        io.U8(code);
        io.Receivers(receivers);
        io.OptionalText(content, {kMaxEventContent});
    }
};

struct CallMethod {
    static constexpr MessageType kType = MessageType::CallMethod;
    std::int32_t viewId = 0;
    std::string method;
    std::string argument;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
        io.Text(method, {kMaxMethodName, false});
        io.Text(argument, {kMaxCallArgument});
    }
};

struct Instantiate {
    static constexpr MessageType kType = MessageType::Instantiate;
    std::int32_t viewId = 0;  // chosen by the creator inside its range (see kViewIdsPerActor)
    bool roomObject = false;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    std::uint8_t group = 0;
    std::string data;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
        io.Bool(roomObject);
        io.Text(templateName, {kMaxTemplateName, false});
        io.Position(position);
        io.Rotation(rotation);
        io.U8(group);
        io.Text(data, {kMaxInstantiationData});
    }
};

struct Destroy {
    static constexpr MessageType kType = MessageType::Destroy;
    std::int32_t viewId = 0;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
    }
};

// The observed state of one view: transform and the one float its components stream (the move speed).
struct StreamState {
    Vec3 position;
    Quat rotation;
    float value = 0;
    bool operator==(const StreamState&) const = default;
};

struct Stream {
    static constexpr MessageType kType = MessageType::Stream;
    std::int32_t viewId = 0;
    std::uint32_t sequence = 0;  // grows with every stream tick of the sender; receivers keep the latest
    StreamState state;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
        io.U32(sequence);
        io.Position(state.position);
        io.Rotation(state.rotation);
        io.F32(state.value);
    }
};

struct SetMasterClient {
    static constexpr MessageType kType = MessageType::SetMasterClient;
    std::int32_t actor = 0;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
    }
};

struct CloseConnection {
    static constexpr MessageType kType = MessageType::CloseConnection;
    std::int32_t actor = 0;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
    }
};

struct SetRoomFlags {
    static constexpr MessageType kType = MessageType::SetRoomFlags;
    bool isOpen = true;
    bool isVisible = true;
    template <class Io>
    void Fields(Io& io) {
        io.Bool(isOpen);
        io.Bool(isVisible);
    }
};

struct Welcome {
    static constexpr MessageType kType = MessageType::Welcome;
    double serverTime = 0;
    template <class Io>
    void Fields(Io& io) {
        io.F64(serverTime);
    }
};

// The server ends the connection after this message (refused hello, closed by the master, malformed traffic).
struct Closing {
    static constexpr MessageType kType = MessageType::Closing;
    DisconnectCause cause = DisconnectCause::DisconnectByServer;
    std::string message;
    template <class Io>
    void Fields(Io& io) {
        io.Cause(cause);
        io.Text(message, {kMaxMessageText});
    }
};

struct Pong {
    static constexpr MessageType kType = MessageType::Pong;
    double clientTime = 0;
    double serverTime = 0;
    template <class Io>
    void Fields(Io& io) {
        io.F64(clientTime);
        io.F64(serverTime);
    }
};

struct LobbyJoined {
    static constexpr MessageType kType = MessageType::LobbyJoined;
    template <class Io>
    void Fields(Io&) {}
};

struct PlayerEntry {
    std::int32_t actor = 0;
    bool inactive = false;
    Properties properties;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
        io.Bool(inactive);
        io.Props(properties);
    }
};

// The join answer: the whole room as the joiner must see it. Buffered instantiations follow as Instantiated.
struct RoomJoined {
    static constexpr MessageType kType = MessageType::RoomJoined;
    bool created = false;
    std::string name;
    RoomOptions options;
    Properties properties;
    std::vector<PlayerEntry> players;
    std::int32_t masterActor = 0;
    std::int32_t localActor = 0;
    double serverTime = 0;
    std::int32_t roomViewHighWater = 0;   // the highest room view id this room has had
    std::int32_t localViewHighWater = 0;  // the highest view id the joiner has used here (0: none; rejoin)
    template <class Io>
    void Fields(Io& io) {
        io.Bool(created);
        io.Text(name, {kMaxRoomName, false});
        io.Options(options);
        io.Props(properties);
        io.Players(players);
        io.I32(masterActor);
        io.I32(localActor);
        io.F64(serverTime);
        io.I32(roomViewHighWater);
        io.I32(localViewHighWater);
    }
};

struct OperationFailed {
    static constexpr MessageType kType = MessageType::OperationFailed;
    MessageType operation = MessageType::Hello;  // the request that failed
    ErrorCode code = ErrorCode::InvalidRequest;
    std::string message;
    template <class Io>
    void Fields(Io& io) {
        io.Operation(operation);
        io.Error(code);
        io.Text(message, {kMaxMessageText});
    }
};

struct RoomLeft {
    static constexpr MessageType kType = MessageType::RoomLeft;
    template <class Io>
    void Fields(Io&) {}
};

struct PlayerEntered {
    static constexpr MessageType kType = MessageType::PlayerEntered;
    PlayerEntry player;
    bool rejoined = false;  // an inactive player came back within its time-to-live
    template <class Io>
    void Fields(Io& io) {
        player.Fields(io);
        io.Bool(rejoined);
    }
};

// A player became inactive (inactive true) or left for good (false). When the master was that player, newMaster
// names its successor and the client raises master-switched right after player-left, in the same dispatch.
struct PlayerLeft {
    static constexpr MessageType kType = MessageType::PlayerLeft;
    std::int32_t actor = 0;
    bool inactive = false;
    std::int32_t newMaster = 0;  // 0: the master did not change
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
        io.Bool(inactive);
        io.I32(newMaster);
    }
};

struct MasterSwitched {
    static constexpr MessageType kType = MessageType::MasterSwitched;
    std::int32_t actor = 0;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
    }
};

struct PropertiesChanged {
    static constexpr MessageType kType = MessageType::PropertiesChanged;
    std::int32_t actor = 0;  // 0: room properties
    std::int32_t sender = 0;
    Properties properties;
    template <class Io>
    void Fields(Io& io) {
        io.I32(actor);
        io.I32(sender);
        io.Props(properties);
    }
};

struct EventRaised {
    static constexpr MessageType kType = MessageType::EventRaised;
    std::uint8_t code = 0;
    std::int32_t sender = 0;
    std::optional<std::string> content;
    template <class Io>
    void Fields(Io& io) {
        io.U8(code);
        io.I32(sender);
        io.OptionalText(content, {kMaxEventContent});
    }
};

struct MethodCalled {
    static constexpr MessageType kType = MessageType::MethodCalled;
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    std::string method;
    std::string argument;
    template <class Io>
    void Fields(Io& io) {
        io.I32(sender);
        io.I32(viewId);
        io.Text(method, {kMaxMethodName, false});
        io.Text(argument, {kMaxCallArgument});
    }
};

struct Instantiated {
    static constexpr MessageType kType = MessageType::Instantiated;
    std::int32_t viewId = 0;
    std::int32_t owner = 0;  // 0: a room object
    std::string templateName;
    Vec3 position;
    Quat rotation;
    std::uint8_t group = 0;
    std::string data;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
        io.I32(owner);
        io.Text(templateName, {kMaxTemplateName, false});
        io.Position(position);
        io.Rotation(rotation);
        io.U8(group);
        io.Text(data, {kMaxInstantiationData});
    }
};

struct Destroyed {
    static constexpr MessageType kType = MessageType::Destroyed;
    std::int32_t viewId = 0;
    template <class Io>
    void Fields(Io& io) {
        io.I32(viewId);
    }
};

struct StreamUpdate {
    static constexpr MessageType kType = MessageType::StreamUpdate;
    std::int32_t sender = 0;
    std::int32_t viewId = 0;
    std::uint32_t sequence = 0;
    StreamState state;
    template <class Io>
    void Fields(Io& io) {
        io.I32(sender);
        io.I32(viewId);
        io.U32(sequence);
        io.Position(state.position);
        io.Rotation(state.rotation);
        io.F32(state.value);
    }
};

}  // namespace Msg

using Message =
    std::variant<Msg::Hello, Msg::Ping, Msg::JoinLobby, Msg::CreateRoom, Msg::JoinRoom, Msg::JoinOrCreateRoom,
                 Msg::LeaveRoom, Msg::SetProperties, Msg::RaiseEvent, Msg::CallMethod, Msg::Instantiate, Msg::Destroy,
                 Msg::Stream, Msg::SetMasterClient, Msg::CloseConnection, Msg::SetRoomFlags, Msg::Welcome, Msg::Closing,
                 Msg::Pong, Msg::LobbyJoined, Msg::RoomJoined, Msg::OperationFailed, Msg::RoomLeft, Msg::PlayerEntered,
                 Msg::PlayerLeft, Msg::MasterSwitched, Msg::PropertiesChanged, Msg::EventRaised, Msg::MethodCalled,
                 Msg::Instantiated, Msg::Destroyed, Msg::StreamUpdate>;

MessageType TypeOf(const Message& message);

}  // namespace Korvel::Platform::Rooms
