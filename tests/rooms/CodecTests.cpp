/*
 * Checks the room protocol's binary codec in both directions: what Encode writes must come back
 * from Decode unchanged, and damaged or misdirected bytes must be refused with a reason. Decode is
 * told the direction and the channel, and a message is valid only on its own. OneOfEach supplies
 * samples for the round trip and for the random corruption, while the refusal tests mostly encode
 * a message and then change bytes at known offsets. Those offsets follow the wire layout, so a
 * change of layout has to be carried into them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "platform/rooms/wire/Codec.h"

namespace Korvel::Platform::Rooms {
namespace {

// Each message type needs a sample here, because the round-trip test compares the number of
// samples with the number of types. The values must also pass the decoder's checks, or that test
// fails.
std::vector<Message> OneOfEach() {
    Msg::RoomJoined joined;
    joined.created = true;
    joined.name = "room-1";
    joined.options = {4, 3000, false, true};
    // One text and one boolean property here; the SetProperties sample below adds the empty value
    // and a two-byte character.
    joined.properties = {{"RoomInfo", std::string("{\"a\":1}")}, {"flag", true}};
    // One player with properties and one without, so that an empty set is encoded too.
    joined.players = {{1, false, {{"PlayerInfo", std::string("x")}}}, {2, true, {}}};
    joined.masterActor = 1;
    joined.localActor = 2;
    joined.serverTime = 12.5;
    joined.roomViewHighWater = 3;
    joined.localViewHighWater = 20004;
    return {
        Msg::Hello{kProtocolVersion, "app", "user", true},
        Msg::Ping{1.25},
        Msg::JoinLobby{},
        Msg::CreateRoom{"r", {4, 3000, false, true}},
        Msg::JoinRoom{"r"},
        Msg::JoinOrCreateRoom{"r", {2, 0, true, false}},
        Msg::LeaveRoom{},
        Msg::SetProperties{3, {{"k", std::monostate{}}, {"b", false}, {"s", std::string("v\xC3\xA9")}}},
        Msg::RaiseEvent{101, ReceiverGroup::MasterClient, std::string("{}")},
        Msg::RaiseEvent{199, ReceiverGroup::All, std::nullopt},
        Msg::CallMethod{10001, "RpcPlayerSendInputData", "{\"x\":1}"},
        Msg::Instantiate{10001, false, "Photon/Prefabs/Characters/PlayerAgent", {1, 2, 3}, {0, 0, 0, 1}, 0, "{}"},
        Msg::Destroy{10001},
        Msg::Stream{10001, 7, {{1, 2, 3}, {0, 1, 0, 0}, 4.5f}},
        Msg::SetMasterClient{2},
        Msg::CloseConnection{3},
        Msg::SetRoomFlags{false, true},
        Msg::Welcome{3.5},
        Msg::Closing{DisconnectCause::InvalidAppId, "unknown"},
        Msg::Pong{1.0, 2.0},
        Msg::LobbyJoined{},
        joined,
        Msg::OperationFailed{MessageType::CreateRoom, ErrorCode::RoomExists, "taken"},
        Msg::RoomLeft{},
        Msg::PlayerEntered{{3, false, {{"a", true}}}, true},
        Msg::PlayerLeft{1, true, 2},
        Msg::MasterSwitched{2},
        Msg::PropertiesChanged{0, 1, {{"k", std::string("v")}}},
        Msg::EventRaised{3, 1, std::string("layout")},
        Msg::MethodCalled{2, 10001, "RpcTriggerScannerArea", "arg"},
        Msg::Instantiated{5, 0, "Photon/Prefabs/Booster/BoosterAgent", {}, {}, 0, "{}"},
        Msg::Destroyed{5},
        Msg::StreamUpdate{2, 10001, 9, {{1, 2, 3}, {0, 0, 0, 1}, 1.5f}},
    };
}

// Re-encoding the decoded message gives the same bytes, for every message type.
TEST(RoomCodec, EveryMessageSurvivesARoundTrip) {
    const auto messages = OneOfEach();
    // There are 33 samples for 32 types: RaiseEvent is sampled once with content and once without.
    EXPECT_EQ(messages.size(), std::variant_size_v<Message> + 1);  // RaiseEvent appears twice
    for (const auto& message : messages) {
        const MessageType type = TypeOf(message);
        SCOPED_TRACE(ToString(type));
        const auto bytes = Encode(message);
        // Direction and channel are derived from the type itself, so each sample is decoded the
        // way its type is meant to travel.
        Decoded decoded = Decode(bytes, DirectionOf(type), ChannelOf(type));
        ASSERT_TRUE(decoded.message) << decoded.error;
        EXPECT_EQ(TypeOf(*decoded.message), type);
        // Comparing bytes covers the fields without needing an equality operator on the messages.
        EXPECT_EQ(Encode(*decoded.message), bytes);
    }
}

std::vector<std::uint8_t> Bytes(const Message& m) {
    return Encode(m);
}

// `make` is a function, so the bytes are built while the case runs, inside its SCOPED_TRACE.
struct MalformedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    Direction direction;
    Channel channel;
};

TEST(RoomCodec, RefusesMalformedInput) {
    // A stream message starts with one type byte, then two four-byte numbers, the view id and the
    // sequence, so position.x begins at offset 9.
    auto withFloat = [](float f) {
        auto b = Bytes(Msg::Stream{10001, 1, {}});
        std::memcpy(b.data() + 1 + 4 + 4, &f, sizeof f);  // position.x
        return b;
    };
    // Encode does not check values, so wrong ones such as an empty name or a negative time can be
    // written with it directly; the checks under test are the decoder's. Other cases take good
    // bytes and use the wrong direction or channel, or change one byte.
    const std::vector<MalformedCase> cases = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, Direction::ToServer, Channel::Reliable},
        {"unknown type", [] { return std::vector<std::uint8_t>{0x7F}; }, Direction::ToServer, Channel::Reliable},
        {"server message sent to the server", [] { return Bytes(Msg::Welcome{1}); }, Direction::ToServer,
         Channel::Reliable},
        {"stream on the reliable channel", [] { return Bytes(Msg::Stream{}); }, Direction::ToServer, Channel::Reliable},
        {"event on the unreliable channel", [] { return Bytes(Msg::RaiseEvent{}); }, Direction::ToServer,
         Channel::Unreliable},
        {"truncated",
         [] {
             auto b = Bytes(Msg::JoinRoom{"room"});
             // The last byte belongs to the name, so the name's length says four bytes and three
             // are left.
             b.pop_back();
             return b;
         },
         Direction::ToServer, Channel::Reliable},
        {"trailing bytes",
         [] {
             auto b = Bytes(Msg::JoinRoom{"room"});
             // The message itself is complete; a decoder has to use up all its input, so a single
             // byte left over is enough to refuse it.
             b.push_back(0);
             return b;
         },
         Direction::ToServer, Channel::Reliable},
        {"boolean 2",
         [] {
             auto b = Bytes(Msg::SetRoomFlags{true, true});
             // Byte 0 is the type and byte 1 the first flag; a boolean must be 0 or 1.
             b[1] = 2;
             return b;
         },
         Direction::ToServer, Channel::Reliable},
        {"text not UTF-8", [] { return Bytes(Msg::JoinRoom{"\xC0\xAF"}); }, Direction::ToServer, Channel::Reliable},
        {"empty room name", [] { return Bytes(Msg::JoinRoom{""}); }, Direction::ToServer, Channel::Reliable},
        {"room name too long", [] { return Bytes(Msg::JoinRoom{std::string(kMaxRoomName + 1, 'a')}); },
         Direction::ToServer, Channel::Reliable},
        {"length past the end",
         [] {
             // Four bytes of name follow the length, which becomes at least 255 with this change.
             auto b = Bytes(Msg::JoinRoom{"room"});
             b[1] = 0xFF;  // the length's low byte
             return b;
         },
         Direction::ToServer, Channel::Reliable},
        {"NaN position", [&] { return withFloat(std::numeric_limits<float>::quiet_NaN()); }, Direction::ToServer,
         Channel::Unreliable},
        {"infinite position", [&] { return withFloat(std::numeric_limits<float>::infinity()); }, Direction::ToServer,
         Channel::Unreliable},
        {"unknown receiver group",
         [] {
             auto b = Bytes(Msg::RaiseEvent{1, ReceiverGroup::All, std::nullopt});
             // Byte 1 is the event's code and byte 2 the receiver group.
             b[2] = 7;
             return b;
         },
         Direction::ToServer, Channel::Reliable},
        {"negative time-to-live",
         [] {
             return Bytes(Msg::CreateRoom{"r", {4, -1, true, true}});
         },
         Direction::ToServer, Channel::Reliable},
        {"too many properties",
         [] {
             Properties many;
             // The `<=` makes one property more than the limit, and each key is a different
             // number, so none replaces another.
             for (std::size_t i = 0; i <= kMaxPropertiesPerSet; ++i) {
                 many.emplace(std::to_string(i), true);
             }
             return Bytes(Msg::SetProperties{1, many});
         },
         Direction::ToServer, Channel::Reliable},
        {"oversized reliable message",
         [] {
             // The content alone is as long as a whole reliable message may be, so the type byte
             // and the other fields take it over the limit.
             return Bytes(Msg::RaiseEvent{1, ReceiverGroup::All, std::string(kMaxReliableMessage, 'x')});
         },
         Direction::ToServer, Channel::Reliable},
        {"event content over its limit",
         [] {
             return Bytes(Msg::RaiseEvent{1, ReceiverGroup::All, std::string(kMaxEventContent + 1, 'x')});
         },
         Direction::ToServer, Channel::Reliable},
        {"oversized unreliable message",
         [] {
             std::vector<std::uint8_t> b = Bytes(Msg::Stream{});
             // The added zero bytes bring the message to one byte over the limit.
             b.resize(kMaxUnreliableMessage + 1);
             return b;
         },
         Direction::ToServer, Channel::Unreliable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded = Decode(c.make(), c.direction, c.channel);
        // Both halves are checked: no message, and a reason for the log. Which reason it is stays
        // open.
        EXPECT_FALSE(decoded.message);
        EXPECT_FALSE(decoded.error.empty());
    }
}

// The enumerations a server message carries: the failed operation must be a request type, the error code one of
// the failure codes, the cause one of the disconnect causes. The boundaries inside the ranges are accepted.
TEST(RoomCodec, ChecksEnumerationsOfServerMessages) {
    // Byte 1 is the operation and bytes 2 to 5 the error code, so both values encoded first are
    // replaced. The code is copied in the machine's own byte order, which has to match the one on
    // the wire.
    auto failed = [](std::uint8_t operation, std::int32_t code) {
        auto b = Bytes(Msg::OperationFailed{MessageType::JoinRoom, ErrorCode::RoomFull, "full"});
        b[1] = operation;
        std::memcpy(b.data() + 2, &code, sizeof code);
        return b;
    };
    auto closing = [](std::uint8_t cause) {
        auto b = Bytes(Msg::Closing{DisconnectCause::None, "bye"});
        b[1] = cause;
        return b;
    };
    // A code known to be good, used in the operation cases so that only the operation can be the
    // cause of a refusal. In the same way the code cases keep the valid operation 0x05.
    const std::int32_t roomFull = static_cast<std::int32_t>(ErrorCode::RoomFull);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool valid;
    };
    const Case cases[] = {
        {"first request type", failed(0x01, roomFull), true},
        {"last request type", failed(kLastRequestType, roomFull), true},
        {"operation 0", failed(0x00, roomFull), false},
        {"operation past the requests", failed(kLastRequestType + 1, roomFull), false},
        {"operation 0x7F", failed(0x7F, roomFull), false},
        {"operation a server message", failed(0x81, roomFull), false},
        {"operation 0xFF", failed(0xFF, roomFull), false},
        {"lowest failure code", failed(0x05, static_cast<std::int32_t>(ErrorCode::ViewMissing)), true},
        {"highest failure code", failed(0x05, static_cast<std::int32_t>(ErrorCode::RoomExists)), true},
        {"code Ok", failed(0x05, 0), false},
        {"code -1", failed(0x05, -1), false},
        {"code between the ranges", failed(0x05, 1), false},
        {"code 32767", failed(0x05, 32767), false},
        {"most negative code", failed(0x05, std::numeric_limits<std::int32_t>::min()), false},
        {"last cause", closing(kLastDisconnectCause), true},
        {"cause past the last", closing(kLastDisconnectCause + 1), false},
        {"cause 0xFF", closing(0xFF), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(c.bytes, Direction::ToClient, Channel::Reliable);
        // The decoder's reason is printed when a case expected to be valid is refused.
        EXPECT_EQ(decoded.message.has_value(), c.valid) << decoded.error;
    }
}

TEST(RoomCodec, AcceptsTheLargestStageLayoutEvent) {
    // Just under 32768 UTF-16 units of JSON, each a three-byte character in UTF-8.
    std::string content;
    // Each character takes one UTF-16 unit but three bytes in UTF-8, so the content is 32767 * 3 =
    // 98301 bytes long, and the limits on content and message have to leave room for that.
    for (int i = 0; i < 32767; ++i) {
        content += "\xE2\x82\xAC";
    }
    Decoded decoded =
        Decode(Bytes(Msg::RaiseEvent{3, ReceiverGroup::All, content}), Direction::ToServer, Channel::Reliable);
    EXPECT_TRUE(decoded.message) << decoded.error;
}

// Random bytes and random corruptions of valid messages never crash the decoder (run under the sanitizers).
TEST(RoomCodec, SurvivesRandomBytes) {
    // The seed is fixed and the standard defines the generator's output, so each run makes the
    // same bytes and a failure can be repeated.
    std::mt19937 random(42);
    const auto messages = OneOfEach();
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes = Encode(messages[i % messages.size()]);
        // Between one and four bytes are overwritten. A new value may equal the old one or be
        // valid as well, so some of the messages still decode.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        if (i % 7 == 0) {
            // The new length lies between 0 and the full length, both included, so empty input
            // occurs as well.
            bytes.resize(random() % (bytes.size() + 1));
        }
        for (auto direction : {Direction::ToServer, Direction::ToClient}) {
            // The channel alternates with `i`. As the number of samples is odd, a sample that met
            // one channel meets the other on the next pass; with an even number it would stay on
            // the same one.
            Decoded decoded = Decode(bytes, direction, i % 2 ? Channel::Reliable : Channel::Unreliable);
            // Exactly one of the two must be present: a message without an error, or an error
            // without a message.
            EXPECT_TRUE(decoded.message.has_value() != !decoded.error.empty());
        }
    }
}

TEST(RoomCodec, Utf8Validation) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The valid texts cover characters of one to four bytes. Refused are a lead byte without its
    // continuation, the overlong form C0 80, the surrogate U+D800 as ED A0 80, F4 90 80 80, which
    // lies just past U+10FFFF, and a continuation byte on its own.
    const Case cases[] = {{"plain", true}, {"\xC3\xA9", true},  {"\xE2\x82\xAC", true},  {"\xF0\x9F\x98\x80", true},
                          {"\xC3", false}, {"\xC0\x80", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
                          {"\x80", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    }
}

// The names of the room contract's enumeration, in its order; logs and the game's error handling show them.
TEST(RoomCodec, DisconnectCausesHaveTheContractsNames) {
    const char* const names[] = {"None",          "DisconnectByClient", "ClientTimeout",
                                 "ServerTimeout", "DisconnectByServer", "ExceptionOnConnect",
                                 "Exception",     "InvalidAppId",       "MaxCcuReached"};
    // An ASSERT, because the loop below indexes `names` by cause and would read past its end if
    // the enumeration were longer. Causes count from 0, so nine names mean that the last cause is
    // 8.
    ASSERT_EQ(std::size(names), kLastDisconnectCause + 1u);
    for (std::uint8_t i = 0; i <= kLastDisconnectCause; ++i) {
        EXPECT_STREQ(ToString(static_cast<DisconnectCause>(i)), names[i]);
    }
}

}  // namespace
}  // namespace Korvel::Platform::Rooms
