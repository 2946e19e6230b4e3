/*
 * Takes a room client through connecting, failing to connect, reconnecting and losing an
 * established link, over a simulated network. The request calls return only whether the request
 * was accepted. The outcome comes later, as the harness moves simulated time forward, and is read
 * from the client's state and from the lines its recorder gathers. Exact matches on those lines
 * also prove that no further callback came.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;

TEST(RoomConnection, BothModesConnectThenJoinTheLobby) {
    for (bool nameServer : {false, true}) {
        SCOPED_TRACE(nameServer ? "name server" : "direct");
        Harness h;
        TestClient& c = h.AddClient();
        // Port 0 still reaches the server in direct mode, so a caller without a port can pass it.
        EXPECT_TRUE(nameServer ? c->ConnectUsingNameServer(kAppId) : c->ConnectToMaster("127.0.0.1", 0, kAppId));
        ASSERT_TRUE(h.RunUntil([&] { return c->IsConnectedAndReady(); }));
        EXPECT_TRUE(c->HasServerTime());
        EXPECT_TRUE(c->JoinLobby());
        ASSERT_TRUE(h.RunUntil([&] { return c->InLobby(); }));
        EXPECT_THAT(c.recorder.lines, ElementsAre("connected", "lobby"));
        EXPECT_FALSE(c->OfflineMode());
        EXPECT_EQ(c->CountOfRooms(), 0);
    }
}

TEST(RoomConnection, FailuresEndInDisconnectedWithTheirCause) {
    struct Case {
        const char* name;
        std::uint16_t port;
        std::string appId;
        std::size_t maxConnections;
        DisconnectCause cause;
    };
    const Case cases[] = {
        {"unknown application id", kServerPort, "not-an-app", 100, DisconnectCause::InvalidAppId},
        {"nobody listening", 6000, kAppId, 100, DisconnectCause::ExceptionOnConnect},
        {"server full", kServerPort, kAppId, 1, DisconnectCause::MaxCcuReached},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(0.005, [&](Services::Rooms::ServerSettings& s) { s.maxConnections = c.maxConnections; });
        // The first client takes the single slot, so the client under test is the one turned away;
        // with 100 slots the other cases fail for their own reason.
        if (c.maxConnections == 1) {
            h.AddConnectedClient("first");
        }
        TestClient& client = h.AddClient("second");
        // Accepted even for a request that is bound to fail: the cause arrives with the later
        // disconnect, not as a return value.
        EXPECT_TRUE(client->ConnectToMaster("127.0.0.1", c.port, c.appId));
        ASSERT_TRUE(h.RunUntil([&] { return client->State() == ClientState::Disconnected; }));
        EXPECT_THAT(client.recorder.lines, ElementsAre(std::string("disconnected ") + ToString(c.cause)));
    }
}

TEST(RoomConnection, ConnectingTwiceIsRefused) {
    Harness h;
    TestClient& c = h.AddConnectedClient();
    EXPECT_FALSE(c->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
}

TEST(RoomConnection, DisconnectByTheClientAndReconnect) {
    Harness h;
    TestClient& c = h.AddConnectedClient();
    c->Disconnect();
    // Readiness ends inside Disconnect itself, before any time passes; the callback and the
    // server's own count are checked after time has moved.
    EXPECT_FALSE(c->IsConnectedAndReady());
    h.Run(0.05);
    EXPECT_THAT(c.recorder.lines, ElementsAre("disconnected DisconnectByClient"));
    EXPECT_TRUE(h.RunUntil([&] { return h.server->ConnectionCount() == 0; }));

    c.recorder.Clear();
    EXPECT_TRUE(c->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
    EXPECT_TRUE(h.RunUntil([&] { return c->IsConnectedAndReady(); }));
    EXPECT_THAT(c.recorder.lines, ElementsAre("connected"));
}

TEST(RoomConnection, SilentServerGivesClientTimeout) {
    Harness h;
    TestClient& c = h.AddClient();
    c->SetDisconnectTimeoutMs(500);
    ASSERT_TRUE(c->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
    ASSERT_TRUE(h.RunUntil([&] { return c->IsConnectedAndReady(); }));
    // Pings keep a quiet connection alive past the time-out.
    h.Run(1.5);
    EXPECT_TRUE(c->IsConnectedAndReady());

    h.network.SetPartitioned(1, true);  // the client's end of the first connection
    // 0.6 s of silence exceeds the 500 ms limit, while the 1.5 s above, three times the limit, did
    // no harm because pings were getting through.
    h.Run(0.6);
    EXPECT_THAT(c.recorder.lines, ElementsAre("connected", "disconnected ClientTimeout"));
}

TEST(RoomConnection, ServerDroppingTheConnectionGivesServerTimeout) {
    Harness h;
    TestClient& c = h.AddConnectedClient();
    h.network.Drop(1);
    // A dropped link is reported within 0.02 s and as ServerTimeout, unlike the partition above,
    // where the client waits out its own limit and reports ClientTimeout.
    h.Run(0.02);
    EXPECT_THAT(c.recorder.lines, ElementsAre("disconnected ServerTimeout"));
}

TEST(RoomConnection, BackgroundKeepAliveHoldsTheConnectionForItsTime) {
    Harness h;
    TestClient& c = h.AddClientInRoom("r");
    TestClient& other = h.AddClientInRoom("r");
    c.recorder.Clear();
    c->SetKeepAliveInBackgroundSeconds(2);
    c->SetApplicationPaused(true);
    // While paused the owner does not pump; only the keep-alive ticks run (the thread is off in tests).
    for (int i = 0; i < 300; ++i) {  // 1.5 s
        h.network.Advance(0.005);
        h.server->Poll();
        other->Pump();
        c->KeepAliveTick();
    }
    EXPECT_TRUE(other.recorder.With("player-left").empty());
    // 300 ticks of 5 ms made 1.5 s; 200 more bring the total to 2.5 s, beyond the 2 s set above.
    for (int i = 0; i < 200; ++i) {  // past 2 s: the connection is closed
        h.network.Advance(0.005);
        h.server->Poll();
        other->Pump();
        c->KeepAliveTick();
    }
    // The other member sees actor 1 as inactive, not gone: its place is still kept.
    EXPECT_THAT(other.recorder.With("player-left"), ElementsAre("player-left 1 inactive"));
    c->SetApplicationPaused(false);
    h.Step();
    EXPECT_THAT(c.recorder.lines, ElementsAre("left-room", "disconnected ClientTimeout"));
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
