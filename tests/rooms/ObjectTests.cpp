/*
 * Checks networked objects and the calls made on them, in a room where a is actor 1 and master and
 * b is actor 2. A creator gets the view id and sees its object at once; the other members see it
 * when simulated time delivers it, and later joiners receive what is still alive. Player objects
 * belong to their creator, while room objects belong to actor 0 and follow the master. Who may
 * destroy an object, and what goes when a player leaves, depends on that ownership.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kAgent = "Photon/Prefabs/Characters/PlayerAgent";
const std::string kBooster = "Photon/Prefabs/Booster/BoosterAgent";

class RoomOfTwo : public ::testing::Test {
protected:
    void SetUp() override {
        a = &h.AddClientInRoom("r");
        b = &h.AddClientInRoom("r");
        a->recorder.Clear();
        b->recorder.Clear();
    }
    Harness h;
    TestClient* a = nullptr;  // actor 1, master
    TestClient* b = nullptr;  // actor 2
};

TEST_F(RoomOfTwo, InstantiateRunsOnTheCreatorAtOnceAndOnTheOthersOnArrival) {
    const std::int32_t id = (*b)->Instantiate(kAgent, {1, 2, 3}, {}, 0, "{\"PlayerId\":\"b\"}");
    // Ids come in a block per actor: 2 * 10000 + 1 = 20001 is the first of actor 2. The blocks let
    // each client number its objects without waiting for the server and without clashing.
    EXPECT_EQ(id, 2 * kViewIdsPerActor + 1);
    EXPECT_THAT(b->recorder.lines, ElementsAre("instantiate 20001 owner 2 mine " + kAgent + " {\"PlayerId\":\"b\"}"));
    EXPECT_THAT(a->recorder.lines, IsEmpty());
    h.Run(0.05);
    EXPECT_THAT(a->recorder.lines, ElementsAre("instantiate 20001 owner 2 theirs " + kAgent + " {\"PlayerId\":\"b\"}"));
    EXPECT_EQ(a->recorder.objects.at(id).position, (Vec3{1, 2, 3}));
    EXPECT_TRUE((*b)->IsMine(id));
    EXPECT_FALSE((*a)->IsMine(id));
}

TEST_F(RoomOfTwo, LateJoinersGetTheLiveObjects) {
    const std::int32_t agentA = (*a)->Instantiate(kAgent, {}, {}, 0, "a");
    const std::int32_t agentB = (*b)->Instantiate(kAgent, {}, {}, 0, "b");
    const std::int32_t booster = (*a)->InstantiateRoomObject(kBooster, {}, {}, 0, "boost");
    h.Run(0.05);
    (*a)->Destroy(agentA);
    h.Run(0.05);
    TestClient& c = h.AddClientInRoom("r");
    (void)c;
    TestClient& late = *h.clients.back();
    // Three were created and agentA was destroyed before the join, which leaves agentB and the
    // booster.
    EXPECT_EQ(late.recorder.objects.size(), 2u);
    EXPECT_TRUE(late.recorder.objects.count(agentB));
    EXPECT_TRUE(late.recorder.objects.count(booster));
    EXPECT_EQ(late.recorder.objects.at(booster).ownerActor, 0);
}

TEST_F(RoomOfTwo, RemoteCallsRunOnTheSenderFirstWithSenderFacts) {
    const std::int32_t agent = (*b)->Instantiate(kAgent, {}, {}, 0, "");
    h.Run(0.05);
    ASSERT_TRUE((*b)->RemoteCall(agent, "RpcPlayerSendInputData", "{\"t\":1}"));
    EXPECT_THAT(b->recorder.With("call"), ElementsAre("call RpcPlayerSendInputData on 20001 from 2 owner local: "
                                                      "{\"t\":1}"));
    EXPECT_THAT(a->recorder.With("call"), IsEmpty());
    ASSERT_TRUE((*a)->RemoteCall(agent, "RpcActiveBoosterEffect", "x"));
    h.Run(0.05);
    // Each client runs its own call first, so the two members see these calls in opposite orders:
    // b's call had been sent but not yet delivered when a made its own. A caller must not rely on
    // a common order across senders.
    EXPECT_THAT(a->recorder.With("call"), ElementsAre("call RpcActiveBoosterEffect on 20001 from 1 master local: x",
                                                      "call RpcPlayerSendInputData on 20001 from 2 owner: {\"t\":1}"));
    EXPECT_THAT(b->recorder.With("call"),
                ElementsAre("call RpcPlayerSendInputData on 20001 from 2 owner local: {\"t\":1}",
                            "call RpcActiveBoosterEffect on 20001 from 1 master: x"));
}

TEST_F(RoomOfTwo, CallsForUnknownViewsAreDropped) {
    EXPECT_FALSE((*a)->RemoteCall(12345, "RpcTriggerScannerArea", ""));
    // A call the receiver cannot place (it destroyed its copy already) is dropped there.
    const std::int32_t agent = (*a)->Instantiate(kAgent, {}, {}, 0, "");
    h.Run(0.05);
    (*a)->RemoteCall(agent, "RpcTriggerScannerArea", "late");
    (*a)->Destroy(agent);
    // This empties the recorder's own map only; b's client still knows view 10001, so the call and
    // the destroy both arrive, in the order sent.
    b->recorder.objects.clear();
    h.Run(0.05);
    EXPECT_THAT(b->recorder.With("call"), ElementsAre("call RpcTriggerScannerArea on 10001 from 1 master owner: late"));
    EXPECT_THAT(b->recorder.With("destroy"), ElementsAre("destroy 10001"));
    b->recorder.Clear();
    (*b)->RemoteCall(agent, "RpcTriggerScannerArea", "gone");
    // Once the destroy has arrived, the view is unknown to b's client too, and the call does not
    // even run locally.
    EXPECT_THAT(b->recorder.lines, IsEmpty());
}

TEST_F(RoomOfTwo, OnlyTheOwnerOrTheMasterDestroys) {
    const std::int32_t agentA = (*a)->Instantiate(kAgent, {}, {}, 0, "");
    const std::int32_t agentB = (*b)->Instantiate(kAgent, {}, {}, 0, "");
    h.Run(0.05);
    EXPECT_FALSE((*b)->Destroy(agentA));
    EXPECT_TRUE((*a)->Destroy(agentB));  // the master may
    h.Run(0.05);
    EXPECT_FALSE(b->recorder.objects.count(agentB));
    EXPECT_TRUE(b->recorder.objects.count(agentA));
}

TEST_F(RoomOfTwo, APlayersObjectsGoWhenItLeavesForGoodButRoomObjectsStay) {
    (*a)->Instantiate(kAgent, {}, {}, 0, "");
    const std::int32_t booster = (*a)->InstantiateRoomObject(kBooster, {}, {}, 0, "");
    (*b)->Instantiate(kAgent, {}, {}, 0, "");
    h.Run(0.05);
    b->recorder.Clear();
    (*a)->LeaveRoom();
    h.Run(0.05);
    // The leaver's object goes before its player-left line, so a handler for the departure no
    // longer finds it; the master changes last.
    EXPECT_THAT(b->recorder.lines, ElementsAre("destroy 10001", "player-left 1 gone", "master-switched 2"));
    ASSERT_TRUE(b->recorder.objects.count(booster));
    // The room object now follows the new master.
    EXPECT_TRUE((*b)->IsMine(booster));
    EXPECT_TRUE((*b)->Destroy(booster));
    // The leaver removed its own copies of everything.
    EXPECT_THAT(a->recorder.objects, IsEmpty());
}

TEST_F(RoomOfTwo, RoomObjectsAreForTheMasterOnly) {
    // 0 is the answer when nothing was created.
    EXPECT_EQ((*b)->InstantiateRoomObject(kBooster, {}, {}, 0, ""), 0);
    EXPECT_THAT(b->recorder.lines, IsEmpty());
    const std::int32_t first = (*a)->InstantiateRoomObject(kBooster, {}, {}, 0, "");
    h.Run(0.05);
    (*a)->SetMasterClient(2);
    h.Run(0.05);
    // Room view ids keep growing across masters.
    const std::int32_t second = (*b)->InstantiateRoomObject(kBooster, {}, {}, 0, "");
    // b has created no room object itself; a count of its own from the start could hand out the id
    // of the first booster, which is still alive.
    EXPECT_EQ(second, first + 1);
    h.Run(0.05);
    EXPECT_TRUE(a->recorder.objects.count(second));
}

TEST_F(RoomOfTwo, ARejoinedPlayerKeepsItsObjectsAndNewIdsStayUnique) {
    const std::int32_t first = (*b)->Instantiate(kAgent, {}, {}, 0, "");
    const std::int32_t second = (*b)->Instantiate(kAgent, {}, {}, 0, "");
    h.Run(0.05);
    (*b)->Destroy(second);
    h.Run(0.05);
    h.network.Drop(3);
    h.Run(0.05);
    ASSERT_TRUE((*b)->ConnectToMaster("127.0.0.1", kServerPort, kAppId));
    ASSERT_TRUE(h.RunUntil([&] { return (*b)->IsConnectedAndReady(); }));
    ASSERT_TRUE((*b)->JoinRoom("r"));
    ASSERT_TRUE(h.RunUntil([&] { return (*b)->InRoom(); }));
    EXPECT_TRUE((*b)->IsMine(first));
    // first is 20001 and second was 20002, so 20003 is expected. Counting on from the live objects
    // alone would hand out 20002 again.
    EXPECT_EQ((*b)->Instantiate(kAgent, {}, {}, 0, ""), second + 1);
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
