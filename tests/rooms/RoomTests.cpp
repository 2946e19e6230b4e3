/*
 * Checks room operations by running clients against the room server and comparing the exact
 * callback lines as well as the state the client reports. A request returns at once whether the
 * client accepted it; the outcome arrives only while the harness steps, so tests assert the call
 * first and then use Run or RunUntil. The harness helpers clear the recorder when they return, so
 * expected lists hold just what happened afterwards. Tests build their own Harness, and with it a
 * new server, so rooms and actor numbers do not carry over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(RoomOperations, CreateRaisesCreatedThenJoined) {
    Harness h;
    TestClient& c = h.AddConnectedClient();
    ASSERT_TRUE(c->CreateRoom("room-1", {4, 3000, false, true}));
    ASSERT_TRUE(h.RunUntil([&] { return c->InRoom(); }));
    // ElementsAre compares the whole list in order, so an extra or repeated callback fails the
    // test too.
    EXPECT_THAT(c.recorder.lines, ElementsAre("created", "joined"));
    EXPECT_EQ(c->RoomName(), "room-1");
    EXPECT_EQ(c->LocalActorNumber(), 1);
    EXPECT_TRUE(c->IsMasterClient());
    EXPECT_EQ(c->CurrentRoomOptions(), (RoomOptions{4, 3000, false, true}));
    // AddConnectedClient had put the client in the lobby, so entering a room must have taken it
    // out.
    EXPECT_FALSE(c->InLobby());
}

TEST(RoomOperations, JoinOrCreateCreatesOnceThenJoins) {
    Harness h;
    TestClient& a = h.AddConnectedClient();
    TestClient& b = h.AddConnectedClient();
    ASSERT_TRUE(a->JoinOrCreateRoom("match", Harness::DefaultOptions()));
    ASSERT_TRUE(h.RunUntil([&] { return a->InRoom(); }));
    ASSERT_TRUE(b->JoinOrCreateRoom("match", Harness::DefaultOptions()));
    ASSERT_TRUE(h.RunUntil([&] { return b->InRoom(); }));
    // RunUntil stops as soon as b is in the room; the extra time lets the news reach a.
    h.Run(0.05);
    EXPECT_THAT(a.recorder.lines, ElementsAre("created", "joined", "player-entered 2"));
    EXPECT_THAT(b.recorder.lines, ElementsAre("joined"));
    EXPECT_EQ(b->LocalActorNumber(), 2);
    EXPECT_EQ(b->MasterClientActorNumber(), 1);
    EXPECT_FALSE(b->IsMasterClient());
}

// Each failure leaves the client connected and able to try again.
TEST(RoomOperations, CreateAndJoinFailures) {
    // arrange prepares the room, attempt makes the request and returns whether the client accepted
    // it, and expected is the only line the late client may record.
    struct Case {
        const char* name;
        std::function<void(Harness&)> arrange;
        std::function<bool(RoomClient&)> attempt;
        std::string expected;
    };
    const Case cases[] = {
        {"create a taken name", [](Harness& h) { h.AddClientInRoom("r"); },
         [](RoomClient& c) { return c.CreateRoom("r", Harness::DefaultOptions()); }, "create-failed RoomExists"},
        {"join a missing room", [](Harness&) {}, [](RoomClient& c) { return c.JoinRoom("nowhere"); },
         "join-failed RoomMissing"},
        {"join a full room",
         [](Harness& h) {
             h.AddClientInRoom("r", {2, 3000, false, true});
             h.AddClientInRoom("r", {2, 3000, false, true});
         },
         [](RoomClient& c) { return c.JoinRoom("r"); }, "join-failed RoomFull"},
        {"join a room that an inactive player keeps full",
         [](Harness& h) {
             h.AddClientInRoom("r", {2, 3000, false, true});
             h.AddClientInRoom("r", {2, 3000, false, true});
             // The dropped player keeps its place: one active and one inactive player fill a room
             // for two.
             h.network.Drop(3);  // the second client's connection
             h.Run(0.05);
         },
         [](RoomClient& c) { return c.JoinRoom("r"); }, "join-failed RoomFull"},
        {"join a closed room",
         [](Harness& h) {
             TestClient& m = h.AddClientInRoom("r");
             m->SetRoomOpen(false);
             h.Run(0.05);
         },
         [](RoomClient& c) { return c.JoinRoom("r"); }, "join-failed RoomClosed"},
        {"join-or-create a closed room",
         [](Harness& h) {
             // The name is taken by a closed room, so the create half does not step in and the
             // failure is reported as a failed join.
             TestClient& m = h.AddClientInRoom("r");
             m->SetRoomOpen(false);
             h.Run(0.05);
         },
         [](RoomClient& c) { return c.JoinOrCreateRoom("r", Harness::DefaultOptions()); }, "join-failed RoomClosed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.arrange(h);
        TestClient& late = h.AddConnectedClient("late");
        // The attempt has to be accepted locally, since these failures are meant to come back from
        // the server.
        ASSERT_TRUE(c.attempt(*late.client));
        // A fixed time is used because the client ends in ConnectedToMaster, the state it started
        // from, which leaves no new state to wait for.
        h.Run(0.05);
        EXPECT_THAT(late.recorder.lines, ElementsAre(c.expected));
        EXPECT_EQ(late->State(), ClientState::ConnectedToMaster);
        // A second request succeeds only if the failed one is no longer pending. No case uses the
        // name "another", so it cannot clash.
        EXPECT_TRUE(late->CreateRoom("another", Harness::DefaultOptions()));
        EXPECT_TRUE(h.RunUntil([&] { return late->InRoom(); }));
    }
}

TEST(RoomOperations, RequestsOutsideTheirStateAreRefusedLocally) {
    Harness h;
    // This client is never connected, so each request below is made in the wrong state.
    TestClient& c = h.AddClient();
    EXPECT_FALSE(c->JoinLobby());
    EXPECT_FALSE(c->CreateRoom("r", {}));
    EXPECT_FALSE(c->LeaveRoom());
    EXPECT_FALSE(c->RaiseEvent(1, std::nullopt, ReceiverGroup::All));
    EXPECT_FALSE(c->SetRoomProperties({{"k", true}}));
    // A view id of 0 means that nothing was instantiated.
    EXPECT_EQ(c->Instantiate("Photon/Prefabs/Booster/BoosterAgent", {}, {}, 0, ""), 0);
    EXPECT_TRUE(h.clientLog.Contains("not in a room"));
}

TEST(RoomOperations, JoinSnapshotCarriesTheWholeRoom) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    a->SetRoomProperties({{"RoomInfo", std::string("{\"id\":1}")}, {"RavoDuzazRoomProperty", true}});
    a->SetLocalPlayerProperties({{"PlayerInfo", std::string("a")}});
    b->SetLocalPlayerProperties({{"PauseInfo", false}});
    h.Run(0.05);
    h.network.Drop(3);  // b drops and stays inactive
    // The server needs this time to mark b inactive before c asks for its snapshot.
    h.Run(0.05);

    TestClient& c = h.AddConnectedClient();
    ASSERT_TRUE(c->JoinRoom("r"));
    ASSERT_TRUE(h.RunUntil([&] { return c->InRoom(); }));
    EXPECT_EQ(c->RoomName(), "r");
    // RavoDuzazRoomProperty comes first although RoomInfo was set first: the text follows the
    // order of the map, not of the assignments.
    EXPECT_EQ(Describe(c->RoomProperties()), "RavoDuzazRoomProperty=true,RoomInfo='{\"id\":1}'");
    // The three are a, the inactive b and c itself, which is why c becomes actor 3 below.
    ASSERT_EQ(c->PlayerList().size(), 3u);
    EXPECT_EQ(Describe(c->Player(1)->properties), "PlayerInfo='a'");
    EXPECT_FALSE(c->Player(1)->isInactive);
    EXPECT_TRUE(c->Player(2)->isInactive);
    EXPECT_EQ(Describe(c->Player(2)->properties), "PauseInfo=false");
    EXPECT_EQ(c->LocalActorNumber(), 3);
    EXPECT_TRUE(c->LocalPlayer()->isLocal);
    EXPECT_EQ(c->MasterClientActorNumber(), 1);
}

TEST(RoomOperations, LeaveKeepsTheConnectionAndTellsTheOthers) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    // Removes the line about b entering, which came after a's recorder was last cleared.
    a.recorder.Clear();
    ASSERT_TRUE(b->LeaveRoom());
    h.Run(0.05);
    // Leaving reports "connected" again without a "disconnected" before it, and no "lobby" line
    // follows, so the client does not rejoin the lobby by itself.
    EXPECT_THAT(b.recorder.lines, ElementsAre("left-room", "connected"));
    EXPECT_EQ(b->State(), ClientState::ConnectedToMaster);
    EXPECT_THAT(a.recorder.lines, ElementsAre("player-left 2 gone"));
    EXPECT_EQ(a->PlayerList().size(), 1u);
}

TEST(RoomOperations, ActorNumbersGrowAndAreNeverReused) {
    Harness h;
    // This first player keeps the room alive while b is away; without it the room would be gone
    // and JoinRoom would fail.
    h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    EXPECT_EQ(b->LocalActorNumber(), 2);
    b->LeaveRoom();
    h.Run(0.05);
    ASSERT_TRUE(b->JoinRoom("r"));
    ASSERT_TRUE(h.RunUntil([&] { return b->InRoom(); }));
    EXPECT_EQ(b->LocalActorNumber(), 3);
}

TEST(RoomOperations, DisconnectInARoomDeliversRoomLeftFirst) {
    // Both ways must give the same two lines. With a leave request still under way, "left-room"
    // may appear only once and "connected" not at all.
    for (bool leaveFirst : {false, true}) {
        SCOPED_TRACE(leaveFirst ? "straight after a leave request" : "plain disconnect");
        Harness h;
        TestClient& a = h.AddClientInRoom("r");
        if (leaveFirst) {
            a->LeaveRoom();
        }
        a->Disconnect();
        h.Run(0.05);
        EXPECT_THAT(a.recorder.lines, ElementsAre("left-room", "disconnected DisconnectByClient"));
    }
}

TEST(RoomOperations, TheRoomGoesWhenTheLastPlayerLeaves) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    EXPECT_EQ(h.server->RoomCount(), 1u);
    // An explicit leave gives up the place at once, unlike a dropped connection, which leaves an
    // inactive player behind.
    a->LeaveRoom();
    h.Run(0.05);
    EXPECT_EQ(h.server->RoomCount(), 0u);
}

TEST(RoomOperations, ApplicationsAreSeparate) {
    Harness h;
    h.AddClientInRoom("r");
    TestClient& other = h.AddClient();
    // AddConnectedClient would use kAppId, so this client connects by hand with the second id the
    // harness allows.
    ASSERT_TRUE(other->ConnectToMaster("127.0.0.1", kServerPort, "hushling-staging"));
    ASSERT_TRUE(h.RunUntil([&] { return other->IsConnectedAndReady(); }));
    other.recorder.Clear();
    ASSERT_TRUE(other->JoinRoom("r"));
    h.Run(0.05);
    // Room "r" exists under the first application, so RoomMissing shows that names are looked up
    // per application.
    EXPECT_THAT(other.recorder.lines, ElementsAre("join-failed RoomMissing"));
}

TEST(RoomOperations, SceneSyncIsAStoredFlag) {
    Harness h;
    TestClient& c = h.AddClient();
    c->SetAutomaticallySyncScene(false);
    EXPECT_FALSE(c->AutomaticallySyncScene());
    c->SetAutomaticallySyncScene(true);
    EXPECT_TRUE(c->AutomaticallySyncScene());
    // The client was never connected, so the flag is kept locally and changing it raises no
    // callback.
    EXPECT_THAT(c.recorder.lines, IsEmpty());
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
