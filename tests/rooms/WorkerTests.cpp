// A room whose members sit on different workers, and what one source may hold of the server before its Hello.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/rooms/wire/Codec.h"
#include "services/rooms/RoomServer.h"
#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using Services::Rooms::RoomServer;
using Services::Rooms::ServerSettings;

std::vector<std::string> Events(const TestClient& c) {
    return c.recorder.With("event");
}

// Everyone raises an event in the same step, every step, while one member leaves and another joins: the members
// present throughout see one sequence with every event once, the leaver a prefix of it, the joiner a suffix.
TEST(RoomAcrossWorkers, EveryMemberSeesOneOrderWhileMembersComeAndGo) {
    Harness h;
    std::vector<TestClient*> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(&h.AddClientInRoom("r"));
    }
    if (h.server->WorkerCount() > 1) {
        for (std::size_t w = 0; w < std::min<std::size_t>(4, h.server->WorkerCount()); ++w) {
            EXPECT_EQ(h.server->Worker(w).ConnectionCount(), 1u) << "worker " << w;
        }
    }
    TestClient& leaver = *members[1];
    TestClient* joiner = nullptr;
    int sent = 0;
    for (int step = 0; step < 30; ++step) {
        for (auto* m : members) {
            if ((*m)->InRoom()) {
                (*m)->RaiseEvent(1, "s" + std::to_string(step) + "-" + std::to_string((*m)->LocalActorNumber()),
                                 ReceiverGroup::All);
                ++sent;
            }
        }
        if (step == 10) {
            ASSERT_TRUE(leaver->LeaveRoom());
        }
        if (step == 12) {
            joiner = &h.AddClient();
            ASSERT_TRUE((*joiner)->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
        }
        if (joiner && (*joiner)->State() == ClientState::ConnectedToMaster && !(*joiner)->InRoom()) {
            ASSERT_TRUE((*joiner)->JoinRoom("r"));
        }
        h.Step();
    }
    h.Run(0.1);
    ASSERT_TRUE(joiner && (*joiner)->InRoom());

    const std::vector<std::string> order = Events(*members[0]);
    EXPECT_EQ(order.size(), static_cast<std::size_t>(sent));
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
    EXPECT_EQ(Events(*members[2]), order);
    EXPECT_EQ(Events(*members[3]), order);
    const auto left = Events(leaver);
    ASSERT_LE(left.size(), order.size());
    EXPECT_TRUE(std::equal(left.begin(), left.end(), order.begin()));
    const auto late = Events(*joiner);
    ASSERT_FALSE(late.empty());
    ASSERT_LE(late.size(), order.size());
    EXPECT_TRUE(std::equal(late.rbegin(), late.rend(), order.rbegin()));
}

// The master on one worker closes a member on another; the member is told why and the others see it leave.
TEST(RoomAcrossWorkers, TheMasterClosesAMemberHeldByAnotherWorker) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    TestClient& c = h.AddClientInRoom("r");
    a->EnableCloseConnection(true);
    ASSERT_TRUE(a->CloseConnection(2));
    h.Run(0.1);
    EXPECT_THAT(b.recorder.With("disconnected"), ElementsAre("disconnected DisconnectByServer"));
    EXPECT_THAT(c.recorder.With("player-left"), ElementsAre("player-left 2 gone"));
    EXPECT_EQ(h.server->ConnectionCount(), 2u);
    c->RaiseEvent(2, std::string("after"), ReceiverGroup::All);
    h.Run(0.05);
    EXPECT_THAT(Events(a), ElementsAre("event 2 from 3: after"));
}

// Connections that have not said Hello count against their source's limit; other sources are unaffected, and a
// Hello frees the place.
TEST(HandshakeLimit, OneSourceHoldsAtMostItsHandshakesInProgress) {
    Harness h(0.005, [](Services::Rooms::ServerSettings& s) { s.maxHandshakesPerSource = 2; });
    auto flood = h.network.CreateHost();
    std::vector<PeerId> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(flood->Connect("127.0.0.1", kServerPort));
    }
    h.Run(0.05);
    std::vector<TransportEvent> events;
    flood->Poll(events);
    std::set<PeerId> closed;
    for (const auto& e : events) {
        if (e.type == TransportEvent::Type::Disconnected) {
            closed.insert(e.peer);
        }
    }
    EXPECT_EQ(closed, std::set<PeerId>{ids[2]});
    EXPECT_EQ(h.server->ConnectionCount(), 2u);
    EXPECT_EQ(h.server->Stats().refusedHandshakes, 1u);
    EXPECT_TRUE(h.serverLog.Contains("too many handshakes in progress"));

    TestClient& other = h.AddConnectedClient();  // another source
    EXPECT_TRUE(other->InLobby());

    flood->Send(ids[0], Channel::Reliable, Encode(Msg::Hello{kProtocolVersion, kAppId, "flood", false}));
    h.Run(0.05);
    const PeerId again = flood->Connect("127.0.0.1", kServerPort);
    h.Run(0.05);
    events.clear();
    flood->Poll(events);
    for (const auto& e : events) {
        EXPECT_FALSE(e.type == TransportEvent::Type::Disconnected && e.peer == again);
    }
    EXPECT_EQ(h.server->ConnectionCount(), 4u);
}

// A transport that hands over what it holds the way ENet does, each time it is polled (before it reads) and when
// flushed, and records each such hand-over to a peer as one datagram of decoded message types.
class DatagramRecorder final : public Transport {
public:
    void Arrive(PeerId peer, const Message& message) {
        incoming.push_back({TransportEvent::Type::Received, peer, ChannelOf(TypeOf(message)), Encode(message)});
    }
    void ArriveConnected(PeerId peer) { incoming.push_back({TransportEvent::Type::Connected, peer, {}, {}}); }

    PeerId Connect(const std::string&, std::uint16_t) override { return 0; }
    bool Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override {
        Decoded d = Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Direction::ToClient, channel);
        queued[peer].push_back(d.message ? ToString(TypeOf(*d.message)) : std::string("?"));
        if (d.message && TypeOf(*d.message) == MessageType::EventRaised) {
            queued[peer].back() += " " + std::get<Msg::EventRaised>(*d.message).content.value_or("");
        }
        return true;
    }
    void Disconnect(PeerId) override {}
    void Poll(std::vector<TransportEvent>& events) override {
        Flush();
        for (auto& e : incoming) {
            events.push_back(std::move(e));
        }
        incoming.clear();
    }
    void Flush() override {
        for (auto& [peer, messages] : queued) {
            if (!messages.empty()) {
                datagrams[peer].push_back(std::move(messages));
            }
        }
        queued.clear();
    }

    std::map<PeerId, std::vector<std::vector<std::string>>> datagrams;

private:
    std::vector<TransportEvent> incoming;
    std::map<PeerId, std::vector<std::string>> queued;
};

// Members of one room on two workers raise an event each in the same round. The second worker takes the first's
// relay before reading its own member's event and sends both to that member in one datagram, in the room's order.
TEST(RoomAcrossWorkers, APassSendsTakenMailWithItsOwnMessagesInOneDatagram) {
    DatagramRecorder first, second;
    ServerSettings settings;
    settings.appIds = {"app"};
    double now = 0;
    RoomServer server(settings, std::vector<Transport*>{&first, &second}, [&] { return now; });
    server.Start();
    const RoomOptions options{0, 3000, true, true};
    for (DatagramRecorder* t : {&first, &second}) {
        t->ArriveConnected(1);
        t->Arrive(1, Msg::Hello{kProtocolVersion, "app", t == &first ? "a" : "b", false});
        t->Arrive(1, Msg::JoinOrCreateRoom{"r", options});
        server.Poll();
        now += 0.001;
    }
    server.Poll();
    first.datagrams.clear();
    second.datagrams.clear();

    first.Arrive(1, Msg::RaiseEvent{1, ReceiverGroup::All, std::string("from-a")});
    second.Arrive(1, Msg::RaiseEvent{1, ReceiverGroup::All, std::string("from-b")});
    server.Worker(0).Poll();
    server.Worker(1).Poll();

    EXPECT_THAT(second.datagrams[1], ElementsAre(ElementsAre("EventRaised from-a", "EventRaised from-b")));
    EXPECT_THAT(first.datagrams[1], ElementsAre(ElementsAre("EventRaised from-a")));
    server.Worker(0).DeliverPosted();
    EXPECT_THAT(first.datagrams[1],
                ElementsAre(ElementsAre("EventRaised from-a"), ElementsAre("EventRaised from-b")));
    server.Stop();
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
