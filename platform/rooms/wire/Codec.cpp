/*
 * Turns messages into packet bytes and back, one message per packet. Encode writes the type byte
 * and then runs the message's Fields() with a Writer; Decode picks the message type from the first
 * byte and runs the same Fields() with a Reader. Writer and Reader therefore offer the same method
 * names, and each pair must agree on byte layout. The Writer checks nothing, while the Reader
 * checks each value and keeps the first fault, which Decode turns into an error text. No state
 * outlives a call.
 */
#include "platform/rooms/wire/Codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace Korvel::Platform::Rooms {
namespace {

// Numbers are copied straight from memory in both directions, so the host's byte order is the
// wire's: the u16 258 travels as 02 01. On a big-endian machine the same copy would reverse it.
static_assert(std::endian::native == std::endian::little, "the codec writes native little-endian numbers");

// Appends fields to a caller's buffer. Signatures mirror Reader so that one Fields() template
// compiles against both, which is why many methods take a mutable reference they only read.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out(out) {}

    void U8(std::uint8_t v) { out.push_back(v); }
    void Bool(bool v) { out.push_back(v ? 1 : 0); }
    void U16(std::uint16_t v) { Raw(&v, sizeof v); }
    void U32(std::uint32_t v) { Raw(&v, sizeof v); }
    void I32(std::int32_t v) { Raw(&v, sizeof v); }
    void F32(float v) { Raw(&v, sizeof v); }
    void F64(double v) { Raw(&v, sizeof v); }
    // A u32 byte count, then the bytes with no terminator: "abc" takes 4 + 3 = 7 bytes. The limit
    // is not applied here; a longer text is written whole and refused by the reader.
    void Text(std::string& v, TextLimit) {
        U32(static_cast<std::uint32_t>(v.size()));
        Raw(v.data(), v.size());
    }
    // The presence flag keeps an absent text apart from an empty one: absent is the single byte 0,
    // present but empty is 1 followed by a zero length, five bytes in all.
    void OptionalText(std::optional<std::string>& v, TextLimit limit) {
        Bool(v.has_value());
        if (v) {
            Text(*v, limit);
        }
    }
    // A u16 count, then for each entry its key, a tag byte and the value: tag 1 is a boolean, 2 a
    // text, and 0 covers any other alternative and carries no value bytes. Reader::Props must know
    // the same tags.
    void Props(Properties& props) {
        U16(static_cast<std::uint16_t>(props.size()));
        for (auto& [key, value] : props) {
            // Map keys are const and Text takes a mutable reference, so the key is copied first.
            std::string k = key;
            Text(k, {kMaxPropertyKey, false});
            if (auto* b = std::get_if<bool>(&value)) {
                U8(1);
                Bool(*b);
            } else if (auto* s = std::get_if<std::string>(&value)) {
                U8(2);
                Text(*s, {kMaxPropertyValue});
            } else {
                U8(0);
            }
        }
    }
    void Position(Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Rotation(Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Options(RoomOptions& o) {
        U8(o.maxPlayers);
        I32(o.playerTtlMs);
        Bool(o.isVisible);
        Bool(o.isOpen);
    }
    // Each entry writes itself through its own Fields(), so a field added there needs no change
    // here.
    void Players(std::vector<Msg::PlayerEntry>& players) {
        U16(static_cast<std::uint16_t>(players.size()));
        for (auto& p : players) {
            p.Fields(*this);
        }
    }
    void Receivers(ReceiverGroup& r) { U8(static_cast<std::uint8_t>(r)); }
    void Cause(DisconnectCause& c) { U8(static_cast<std::uint8_t>(c)); }
    void Operation(MessageType& t) { U8(static_cast<std::uint8_t>(t)); }
    void Error(ErrorCode& c) { I32(static_cast<std::int32_t>(c)); }

private:
    void Raw(const void* data, std::size_t size) {
        auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    // Refers to the caller's vector, which must outlive the writer.
    std::vector<std::uint8_t>& out;
};

// Reads fields in the same order; the first fault stops it (every later read is a no-op) and names the fault.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in(in) {}

    bool Failed() const { return !error.empty(); }
    const std::string& Error() const { return error; }
    // Decode asks this after the last field, to refuse a packet that is longer than its message.
    bool AtEnd() const { return pos == in.size(); }

    void U8(std::uint8_t& v) { Raw(&v, 1, "byte"); }
    // Bytes 2 to 255 are refused rather than taken as true, so each boolean has exactly one
    // encoding. After a fault v becomes false.
    void Bool(bool& v) {
        std::uint8_t b = 0;
        Raw(&b, 1, "boolean");
        if (!Failed() && b > 1) {
            Fail("boolean not 0 or 1");
        }
        v = b == 1;
    }
    void U16(std::uint16_t& v) { Raw(&v, sizeof v, "u16"); }
    void U32(std::uint32_t& v) { Raw(&v, sizeof v, "u32"); }
    void I32(std::int32_t& v) { Raw(&v, sizeof v, "i32"); }
    // NaN and infinities are stopped here, so code that receives a decoded message need not test
    // for them.
    void F32(float& v) {
        Raw(&v, sizeof v, "f32");
        if (!Failed() && !std::isfinite(v)) {
            Fail("float not finite");
        }
    }
    void F64(double& v) {
        Raw(&v, sizeof v, "f64");
        if (!Failed() && !std::isfinite(v)) {
            Fail("double not finite");
        }
    }
    // The length is checked against the limit, the empty rule and the bytes left before anything
    // is copied, so a forged length of 4 billion costs no allocation.
    void Text(std::string& v, TextLimit limit) {
        std::uint32_t size = 0;
        U32(size);
        if (Failed()) {
            return;
        }
        if (size > limit.max) {
            return Fail("text longer than its limit");
        }
        if (size == 0 && !limit.allowEmpty) {
            return Fail("empty text where a value is required");
        }
        // Subtracting from the total, rather than adding size to pos, cannot wrap, because pos
        // never exceeds in.size().
        if (in.size() - pos < size) {
            return Fail("text runs past the end");
        }
        v.assign(reinterpret_cast<const char*>(in.data() + pos), size);
        pos += size;
        if (!IsValidUtf8(v)) {
            Fail("text is not UTF-8");
        }
    }
    void OptionalText(std::optional<std::string>& v, TextLimit limit) {
        bool present = false;
        Bool(present);
        if (present && !Failed()) {
            v.emplace();
            Text(*v, limit);
        }
    }
    // The count is bounded before the loop, and the loop also ends at the first fault, so a large
    // count in a short packet does little work.
    void Props(Properties& props) {
        std::uint16_t count = 0;
        U16(count);
        if (!Failed() && count > kMaxPropertiesPerSet) {
            return Fail("too many properties");
        }
        for (std::uint16_t i = 0; i < count && !Failed(); ++i) {
            std::string key;
            Text(key, {kMaxPropertyKey, false});
            std::uint8_t tag = 0;
            U8(tag);
            // Tag 0 reads nothing further and keeps this default value.
            PropertyValue value;
            if (tag == 1) {
                bool b = false;
                Bool(b);
                value = b;
            } else if (tag == 2) {
                std::string s;
                Text(s, {kMaxPropertyValue});
                value = std::move(s);
            } else if (tag != 0 && !Failed()) {
                return Fail("unknown property value tag");
            }
            // Entries are stored only while no fault is set, so a half-read pair never enters the
            // map. A repeated key fails the whole message instead of one value silently winning.
            if (!Failed() && !props.emplace(std::move(key), std::move(value)).second) {
                return Fail("duplicate property key");
            }
        }
    }
    void Position(Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Rotation(Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    // Only the time-to-live has a range rule here; zero is accepted, as is any maxPlayers byte.
    void Options(RoomOptions& o) {
        U8(o.maxPlayers);
        I32(o.playerTtlMs);
        Bool(o.isVisible);
        Bool(o.isOpen);
        if (!Failed() && o.playerTtlMs < 0) {
            Fail("negative player time-to-live");
        }
    }
    void Players(std::vector<Msg::PlayerEntry>& players) {
        std::uint16_t count = 0;
        U16(count);
        if (!Failed() && count > kMaxPlayersInSnapshot) {
            return Fail("too many players");
        }
        for (std::uint16_t i = 0; i < count && !Failed(); ++i) {
            players.emplace_back().Fields(*this);
        }
    }
    // The cast below runs even after a fault. That is harmless because Decode drops the whole
    // message once the reader has failed.
    void Receivers(ReceiverGroup& r) {
        std::uint8_t b = 0;
        U8(b);
        if (!Failed() && b > 1) {
            Fail("unknown receiver group");
        }
        r = static_cast<ReceiverGroup>(b);
    }
    void Cause(DisconnectCause& c) {
        std::uint8_t b = 0;
        U8(b);
        if (!Failed() && b > kLastDisconnectCause) {
            Fail("unknown disconnect cause");
        }
        c = static_cast<DisconnectCause>(b);
    }
    // Zero is refused as well as values above the last request type, so a failure report can only
    // name a number in the request range.
    void Operation(MessageType& t) {
        std::uint8_t b = 0;
        U8(b);
        if (!Failed() && (b == 0 || b > kLastRequestType)) {
            Fail("the failed operation is not a request type");
        }
        t = static_cast<MessageType>(b);
    }
    // The code travels as a signed 32-bit number and is judged by IsFailure, so a value that does
    // not count as a failure is refused too.
    void Error(ErrorCode& c) {
        std::int32_t v = 0;
        I32(v);
        c = static_cast<ErrorCode>(v);
        if (!Failed() && !IsFailure(c)) {
            Fail("unknown error code");
        }
    }

private:
    // Keeps the first reason, the one nearest the cause. An empty string means no fault, so every
    // reason passed in must be non-empty.
    void Fail(std::string why) {
        if (error.empty()) {
            error = std::move(why);
        }
    }
    // Every read ends up here. On a fault neither the output nor pos changes, so callers see the
    // initial value they gave their local.
    void Raw(void* out, std::size_t size, const char* what) {
        if (Failed()) {
            return;
        }
        if (in.size() - pos < size) {
            return Fail(std::string("message ends inside a ") + what);
        }
        std::memcpy(out, in.data() + pos, size);
        pos += size;
    }

    // A view of Decode's bytes, not a copy; the packet must stay alive while the reader is used.
    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
    std::string error;
};

// Finds the variant alternative whose kType equals the byte and default-constructs it, ready for
// Fields() to fill. The fold over || stops at the first match; with no match the result stays
// empty, which Decode reports as an unknown type.
template <std::size_t... I>
std::optional<Message> MakeByType(std::uint8_t type, std::index_sequence<I...>) {
    std::optional<Message> result;
    ((static_cast<std::uint8_t>(std::variant_alternative_t<I, Message>::kType) == type
          ? (result.emplace(std::in_place_index<I>), true)
          : false) ||
     ...);
    return result;
}

}  // namespace

const char* ToString(MessageType type) {
    switch (type) {
        case MessageType::Hello:
            return "Hello";
        case MessageType::Ping:
            return "Ping";
        case MessageType::JoinLobby:
            return "JoinLobby";
        case MessageType::CreateRoom:
            return "CreateRoom";
        case MessageType::JoinRoom:
            return "JoinRoom";
        case MessageType::JoinOrCreateRoom:
            return "JoinOrCreateRoom";
        case MessageType::LeaveRoom:
            return "LeaveRoom";
        case MessageType::SetProperties:
            return "SetProperties";
        case MessageType::RaiseEvent:
            return "RaiseEvent";
        case MessageType::CallMethod:
            return "CallMethod";
        case MessageType::Instantiate:
            return "Instantiate";
        case MessageType::Destroy:
            return "Destroy";
        case MessageType::Stream:
            return "Stream";
        case MessageType::SetMasterClient:
            return "SetMasterClient";
        case MessageType::CloseConnection:
            return "CloseConnection";
        case MessageType::SetRoomFlags:
            return "SetRoomFlags";
        case MessageType::Welcome:
            return "Welcome";
        case MessageType::Closing:
            return "Closing";
        case MessageType::Pong:
            return "Pong";
        case MessageType::LobbyJoined:
            return "LobbyJoined";
        case MessageType::RoomJoined:
            return "RoomJoined";
        case MessageType::OperationFailed:
            return "OperationFailed";
        case MessageType::RoomLeft:
            return "RoomLeft";
        case MessageType::PlayerEntered:
            return "PlayerEntered";
        case MessageType::PlayerLeft:
            return "PlayerLeft";
        case MessageType::MasterSwitched:
            return "MasterSwitched";
        case MessageType::PropertiesChanged:
            return "PropertiesChanged";
        case MessageType::EventRaised:
            return "EventRaised";
        case MessageType::MethodCalled:
            return "MethodCalled";
        case MessageType::Instantiated:
            return "Instantiated";
        case MessageType::Destroyed:
            return "Destroyed";
        case MessageType::StreamUpdate:
            return "StreamUpdate";
    }
    // Reached only by a value without a case above. The switch has no default, so compilers can
    // warn when a new enumerator lacks a name.
    return "Unknown";
}

MessageType TypeOf(const Message& message) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kType; }, message);
}

// A type not named here counts as reliable. A new unreliable message must be added, or Decode will
// refuse it on that channel.
Channel ChannelOf(MessageType type) {
    return type == MessageType::Stream || type == MessageType::StreamUpdate ? Channel::Unreliable : Channel::Reliable;
}

// The top bit of the type byte carries the direction: 0x85 would go to the client, 0x05 to the
// server. New types must be numbered to match.
Direction DirectionOf(MessageType type) {
    return static_cast<std::uint8_t>(type) & 0x80 ? Direction::ToClient : Direction::ToServer;
}

std::vector<std::uint8_t> Encode(const Message& message) {
    std::vector<std::uint8_t> out;
    Writer writer(out);
    std::visit(
        [&](const auto& m) {
            writer.U8(static_cast<std::uint8_t>(std::decay_t<decltype(m)>::kType));
            // Fields() is shared with the reader, so it takes a mutable object; the writer never changes it.
            auto copy = m;
            copy.Fields(writer);
        },
        message);
    return out;
}

Decoded Decode(std::span<const std::uint8_t> bytes, Direction direction, Channel channel) {
    Decoded result;
    // A packet of exactly the limit is accepted. The size is tested before any content is looked
    // at.
    const std::size_t limit = channel == Channel::Reliable ? kMaxReliableMessage : kMaxUnreliableMessage;
    if (bytes.size() > limit) {
        result.error = "message of " + std::to_string(bytes.size()) + " bytes exceeds the channel's limit of " +
                       std::to_string(limit);
        return result;
    }
    if (bytes.empty()) {
        result.error = "empty message";
        return result;
    }
    // The empty check above makes bytes[0] valid to read.
    auto message = MakeByType(bytes[0], std::make_index_sequence<std::variant_size_v<Message>>{});
    if (!message) {
        result.error = "unknown message type " + std::to_string(bytes[0]);
        return result;
    }
    const MessageType type = TypeOf(*message);
    // Direction and channel follow from the type alone, so a misplaced message is refused before
    // its fields are parsed.
    if (DirectionOf(type) != direction) {
        result.error = std::string(ToString(type)) + " travels the other way";
        return result;
    }
    if (ChannelOf(type) != channel) {
        result.error = std::string(ToString(type)) + " on the wrong channel";
        return result;
    }
    Reader reader(bytes.subspan(1));
    std::visit([&](auto& m) { m.Fields(reader); }, *message);
    // Leftover bytes are reported only when every field was read; otherwise the reader's own fault
    // is the better explanation.
    if (!reader.Failed() && !reader.AtEnd()) {
        result.error = std::string(ToString(type)) + ": trailing bytes";
        return result;
    }
    if (reader.Failed()) {
        result.error = std::string(ToString(type)) + ": " + reader.Error();
        return result;
    }
    // Set only after all checks, so a partly filled message never leaves this function.
    result.message = std::move(message);
    return result;
}

// Decodes each sequence to its code point and then checks the value. For C3 A9 the lead gives 3,
// and (3 << 6) | 0x29 is 0xE9, which is valid. Empty text passes.
bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte (80 to BF) in lead position, or F8 and above, starts no valid
            // sequence.
            return false;
        }
        // Keeps the loop below from reading past the end when the text stops inside a sequence.
        if (n - i < len) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The bit patterns alone admit too much: C0 80 decodes to 0, which fits in one byte; ED A0
        // 80 gives the surrogate D800; F5 80 80 80 gives 0x140000, beyond the last code point. All
        // three are refused here.
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

}  // namespace Korvel::Platform::Rooms
