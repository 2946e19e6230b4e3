// A few checks over real UDP on 127.0.0.1, each bounded by a short deadline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/rooms/wire/EnetTransport.h"
#include "services/rooms/UdpRoomServer.h"
#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using Services::Rooms::UdpRoomServer;
using Services::Rooms::UdpServerOptions;
using ::testing::ElementsAre;

// A steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// values are good for differences and deadlines, not for comparison with wall time.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs a real server next to clients that the test thread pumps. Time is real here, so tests wait
// for a condition with PumpUntil instead of advancing a clock, and a client that is not pumped
// counts as stalled. Derived fixtures change settings through the Configure hooks.
class UdpRoom : public ::testing::Test {
protected:
    void SetUp() override {
        UdpServerOptions options;
        options.settings.appIds = {kAppId};
        options.settings.log = serverLog.Sink();
        options.workers = TestRoomWorkers();
        // Called after the defaults are set and before the start, so a derived fixture can replace
        // any of them.
        Configure(options);
        std::string error;
        server = UdpRoomServer::Start(options, error);
        ASSERT_TRUE(server) << error;
        ASSERT_NE(server->Port(), 0);
    }
    virtual void Configure(UdpServerOptions&) {}
    virtual void Configure(ClientSettings&) {}
    // Recorders come off while their clients still exist, then the clients go, and the server
    // last, so that no client outlives the server it talks to.
    void TearDown() override {
        for (auto& c : clients) {
            c->client->RemoveCallbackTarget(&c->recorder);
        }
        clients.clear();
        server.reset();
    }
    // Clients are held by pointer, so the returned reference stays valid when more are added.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    TestClient& AddClient(const std::string& userId) {
        std::string error;
        auto transport = EnetTransport::CreateClient(error);
        EXPECT_TRUE(transport) << error;
        ClientSettings settings;
        settings.userId = userId;
        settings.log = clientLog.Sink();
        Configure(settings);
        auto tc = std::make_unique<TestClient>();
        tc->client = std::make_unique<RoomClient>(settings, std::move(transport), Seconds);
        tc->client->AddCallbackTarget(&tc->recorder);
        tc->client->SetObjectHandler(&tc->recorder);
        clients.push_back(std::move(tc));
        return *clients.back();
    }
    // Pumps all of the fixture's clients about once a millisecond and checks pred after each
    // round, and once more when time is up. A pred that returns false turns it into a plain wait
    // that keeps the clients alive.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 3.0) {
        const double deadline = Seconds() + seconds;
        while (Seconds() < deadline) {
            for (auto& c : clients) {
                c->client->Pump();
            }
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    // Waits for the join to finish before returning, so actor numbers follow the order of the
    // calls: the first client in is 1 and master, the next is 2. Clients added earlier are pumped
    // during the wait.
    TestClient& InRoom(const std::string& userId, RoomOptions options = Harness::DefaultOptions()) {
        TestClient& c = AddClient(userId);
        EXPECT_TRUE(c->ConnectToMaster("127.0.0.1", server->Port(), kAppId));
        EXPECT_TRUE(PumpUntil([&] { return c->IsConnectedAndReady(); }));
        EXPECT_TRUE(c->JoinOrCreateRoom("udp-room", options));
        EXPECT_TRUE(PumpUntil([&] { return c->InRoom(); }));
        return c;
    }

    // The logs are declared before the server and clients that write to them, so they are
    // destroyed later.
    LogLines serverLog;
    LogLines clientLog;
    std::unique_ptr<UdpRoomServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(UdpRoom, TwoClientsShareARoomEventsAndTheClock) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    // InRoom waited for b's own view; a learns of b separately, and may be behind.
    ASSERT_TRUE(PumpUntil([&] { return a->PlayerList().size() == 2; }));
    a->SetRoomProperties({{"RoomInfo", std::string("json")}});
    b->RaiseEvent(101, std::string("ready"), ReceiverGroup::MasterClient);
    // The two effects land on different clients, the event on a and the property on b, so the wait
    // covers both.
    ASSERT_TRUE(PumpUntil([&] { return !a.recorder.With("event").empty() && b->RoomProperty("RoomInfo"); }));
    EXPECT_THAT(a.recorder.With("event"), ElementsAre("event 101 from 2: ready"));
    EXPECT_NEAR(a->ServerTime(), b->ServerTime(), 0.02);
}

TEST_F(UdpRoom, UnknownAppIdIsRefused) {
    TestClient& c = AddClient("x");
    // The call itself succeeds, as the server judges the app id after the connection is made; the
    // refusal shows up as a change of state.
    ASSERT_TRUE(c->ConnectToMaster("127.0.0.1", server->Port(), "nope"));
    ASSERT_TRUE(PumpUntil([&] { return c->State() == ClientState::Disconnected; }));
    EXPECT_THAT(c.recorder.lines, ElementsAre("disconnected InvalidAppId"));
}

TEST_F(UdpRoom, MalformedDatagramsDoNotReachTheRoom) {
    TestClient& a = InRoom("a");
    std::string error;
    // A bare transport that is not in the clients list, so PumpUntil does not service it and the
    // test has to poll it.
    auto raw = EnetTransport::CreateClient(error);
    ASSERT_TRUE(raw);
    const PeerId peer = raw->Connect("127.0.0.1", server->Port());
    std::vector<TransportEvent> events;
    bool up = false;
    for (double deadline = Seconds() + 2; !up && Seconds() < deadline;) {
        raw->Poll(events);
        for (auto& e : events) {
            up = up || e.type == TransportEvent::Type::Connected;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(up);
    raw->Send(peer, Channel::Reliable, Encode(Msg::Hello{kProtocolVersion, kAppId, "raw", false}));
    raw->Send(peer, Channel::Reliable, Encode(Msg::JoinRoom{"udp-room"}));
    std::vector<std::uint8_t> bad = Encode(Msg::RaiseEvent{1, ReceiverGroup::All, std::string("x")});
    // One byte after a complete message is enough to make it malformed.
    bad.push_back(0xEE);
    raw->Send(peer, Channel::Reliable, bad);
    raw->Flush();
    ASSERT_TRUE(PumpUntil([&] {
        raw->Poll(events);
        return serverLog.Contains("refused a malformed message");
    }));
    // The result is not checked. The wait gives a leaked event time to arrive before the next line
    // looks for its absence.
    PumpUntil([&] { return a.recorder.With("player-left").size() == 1; }, 1.0);
    EXPECT_TRUE(a.recorder.With("event").empty());
    EXPECT_TRUE(a->InRoom());
}

// The measurement hooks: the probe sees each message of a datagram as it is read, with the kernel's receive time,
// and both ends count the datagrams they moved.
TEST_F(UdpRoom, ArrivalProbeReportsEachMessageWithItsKernelTime) {
    std::string error;
    auto raw = EnetTransport::CreateClient(error);
    ASSERT_TRUE(raw) << error;
    std::vector<std::vector<std::uint8_t>> seen;
    std::vector<double> stamps;
    // Set before connecting, so that the handshake is observed too. The bytes are copied because a
    // span does not own what it points to.
    raw->SetArrivalProbe([&](std::span<const std::uint8_t> bytes, double kernelSeconds) {
        seen.emplace_back(bytes.begin(), bytes.end());
        stamps.push_back(kernelSeconds);
    });
    const PeerId peer = raw->Connect("127.0.0.1", server->Port());
    std::vector<TransportEvent> events;
    // Events are not cleared between polls, so positions are stable: 0 is the connection, 1 the
    // Welcome, and 2 the answer to the later Ping.
    auto pollUntil = [&](const std::function<bool()>& done) {
        for (double deadline = Seconds() + 2; !done() && Seconds() < deadline;) {
            raw->Poll(events);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(pollUntil([&] { return !events.empty() && events[0].type == TransportEvent::Type::Connected; }));
    EXPECT_TRUE(seen.empty());  // the handshake carries no message
    raw->Send(peer, Channel::Reliable, Encode(Msg::Hello{kProtocolVersion, kAppId, "probe", false}));
    raw->Flush();
    ASSERT_TRUE(pollUntil([&] { return events.size() >= 2; }));

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], events[1].payload);  // the same bytes the event carries
    const Decoded welcome = Decode(seen[0], Direction::ToClient, Channel::Reliable);
    ASSERT_TRUE(welcome.message);
    EXPECT_TRUE(std::holds_alternative<Msg::Welcome>(*welcome.message));
    // Kernel stamps are compared with wall time, so this reads the system clock and not Seconds,
    // whose zero point is different.
    const double realNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(stamps[0], realNow, 2.0);

    const auto traffic = raw->Counters();
    // Lower bounds, since the transport also sends datagrams of its own, such as acknowledgements.
    EXPECT_GE(traffic.datagramsSent, 2u);  // connect, Hello
    EXPECT_GE(traffic.datagramsReceived, 2u);
    // The server counts on its own threads, so its numbers may trail what the client has already
    // received.
    ASSERT_TRUE(PumpUntil([&] { return server->Counters().messagesOut >= 1 && server->Counters().passes > 0; }));
    EXPECT_GE(server->Counters().datagramsIn, 2u);
    EXPECT_EQ(server->Counters().messagesIn, 1u);

    raw->SetArrivalProbe({});
    raw->Send(peer, Channel::Reliable, Encode(Msg::Ping{1.0}));
    raw->Flush();
    ASSERT_TRUE(pollUntil([&] { return events.size() >= 3; }));
    // The third event proves that an answer came in, so an unchanged count means the probe was off
    // and not that nothing arrived.
    EXPECT_EQ(seen.size(), 1u);  // off again
}

// ENet drops a peer whose reliable traffic goes unacknowledged for 5 to 7 s unless told otherwise; the room
// service's own time-outs must be the ones that apply. A host that is not serviced is a stalled program.
TEST_F(UdpRoom, AClientStalledSevenSecondsKeepsItsPlace) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    ASSERT_TRUE(PumpUntil([&] { return a->PlayerList().size() == 2; }));
    // The loop pumps b by hand because PumpUntil would service a as well and end its stall.
    const double stallEnds = Seconds() + 7;
    while (Seconds() < stallEnds) {
        b->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Pumps both again for a second, so that a disconnection decided during the stall has time to
    // surface before the checks.
    PumpUntil([] { return false; }, 1.0);
    EXPECT_TRUE(a->InRoom());
    EXPECT_TRUE(a.recorder.With("disconnected").empty());
    EXPECT_TRUE(b.recorder.With("player-left").empty());
}

// A configured disconnect time-out above ENet's limits holds while the server is silent, and ends with the
// client's own cause.
TEST_F(UdpRoom, AClientTimeOutAboveTheTransportDefaultHolds) {
    std::string error;
    // Port 0 lets the system choose a free port, which BoundPort reports below. This host stands
    // in for a server that can be made to fall silent.
    auto stalled = EnetTransport::Listen("127.0.0.1", 0, 4, error);
    ASSERT_TRUE(stalled) << error;
    std::vector<TransportEvent> events;
    TestClient& c = AddClient("patient");
    c->SetDisconnectTimeoutMs(9000);
    ASSERT_TRUE(c->ConnectToMaster("127.0.0.1", stalled->BoundPort(), kAppId));
    // Each message received is answered with a Welcome until the client is ready. Clearing the
    // events keeps a message from being answered twice. After this wait nothing polls the host,
    // and the silence begins.
    ASSERT_TRUE(PumpUntil([&] {
        stalled->Poll(events);
        for (const auto& e : events) {
            if (e.type == TransportEvent::Type::Received) {
                stalled->Send(e.peer, Channel::Reliable, Encode(Msg::Welcome{0.0}));
            }
        }
        events.clear();
        stalled->Flush();
        return c->IsConnectedAndReady();
    }));
    const double silentSince = Seconds();
    // 7.5 seconds lies past the transport's 7 and short of the configured 9, so a client still
    // connected here is following its own setting. The next wait reaches to 11.5 seconds, beyond
    // the 9.
    PumpUntil([] { return false; }, 7.5);
    EXPECT_TRUE(c->IsConnectedAndReady());
    ASSERT_TRUE(PumpUntil([&] { return c->State() == ClientState::Disconnected; }, 4.0));
    EXPECT_THAT(c.recorder.With("disconnected"), ElementsAre("disconnected ClientTimeout"));
    EXPECT_GE(Seconds() - silentSince, 9.0);
}

// Members spread over the workers' threads raise events at once: every member sees each event once, in one order.
TEST_F(UdpRoom, MembersOnEveryWorkerSeeOneOrder) {
    std::vector<TestClient*> members;
    for (int i = 0; i < 8; ++i) {
        members.push_back(&InRoom("m" + std::to_string(i), {0, 3000, false, true}));
    }
    ASSERT_TRUE(PumpUntil([&] { return members.front()->client->PlayerList().size() == members.size(); }));
    // With a single worker there is no spread to check, and the ordering test still runs.
    if (server->WorkerCount() > 1) {
        std::size_t busy = 0;
        for (std::size_t w = 0; w < server->WorkerCount(); ++w) {
            busy += server->WorkerConnections(w) > 0 ? 1 : 0;
        }
        EXPECT_GT(busy, 1u);  // eight source ports on one worker of four: about once in 16,000 runs
    }
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        // Sending at once, instead of at the next pump, lets the eight events of a round reach the
        // server close together and compete for their place in the order.
        for (auto* m : members) {
            (*m)->RaiseEvent(1, std::to_string(round) + "-" + std::to_string((*m)->LocalActorNumber()),
                             ReceiverGroup::All);
            (*m)->SendOutgoingCommands();
        }
        PumpUntil([] { return false; }, 0.002);
    }
    // 25 rounds of 8 members make 200 events for each member.
    const std::size_t expected = kRounds * members.size();
    // Waits for at least that many, so a duplicate cannot stall the wait; the exact comparison
    // follows.
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(members.begin(), members.end(),
                           [&](TestClient* m) { return m->recorder.With("event").size() >= expected; });
    }));
    const auto order = members.front()->recorder.With("event");
    // The exact size is checked on the first member alone. Equality with its list then carries
    // both count and order over to the others.
    EXPECT_EQ(order.size(), expected);
    for (auto* m : members) {
        EXPECT_EQ(m->recorder.With("event"), order);
    }
}

TEST_F(UdpRoom, TheMasterLeavingHandsOverToTheLowestActive) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    // All three must know of each other first, or an arrival could be reported after the recorders
    // are cleared and spoil the exact lists below.
    ASSERT_TRUE(PumpUntil([&] {
        return a->PlayerList().size() == 3 && b->PlayerList().size() == 3 && c->PlayerList().size() == 3;
    }));
    b.recorder.Clear();
    c.recorder.Clear();
    ASSERT_TRUE(a->LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return c->MasterClientActorNumber() == 2 && b->MasterClientActorNumber() == 2; }));
    // Actors 2 and 3 remain, so 2 takes over, and the departure is reported ahead of the switch.
    EXPECT_THAT(c.recorder.lines, ElementsAre("player-left 1 gone", "master-switched 2"));
    EXPECT_THAT(b.recorder.lines, ElementsAre("player-left 1 gone", "master-switched 2"));
}

// A member that goes silent is dropped by the server, and its user comes back on a new connection (another
// source port, so possibly another worker) within its time-to-live, as the same actor.
class UdpRoomShortTimeOut : public UdpRoom {
protected:
    // With a ping every 0.1 seconds, about ten fit into the server's one second limit.
    void Configure(UdpServerOptions& options) override { options.settings.peerTimeoutSeconds = 1; }
    // A member that is pumped must stay well inside the server's one second, however loaded the machine.
    void Configure(ClientSettings& settings) override { settings.pingIntervalSeconds = 0.1; }
};

TEST_F(UdpRoomShortTimeOut, ASilentMemberTimesOutAndRejoins) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    ASSERT_TRUE(PumpUntil([&] { return a->PlayerList().size() == 2; }));
    // Far longer than the silence of up to 15 seconds, so it is the server and not b that ends the
    // connection.
    b->SetDisconnectTimeoutMs(60000);
    a.recorder.Clear();
    // b stays unpumped (no pings, no acknowledgements) until the server has dropped it, however slow the build.
    const double silentUntil = Seconds() + 15.0;
    while (Seconds() < silentUntil && a.recorder.With("player-left").empty()) {
        a->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(a.recorder.With("player-left").empty())
        << ::testing::PrintToString(a.recorder.lines);
    // "inactive" rather than "gone" means the place is kept for the user to return to.
    EXPECT_THAT(a.recorder.With("player-left"), ElementsAre("player-left 2 inactive"));
    // The same user id on a new client gets the old number back; a newcomer would have become
    // actor 3.
    TestClient& back = InRoom("b");
    EXPECT_EQ(back->LocalActorNumber(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !a.recorder.With("player-entered").empty(); }));
    EXPECT_THAT(a.recorder.With("player-entered"), ElementsAre("player-entered 2"));
}

TEST(UdpServer, APortInUseIsReported) {
    UdpServerOptions options;
    options.settings.appIds = {kAppId};
    options.workers = TestRoomWorkers();
    std::string error;
    auto first = UdpRoomServer::Start(options, error);
    ASSERT_TRUE(first) << error;
    // The first server stays alive and holds this port, so the second start has to fail at
    // binding.
    options.port = first->Port();
    auto second = UdpRoomServer::Start(options, error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("cannot bind"), std::string::npos);
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
