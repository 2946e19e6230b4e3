/*
 * Checks room properties, player properties and events among three members, with a as master. A
 * property set changes nothing locally, not even for the setter, until the server echoes it, so
 * the server's order is the order the members see. Events also travel through the server, which
 * stamps the sender and picks the receivers by group. Limits are enforced in two places: the
 * server refuses a room set by a non-master, and the client itself holds back oversized content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(RoomOfThree, PropertyChangesEchoToEveryMemberInOneOrder) {
    // The master's room set and two players' sets race to the server; every client sees one sequence.
    (*a)->SetRoomProperties({{"RoomInfo", std::string("v1")}, {"RavoDuzazRoomProperty", true}});
    (*b)->SetLocalPlayerProperties({{"PlayerInfo", std::string("b")}});
    (*c)->SetLocalPlayerProperties({{"PauseInfo", true}, {"PausePlayerId", std::string("c")}});
    (*a)->SetRoomProperties({{"RoomInfo", std::string("v2")}});
    // The setter's own view changes only with the echo.
    EXPECT_FALSE((*a)->RoomProperty("RoomInfo"));
    h.Run(0.05);
    // The senders race, so a's list serves as the reference the others must equal instead of a
    // fixed one. The final RoomInfo depends only on a's own two sets staying in order, v2 after
    // v1.
    const auto& expected = a->recorder.lines;
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(b->recorder.lines, expected);
    EXPECT_EQ(c->recorder.lines, expected);
    for (auto* x : {a, b, c}) {
        EXPECT_EQ(Describe((*x)->RoomProperties()), "RavoDuzazRoomProperty=true,RoomInfo='v2'");
        EXPECT_EQ(Describe((*x)->Player(3)->properties), "PauseInfo=true,PausePlayerId='c'");
    }
    EXPECT_EQ(std::get<std::string>(*(*b)->LocalPlayerProperty("PlayerInfo")), "b");
}

TEST_F(RoomOfThree, NullDeletesAKeyAndIsBroadcastAsNull) {
    (*a)->SetRoomProperties({{"x", std::string("1")}, {"y", false}});
    h.Run(0.05);
    (*a)->SetRoomProperties({{"x", std::monostate{}}});
    h.Run(0.05);
    // A set merges into what is there: y survives the second one. Members are told x=null, but the
    // stored map loses the key instead of keeping a null.
    EXPECT_THAT(c->recorder.lines, ElementsAre("room-props x='1',y=false", "room-props x=null"));
    EXPECT_EQ(Describe((*c)->RoomProperties()), "y=false");
    EXPECT_FALSE((*c)->RoomProperty("x"));
}

TEST_F(RoomOfThree, OnlyTheMasterSetsRoomProperties) {
    (*b)->SetRoomProperties({{"RoomInfo", std::string("forged")}});
    h.Run(0.05);
    // The set is sent and then refused by the server: b hears of it by callback and log, a not at
    // all.
    EXPECT_THAT(b->recorder.lines, ElementsAre("refused SetProperties NotAuthorised"));
    EXPECT_TRUE(h.clientLog.Contains("refused SetProperties"));
    EXPECT_THAT(a->recorder.lines, IsEmpty());
    EXPECT_FALSE((*a)->RoomProperty("RoomInfo"));
}

TEST_F(RoomOfThree, PlayerEnteredComesBeforeThatPlayersProperties) {
    TestClient& d = h.AddConnectedClient();
    d->JoinRoom("r");
    // d publishes the moment it is in, as the game does on joined.
    ASSERT_TRUE(h.RunUntil([&] { return d->InRoom(); }));
    d->SetLocalPlayerProperties({{"PlayerInfo", std::string("d")}});
    h.Run(0.05);
    EXPECT_THAT(a->recorder.lines, ElementsAre("player-entered 4", "player-props 4 PlayerInfo='d'"));
}

TEST_F(RoomOfThree, EventsToAllReachTheSenderTooWithTheStampedSender) {
    (*b)->RaiseEvent(199, std::nullopt, ReceiverGroup::All);
    (*c)->RaiseEvent(3, std::string("layout"), ReceiverGroup::All);
    h.Run(0.05);
    for (auto* x : {a, b, c}) {
        // c's own event stands second even on c: the sender gets it back through the server,
        // unlike a RemoteCall, which runs on the sender at once.
        EXPECT_THAT(x->recorder.lines, ElementsAre("event 199 from 2: <none>", "event 3 from 3: layout"));
    }
}

TEST_F(RoomOfThree, EventsToTheMasterGoToWhoeverIsMasterWhenTheServerHandlesThem) {
    (*c)->RaiseEvent(101, std::string("ready"), ReceiverGroup::MasterClient);
    h.Run(0.05);
    EXPECT_THAT(a->recorder.lines, ElementsAre("event 101 from 3: ready"));
    EXPECT_THAT(b->recorder.lines, IsEmpty());
    EXPECT_THAT(c->recorder.lines, IsEmpty());

    (*a)->SetMasterClient(2);
    (*c)->RaiseEvent(101, std::string("again"), ReceiverGroup::MasterClient);  // handled after the hand-over
    h.Run(0.05);
    // c still saw a as master when it raised the event, yet b receives it: the receiver is chosen
    // when the server handles the event, after the hand-over that was sent before it.
    EXPECT_THAT(b->recorder.lines, ElementsAre("master-switched 2", "event 101 from 3: again"));
    EXPECT_THAT(a->recorder.With("event"), ElementsAre("event 101 from 3: ready"));
}

TEST_F(RoomOfThree, LargeEventContentArrivesWhole) {
    const std::string layout(64 * 1024, 'x');
    ASSERT_TRUE((*a)->RaiseEvent(3, layout, ReceiverGroup::All));
    h.Run(0.05);
    ASSERT_EQ(c->recorder.lines.size(), 1u);
    // The prefix has 16 characters, so the line is 16 + 65536 = 65552 long.
    EXPECT_EQ(c->recorder.lines[0].size(), std::string("event 3 from 1: ").size() + layout.size());
}

TEST_F(RoomOfThree, ContentOverTheLimitIsNotSent) {
    EXPECT_FALSE((*a)->RaiseEvent(3, std::string(kMaxEventContent + 1, 'x'), ReceiverGroup::All));
    EXPECT_TRUE(h.clientLog.Contains("not sending RaiseEvent"));
    h.Run(0.05);
    EXPECT_THAT(b->recorder.lines, IsEmpty());
    EXPECT_TRUE((*a)->InRoom());
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
