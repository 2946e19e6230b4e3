/*
 * Checks who holds the master role in a room and what happens to members who leave, drop or are
 * closed out. RoomOfThree supplies a, b and c as actors 1, 2 and 3, with a as the first master. A
 * member who leaves on purpose is reported gone at once, while one whose link breaks is first
 * inactive and keeps its place until its time-to-live runs out. The master role does not wait for
 * that and passes on once the server notices the loss.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each connection uses two consecutive ids, one per end, so clients 1, 2 and 3 hold 1, 3 and 5.
// This relies on the clients having connected once each and in order.
class MasterRoom : public RoomOfThree {
protected:
    // Connection ids on the loopback: client n's end is 2n - 1.
    static PeerId ConnectionOf(int client) { return static_cast<PeerId>(2 * client - 1); }
};

TEST_F(MasterRoom, HandOverReachesEveryMemberWithTheNewMasterInPlace) {
    struct Seen : RoomCallbacks {
        RoomClient* client = nullptr;
        std::int32_t masterSeen = 0;
        // Reading the master through the client from inside the callback shows that the new value
        // is stored before callbacks run.
        void OnMasterClientSwitched(const RoomPlayer& p) override { masterSeen = client->MasterClientActorNumber(); }
    } seen;
    seen.client = b->client.get();
    (*b)->AddCallbackTarget(&seen);
    ASSERT_TRUE((*a)->SetMasterClient(3));
    h.Run(0.05);
    for (auto* x : {a, b, c}) {
        EXPECT_THAT(x->recorder.lines, ElementsAre("master-switched 3"));
        EXPECT_EQ((*x)->MasterClientActorNumber(), 3);
    }
    EXPECT_EQ(seen.masterSeen, 3);
    EXPECT_TRUE((*c)->IsMasterClient());
    EXPECT_FALSE((*a)->IsMasterClient());
    (*b)->RemoveCallbackTarget(&seen);
}

TEST_F(MasterRoom, HandOverIsRefusedFromANonMasterAndForAnAbsentPlayer) {
    // The two refusals take different paths: b's call is accepted locally and turned down later by
    // the server, while an actor number that is not in the room fails at once in the client.
    ASSERT_TRUE((*b)->SetMasterClient(2));
    EXPECT_FALSE((*a)->SetMasterClient(9));
    h.Run(0.05);
    EXPECT_THAT(b->recorder.lines, ElementsAre("refused SetMasterClient NotAuthorised"));
    EXPECT_EQ((*c)->MasterClientActorNumber(), 1);
}

TEST_F(MasterRoom, WhenTheMasterLeavesTheLowestActiveActorTakesOverInOneDispatch) {
    struct Order : RoomCallbacks {
        RoomClient* client = nullptr;
        std::vector<std::string> seen;
        void OnPlayerLeftRoom(const RoomPlayer& p) override {
            seen.push_back("left, master " + std::to_string(client->MasterClientActorNumber()));
        }
        void OnMasterClientSwitched(const RoomPlayer& p) override { seen.push_back("switched"); }
    } order;
    order.client = c->client.get();
    (*c)->AddCallbackTarget(&order);
    (*a)->LeaveRoom();
    // Advance to the moment of delivery, then pump once: both callbacks come from that one pump.
    h.network.Advance(0.006);
    // The first advance carries a's leave to the server, this poll handles it, and the next
    // advance carries the news to c without pumping it.
    h.server->Poll();
    h.network.Advance(0.006);
    (*c)->Pump();
    EXPECT_THAT(order.seen, ElementsAre("left, master 2", "switched"));
    h.Run(0.05);
    EXPECT_THAT(b->recorder.lines, ElementsAre("player-left 1 gone", "master-switched 2"));
    EXPECT_TRUE((*b)->IsMasterClient());
    (*c)->RemoveCallbackTarget(&order);
}

TEST_F(MasterRoom, AMasterThatDropsIsReplacedToo) {
    h.network.Drop(ConnectionOf(1));
    h.Run(0.05);
    EXPECT_THAT(c->recorder.lines, ElementsAre("player-left 1 inactive", "master-switched 2"));
    EXPECT_TRUE((*c)->Player(1)->isInactive);
}

// Two checks guard this: the client's own switch, which fails the call at once, and the server's
// master check, which answers with a refusal. A closed-out player is reported gone straight away,
// with no inactive period.
TEST_F(MasterRoom, CloseConnectionIsForTheMasterOnly) {
    (*b)->EnableCloseConnection(true);
    ASSERT_TRUE((*b)->CloseConnection(3));
    h.Run(0.05);
    EXPECT_THAT(b->recorder.lines, ElementsAre("refused CloseConnection NotAuthorised"));
    EXPECT_TRUE((*c)->InRoom());

    EXPECT_FALSE((*a)->CloseConnection(3));  // the switch is off on a
    (*a)->EnableCloseConnection(true);
    ASSERT_TRUE((*a)->CloseConnection(3));
    h.Run(0.05);
    EXPECT_THAT(c->recorder.lines, ElementsAre("left-room", "disconnected DisconnectByServer"));
    EXPECT_THAT(b->recorder.With("player-left"), ElementsAre("player-left 3 gone"));
}

TEST_F(MasterRoom, ADroppedPlayerIsLeftTwiceInactiveThenGone) {
    h.network.Drop(ConnectionOf(2));
    h.Run(0.05);
    EXPECT_THAT(a->recorder.lines, ElementsAre("player-left 2 inactive"));
    EXPECT_TRUE((*a)->Player(2)->isInactive);
    // 0.05 + 2.8 = 2.85 s is still inside the 3 s; the further 0.3 s makes 3.15 s.
    h.Run(2.8);
    EXPECT_THAT(a->recorder.lines, ElementsAre("player-left 2 inactive"));
    h.Run(0.3);  // past the 3000 ms time-to-live
    EXPECT_THAT(a->recorder.lines, ElementsAre("player-left 2 inactive", "player-left 2 gone"));
    EXPECT_EQ((*a)->Player(2), nullptr);
}

TEST_F(MasterRoom, ADroppedPlayerComesBackWithinItsTimeToLive) {
    (*b)->SetLocalPlayerProperties({{"PlayerInfo", std::string("b")}});
    h.Run(0.05);
    for (auto* x : {a, b, c}) {
        x->recorder.Clear();
    }
    h.network.Drop(ConnectionOf(2));
    h.Run(0.05);
    EXPECT_THAT(b->recorder.lines, ElementsAre("left-room", "disconnected ServerTimeout"));
    ASSERT_TRUE((*b)->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
    ASSERT_TRUE(h.RunUntil([&] { return (*b)->IsConnectedAndReady(); }));
    ASSERT_TRUE((*b)->JoinRoom("r"));
    ASSERT_TRUE(h.RunUntil([&] { return (*b)->InRoom(); }));
    h.Run(3.5);  // well past the time-to-live of the first drop
    // A plain JoinRoom by name takes up the kept place, with the same actor number and properties.
    // Had the return not stopped the first drop's timer, a would have recorded a gone line by now.
    EXPECT_EQ((*b)->LocalActorNumber(), 2);
    EXPECT_EQ(Describe((*b)->LocalPlayer()->properties), "PlayerInfo='b'");
    EXPECT_THAT(a->recorder.lines, ElementsAre("player-left 2 inactive", "player-entered 2"));
    EXPECT_FALSE((*a)->Player(2)->isInactive);
}

TEST_F(MasterRoom, ARoomWithOnlyExpiredPlayersIsRemoved) {
    for (int i = 1; i <= 3; ++i) {
        h.network.Drop(ConnectionOf(i));
    }
    h.Run(0.05);
    // A room whose members are all inactive stays open, so that they can come back.
    EXPECT_EQ(h.server->RoomCount(), 1u);
    h.Run(3.1);
    EXPECT_EQ(h.server->RoomCount(), 0u);
}

TEST(RoomTimeToLive, ZeroTimeToLiveLeavesAtOnce) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r", {4, 0, false, true});
    h.AddClientInRoom("r", {4, 0, false, true});
    a.recorder.Clear();
    h.network.Drop(3);
    h.Run(0.05);
    EXPECT_THAT(a.recorder.lines, ElementsAre("player-left 2 gone"));
}

TEST(RoomTimeToLive, ASilentPeerIsDroppedByTheServer) {
    Harness h(0.005, [](Services::Rooms::ServerSettings& s) { s.peerTimeoutSeconds = 1; });
    TestClient& a = h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    // The client's limit is set far above the server's 1 s so that the server is the side that
    // gives up first.
    b->SetDisconnectTimeoutMs(60000);
    a.recorder.Clear();
    h.network.SetPartitioned(3, true);
    h.Run(1.1);
    EXPECT_THAT(a.recorder.lines, ElementsAre("player-left 2 inactive"));
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
