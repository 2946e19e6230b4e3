/*
 * Sends forbidden, malformed and untimely traffic to the room server, and forged traffic to a
 * client, and checks both the answer and the silence elsewhere. Raw peers write messages that a
 * real client would not send, the harness runs simulated time so that they are handled, and
 * recorders on the real clients show whether anything leaked through. Recorders are cleared after
 * the joins and before the hostile step, so that a line found later was caused by that step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A raw peer in the room next to two real clients: what it sends must never reach them unchecked.
class HostileRoom : public ::testing::Test {
protected:
    // The order fixes the actor numbers the cases rely on: a is 1 and master, b is 2, raw is 3.
    // The recorders are cleared last because the later joins are reported to members already
    // present.
    void SetUp() override {
        a = &h.AddClientInRoom("r");
        b = &h.AddClientInRoom("r");
        raw = std::make_unique<RawPeer>(h);
        raw->Send(Msg::JoinRoom{"r"});
        h.Run(0.05);
        raw->Collect();
        a->recorder.Clear();
        b->recorder.Clear();
    }
    // Scans all that raw->received holds, so a caller that wants the refusals of one request
    // clears that list first.
    std::vector<Msg::OperationFailed> Refusals() {
        raw->Collect();
        std::vector<Msg::OperationFailed> out;
        for (auto& m : raw->received) {
            if (auto* f = std::get_if<Msg::OperationFailed>(&m)) {
                out.push_back(*f);
            }
        }
        return out;
    }
    Harness h;
    TestClient* a = nullptr;       // actor 1, master
    TestClient* b = nullptr;       // actor 2
    std::unique_ptr<RawPeer> raw;  // actor 3
};

TEST_F(HostileRoom, ForbiddenRequestsAreRefusedAndReachNobody) {
    struct Case {
        const char* name;
        Message request;
        ErrorCode code;
    };
    // The two calls share the missing view 424242 but expect different codes: a bad method name
    // gives InvalidRequest, so it is judged ahead of the view lookup. The bad templates use view
    // id 30001 rather than 10001, because a view id in another player's range gives InvalidRequest
    // too and would hide what is being tested.
    const Case cases[] = {
        {"another player's properties", Msg::SetProperties{1, {{"PlayerInfo", std::string("forged")}}},
         ErrorCode::NotAuthorised},
        {"room properties", Msg::SetProperties{0, {{"RoomInfo", std::string("forged")}}}, ErrorCode::NotAuthorised},
        {"hand-over", Msg::SetMasterClient{3}, ErrorCode::NotAuthorised},
        {"close a connection", Msg::CloseConnection{1}, ErrorCode::NotAuthorised},
        {"close the room", Msg::SetRoomFlags{false, false}, ErrorCode::NotAuthorised},
        {"room object", Msg::Instantiate{1, true, "Photon/Prefabs/Booster/BoosterAgent", {}, {}, 0, ""},
         ErrorCode::NotAuthorised},
        {"view id in another player's range",
         Msg::Instantiate{10001, false, "Photon/Prefabs/Characters/PlayerAgent", {}, {}, 0, ""},
         ErrorCode::InvalidRequest},
        {"template with parent steps", Msg::Instantiate{30001, false, "../../etc/passwd", {}, {}, 0, ""},
         ErrorCode::InvalidRequest},
        {"absolute template", Msg::Instantiate{30001, false, "/etc/passwd", {}, {}, 0, ""}, ErrorCode::InvalidRequest},
        {"call on a missing view", Msg::CallMethod{424242, "RpcPlayerSendInputData", ""}, ErrorCode::ViewMissing},
        {"call with a strange method name", Msg::CallMethod{424242, "Rpc Evil();", ""}, ErrorCode::InvalidRequest},
        {"destroy a missing view", Msg::Destroy{777}, ErrorCode::ViewMissing},
        {"join while in a room", Msg::JoinRoom{"other"}, ErrorCode::NotAllowedInState},
        {"hello twice", Msg::Hello{kProtocolVersion, kAppId, "raw", false}, ErrorCode::NotAllowedInState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's refusal, so that the count of one below belongs to this
        // request.
        raw->received.clear();
        raw->Send(c.request);
        h.Run(0.05);
        const auto refusals = Refusals();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].operation, TypeOf(c.request));
        EXPECT_EQ(refusals[0].code, c.code);
    }
    // Checked once after the loop: a single leaked request from any case would leave a line here.
    EXPECT_THAT(a->recorder.lines, IsEmpty());
    EXPECT_THAT(b->recorder.lines, IsEmpty());
    EXPECT_EQ((*a)->MasterClientActorNumber(), 1);
    EXPECT_TRUE(h.serverLog.Contains("refused SetProperties"));
}

TEST_F(HostileRoom, AnotherPlayersViewCannotBeDestroyedOrStreamed) {
    // Created through b's own client, so the view belongs to actor 2 while the requests below come
    // from actor 3.
    const std::int32_t agent = (*b)->Instantiate("Photon/Prefabs/Characters/PlayerAgent", {}, {}, 0, "");
    h.Run(0.05);
    a->recorder.Clear();
    raw->Send(Msg::Destroy{agent});
    raw->Send(Msg::Stream{agent, 99, {{6, 6, 6}, {}, 6}});
    h.Run(0.05);
    // Two messages but one refusal: one of them is turned down without an OperationFailed. The
    // object still being there and no stream having arrived show that neither took effect.
    ASSERT_EQ(Refusals().size(), 1u);
    EXPECT_TRUE(a->recorder.objects.count(agent));
    EXPECT_TRUE(a->recorder.received.empty());
}

TEST_F(HostileRoom, MalformedOrOversizedMessagesCloseOnlyTheirSender) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Channel channel;
    };
    // Cutting two bytes off the end leaves the content shorter than its stated length.
    auto truncated = Encode(Msg::RaiseEvent{1, ReceiverGroup::All, std::string("hello")});
    truncated.resize(truncated.size() - 2);
    auto oversized = Encode(Msg::RaiseEvent{1, ReceiverGroup::All, std::string(kMaxEventContent, 'x')});
    // Sets the total size to 100 bytes over the reliable limit, whatever the event encoded to.
    oversized.resize(kMaxReliableMessage + 100, 'x');
    auto lyingLength = Encode(Msg::RaiseEvent{1, ReceiverGroup::All, std::string("hi")});
    lyingLength[4] = 0x7F;  // the content's length claims two gigabytes
    // The server message is well formed and fails for its direction alone; the stream is one byte
    // over the unreliable limit.
    const Case cases[] = {
        {"truncated event", truncated, Channel::Reliable},
        {"oversized event", oversized, Channel::Reliable},
        {"length past the end", lyingLength, Channel::Reliable},
        {"garbage", {0x09, 0xFF, 0xFF, 0xFF}, Channel::Reliable},
        {"a server message", Encode(Msg::EventRaised{1, 1, std::string("forged sender")}), Channel::Reliable},
        {"oversized stream", std::vector<std::uint8_t>(kMaxUnreliableMessage + 1, 0x0D), Channel::Unreliable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh peer, because the one before it has had its connection closed.
        RawPeer hostile(h);
        hostile.Send(Msg::JoinRoom{"r"});
        h.Run(0.05);
        // Cleared after the join, so the arrival of this peer does not count as a second line.
        a->recorder.Clear();
        hostile.SendBytes(c.bytes, c.channel);
        h.Run(0.05);
        hostile.Collect();
        EXPECT_TRUE(hostile.closed);
        // The others saw the hostile peer leave, and nothing else.
        ASSERT_EQ(a->recorder.lines.size(), 1u);
        // A match at position 0 means the line starts with this text; the actor number after it
        // differs from case to case.
        EXPECT_EQ(a->recorder.lines[0].rfind("player-left", 0), 0u);
        EXPECT_TRUE(h.serverLog.Contains("refused a malformed message"));
    }
    // The server still serves the room.
    (*b)->RaiseEvent(5, std::string("still here"), ReceiverGroup::All);
    h.Run(0.05);
    EXPECT_THAT(a->recorder.With("event"), ElementsAre("event 5 from 2: still here"));
    // Six cases, one refusal each.
    EXPECT_EQ(h.server->Stats().refusedMalformed, 6u);
}

TEST(RoomSafety, TrafficBeforeHelloClosesTheConnection) {
    Harness h;
    RawPeer raw(h, false);
    raw.Send(Msg::JoinRoom{"r"});
    h.Run(0.05);
    raw.Collect();
    EXPECT_TRUE(raw.closed);
    EXPECT_EQ(h.server->RoomCount(), 0u);
}

TEST(RoomSafety, ASilentConnectionWithoutHelloIsClosed) {
    Harness h(0.005, [](Services::Rooms::ServerSettings& s) { s.helloTimeoutSeconds = 0.5; });
    // With false the peer does not say Hello by itself, which makes the join below its first
    // message.
    RawPeer raw(h, false);
    EXPECT_EQ(h.server->ConnectionCount(), 1u);
    // Passes the 0.5 second limit by 0.1 without the peer sending anything.
    h.Run(0.6);
    EXPECT_EQ(h.server->ConnectionCount(), 0u);
}

TEST(RoomSafety, AWrongProtocolVersionIsRefused) {
    Harness h;
    RawPeer raw(h, false);
    raw.Send(Msg::Hello{kProtocolVersion + 1, kAppId, "raw", false});
    h.Run(0.05);
    raw.Collect();
    EXPECT_TRUE(raw.closed);
    ASSERT_FALSE(raw.received.empty());
    // The reason arrives as the last message before the close. The check above keeps back() off an
    // empty list, and std::get throws if the message is of another type.
    EXPECT_EQ(std::get<Msg::Closing>(raw.received.back()).cause, DisconnectCause::Exception);
}

TEST(RoomSafety, AClientDropsMalformedServerMessages) {
    // A client behind a hostile "server": garbage is logged and dropped, nothing is dispatched.
    LoopbackNetwork network;
    auto fake = network.CreateHost(kServerPort);
    LogLines log;
    ClientSettings settings;
    settings.log = log.Sink();
    settings.keepAliveThread = false;
    RoomClient client(settings, network.CreateHost(), network.Clock());
    Recorder recorder;
    client.AddCallbackTarget(&recorder);
    client.ConnectToMaster("127.0.0.1", kServerPort, kAppId);
    std::vector<TransportEvent> events;
    PeerId peer = 0;
    // Events pile up over the ten rounds and are searched afterwards, since the round in which the
    // connection comes up is not fixed.
    for (int i = 0; i < 10; ++i) {
        network.Advance(0.005);
        fake->Poll(events);
        client.Pump();
    }
    for (auto& e : events) {
        if (e.type == TransportEvent::Type::Connected) {
            peer = e.peer;
        }
    }
    // Zero is the starting value, so it means that no Connected event was found.
    ASSERT_NE(peer, 0u);
    fake->Send(peer, Channel::Reliable, std::vector<std::uint8_t>{0x81, 1, 2});
    // A Hello travels from client to server, so this one is well encoded but comes from the wrong
    // side.
    fake->Send(peer, Channel::Reliable, Encode(Msg::Hello{}));
    for (int i = 0; i < 10; ++i) {
        network.Advance(0.005);
        client.Pump();
    }
    EXPECT_THAT(recorder.lines, IsEmpty());
    EXPECT_TRUE(log.Contains("dropped a malformed message"));
    // The recorder is declared after the client and destroyed before it, so it has to be taken off
    // while both exist.
    client.RemoveCallbackTarget(&recorder);
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
