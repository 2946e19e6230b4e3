#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Korvel::Platform::Rooms {

// The protocol version both sides speak; a Hello with another version is refused.
inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::uint16_t kDefaultPort = 5055;

// Limits checked on every message received (see PROTOCOL.md). Sizes are in bytes of UTF-8.
inline constexpr std::size_t kMaxReliableMessage = 256 * 1024;
inline constexpr std::size_t kMaxUnreliableMessage = 1024;
inline constexpr std::size_t kMaxAppId = 64;
inline constexpr std::size_t kMaxUserId = 64;
inline constexpr std::size_t kMaxRoomName = 128;
inline constexpr std::size_t kMaxPropertyKey = 256;
inline constexpr std::size_t kMaxPropertyValue = 128 * 1024;
inline constexpr std::size_t kMaxPropertiesPerSet = 256;
inline constexpr std::size_t kMaxEventContent = 192 * 1024;  // the stage layout event is under 64 KiB
inline constexpr std::size_t kMaxMethodName = 64;
inline constexpr std::size_t kMaxCallArgument = 64 * 1024;
inline constexpr std::size_t kMaxTemplateName = 256;
inline constexpr std::size_t kMaxInstantiationData = 64 * 1024;
inline constexpr std::size_t kMaxMessageText = 512;
inline constexpr std::size_t kMaxPlayersInSnapshot = 256;

// View ids: a player's objects take ids actor * kViewIdsPerActor + 1 .. + kViewIdsPerActor - 1; room objects take
// 1 .. kViewIdsPerActor - 1, each new one above every room view id the room has had, so ids are never reused.
inline constexpr std::int32_t kViewIdsPerActor = 10000;
inline constexpr std::int32_t kMaxActorNumber = 200000;

// A property value: a string, a boolean, or null (null deletes the key and is broadcast as null).
using PropertyValue = std::variant<std::monostate, bool, std::string>;
using Properties = std::map<std::string, PropertyValue>;

inline bool IsNull(const PropertyValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quat&) const = default;
};

struct RoomOptions {
    std::uint8_t maxPlayers = 0;   // 0: no limit (255 at most)
    std::int32_t playerTtlMs = 0;  // how long a dropped player stays listed as inactive; 0: leaves at once
    bool isVisible = true;
    bool isOpen = true;
    bool operator==(const RoomOptions&) const = default;
};

// Channel 0 is reliable and ordered (operations, events, calls, properties); channel 1 is unreliable and sequenced
// (streams only).
enum class Channel : std::uint8_t { Reliable = 0, Unreliable = 1 };

enum class ReceiverGroup : std::uint8_t { All = 0, MasterClient = 1 };

// Why a connection ended. The names (ToString) are stable: logs and the game's error handling use them.
enum class DisconnectCause : std::uint8_t {
    None = 0,
    DisconnectByClient = 1,
    ClientTimeout = 2,
    ServerTimeout = 3,
    DisconnectByServer = 4,
    ExceptionOnConnect = 5,
    Exception = 6,
    InvalidAppId = 7,
    MaxCcuReached = 8,
};
inline constexpr std::uint8_t kLastDisconnectCause = 8;

const char* ToString(DisconnectCause cause);

// Codes of failed operations and refusals, carried by OperationFailed.
enum class ErrorCode : std::int32_t {
    Ok = 0,
    InvalidRequest = -2,     // a field out of range or a request that makes no sense
    NotAllowedInState = -3,  // not connected, not in a room, already in a room
    NotAuthorised = -4,      // the trust rules refuse it (not master, not owner)
    PlayerMissing = -5,      // the named player is not an active member
    ViewMissing = -6,        // the named view does not exist
    RoomMissing = 32758,
    RoomClosed = 32764,
    RoomFull = 32765,
    RoomExists = 32766,
    UserAlreadyJoined = 32750,
};

const char* ToString(ErrorCode code);
// One of the codes above but Ok: what an OperationFailed may carry.
bool IsFailure(ErrorCode code);

}  // namespace Korvel::Platform::Rooms
