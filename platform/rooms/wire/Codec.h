#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rooms/wire/Messages.h"

namespace Korvel::Platform::Rooms {

// Which side a message travels to. A client may send only client messages and the server only server messages.
enum class Direction { ToServer, ToClient };

// The one channel each message type travels on: Stream and StreamUpdate unreliable, everything else reliable.
Channel ChannelOf(MessageType type);
Direction DirectionOf(MessageType type);

// One message per packet: its type byte, then its fields little-endian in the order Fields() declares.
std::vector<std::uint8_t> Encode(const Message& message);

struct Decoded {
    std::optional<Message> message;  // set when the bytes are a valid message
    std::string error;               // why not, otherwise (for the log; never contains field values)
};

// Checks everything that can be checked without state: the size limit of the channel, the type byte, the
// direction, the channel, every length, UTF-8 text, finite floats, booleans 0/1, enumerations in range, and no
// trailing bytes. Never throws.
Decoded Decode(std::span<const std::uint8_t> bytes, Direction direction, Channel channel);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace Korvel::Platform::Rooms
