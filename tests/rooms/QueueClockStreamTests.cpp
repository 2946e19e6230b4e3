/*
 * Checks three time-dependent parts of the room client: pausing incoming messages, the shared
 * server clock and the state streams. A paused queue keeps messages back unapplied and hands them
 * over in order once it runs again. The clock follows the server's, counted from the opening of a
 * room, and must not run backwards. Streams carry the latest value at each tick and may lose some,
 * whereas events have to arrive complete.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/rooms/RoomHarness.h"

namespace Korvel::Platform::Rooms::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(RoomMessageQueue, APausedQueueHoldsEveryMessageInOrder) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    TestClient& b = h.AddClientInRoom("r");
    a.recorder.Clear();
    a->SetMessageQueueRunning(false);
    // Outgoing traffic goes on while paused.
    a->SetRoomProperties({{"RoomInfo", std::string("1")}});
    b->RaiseEvent(2, std::string("e"), ReceiverGroup::All);
    const std::int32_t agent = b->Instantiate("Photon/Prefabs/Characters/PlayerAgent", {}, {}, 0, "");
    h.Run(0.02);
    b->RemoteCall(agent, "RpcPlayerSendInputData", "x");
    h.AddClientInRoom("r");
    b->LeaveRoom();
    h.Run(0.1);
    // Neither callbacks nor a's stored properties move while the queue is held; a property
    // readable early would run ahead of its callback.
    EXPECT_THAT(a.recorder.lines, IsEmpty());
    EXPECT_FALSE(a->RoomProperty("RoomInfo"));
    EXPECT_EQ(b.recorder.With("room-props").size(), 1u);  // the set was sent

    a->SetMessageQueueRunning(true);
    // One step hands over the whole backlog. View 20001 is created, called and destroyed within
    // it, which works only because the order is kept: the call needs the object to exist first.
    h.Step();
    EXPECT_THAT(a.recorder.lines, ElementsAre("room-props RoomInfo='1'", "event 2 from 2: e",
                                              "instantiate 20001 owner 2 theirs Photon/Prefabs/Characters/PlayerAgent ",
                                              "call RpcPlayerSendInputData on 20001 from 2 owner: x",
                                              "player-entered 3", "destroy 20001", "player-left 2 gone"));
}

TEST(RoomMessageQueue, PausingInsideACallbackHoldsTheRest) {
    Harness h;
    TestClient& a = h.AddClientInRoom("r");
    struct Pauser : RoomCallbacks {
        RoomClient* client = nullptr;
        void OnEvent(const RoomEvent& e) override {
            // Pauses in the middle of a dispatch. Event 2 was sent alongside event 1 and still has
            // to wait, so the pause must take effect between two messages and not just at the next
            // pump.
            if (e.code == 1) {
                client->SetMessageQueueRunning(false);
            }
        }
    } pauser;
    pauser.client = a.client.get();
    a->AddCallbackTarget(&pauser);
    a->RaiseEvent(1, std::nullopt, ReceiverGroup::All);
    a->RaiseEvent(2, std::nullopt, ReceiverGroup::All);
    h.Run(0.05);
    EXPECT_THAT(a.recorder.lines, ElementsAre("event 1 from 1: <none>"));
    a->SetMessageQueueRunning(true);
    // pauser is declared after h and is destroyed first, so it must not stay registered.
    a->RemoveCallbackTarget(&pauser);
    h.Step();
    EXPECT_THAT(a.recorder.lines, ElementsAre("event 1 from 1: <none>", "event 2 from 1: <none>"));
}

TEST(RoomClock, ClientsAgreeWithinTheLatency) {
    const double latencies[] = {0.002, 0.03, 0.1};
    for (double latency : latencies) {
        SCOPED_TRACE(latency);
        Harness h(latency);
        TestClient& a = h.AddClientInRoom("r");
        h.Run(1.0);
        // b joins a second after a; the clocks agree only if both follow the server's and not
        // their own time of joining.
        TestClient& b = h.AddClientInRoom("r");
        h.Run(2.0);
        const double server = h.server->ServerTime();
        EXPECT_NEAR(a->ServerTime(), server, latency);
        EXPECT_NEAR(b->ServerTime(), server, latency);
        EXPECT_NEAR(a->ServerTime(), b->ServerTime(), latency);
        // Small values: seconds since the room opened, not since the process started.
        EXPECT_LT(server, 10.0);
    }
}

TEST(RoomClock, AsymmetricJitterStillAgreesAndNeverGoesBack) {
    Harness h(0.02);
    TestClient& a = h.AddClientInRoom("r");
    double last = a->ServerTime();
    for (int i = 0; i < 400; ++i) {
        h.Step();
        const double t = a->ServerTime();
        // Equal values are allowed: a correction may hold the clock still but must not turn it
        // back.
        EXPECT_GE(t, last);
        last = t;
    }
    EXPECT_NEAR(a->ServerTime(), h.server->ServerTime(), 0.02);
}

TEST(RoomClock, TheEpochRestartsWhenNoRoomIsOpen) {
    Harness h;
    h.Run(50);  // the server has been up for a while
    TestClient& a = h.AddClientInRoom("r");
    h.Run(1.0);
    EXPECT_LT(a->ServerTime(), 2.0);
    a->LeaveRoom();
    h.Run(20);
    ASSERT_TRUE(a->CreateRoom("next", Harness::DefaultOptions()));
    ASSERT_TRUE(h.RunUntil([&] { return a->InRoom(); }));
    // With the old epoch the clock would show more than 21 s here, from the 1 s and 20 s run
    // above. Leaving emptied the only room, so the next one starts a new count.
    EXPECT_LT(a->ServerTime(), 0.1);
}

class StreamRoom : public ::testing::Test {
protected:
    void SetUp() override {
        a = &h.AddClientInRoom("r");
        b = &h.AddClientInRoom("r");
        agent = (*a)->Instantiate("Photon/Prefabs/Characters/PlayerAgent", {}, {}, 0, "");
        h.Run(0.05);
    }
    // a moves its agent every frame; the stream carries the latest value at each tick.
    void Move(double seconds) {
        for (double t = 0; t < seconds; t += 0.005) {
            // The value grows by one per step, so received values tell their own order.
            value += 1;
            a->recorder.outgoing[agent] = {{value, 0, 0}, {}, value};
            h.Step();
        }
    }
    Harness h;
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    std::int32_t agent = 0;
    float value = 0;
};

TEST_F(StreamRoom, StreamsGoAtTheTickRateAndTheOwnerIgnoresEchoes) {
    Move(2.0);
    const auto& got = b->recorder.received[agent];
    // About 400 values are set in 2 s but only some 20 are sent: values between ticks are skipped,
    // not queued.
    EXPECT_NEAR(static_cast<double>(got.size()), 20.0, 2.0);  // 10 Hz
    EXPECT_TRUE(a->recorder.received.empty());
}

TEST_F(StreamRoom, TenPercentLossAndReorderingKeepTheLatestValue) {
    h.network.SetConditions(3, {0.005, 0.10, 0.3});  // a's connection: loss and heavy reordering
    h.network.SetConditions(4, {0.005, 0.10, 0.3});
    Move(10.0);
    const auto& got = b->recorder.received[agent];
    // About 90 of 100 ticks survive the loss; reordering makes some arrive late, and those are dropped.
    EXPECT_GT(got.size(), 40u);
    // 10 s at 10 Hz make 100 ticks; fewer must arrive, and the floor of 40 leaves room for late
    // ones being discarded.
    EXPECT_LT(got.size(), 100u);
    for (std::size_t i = 1; i < got.size(); ++i) {
        EXPECT_LT(got[i - 1], got[i]);  // never an older state after a newer one
    }
    // Reliable traffic is untouched by the loss.
    for (int i = 0; i < 50; ++i) {
        (*a)->RaiseEvent(7, std::to_string(i), ReceiverGroup::All);
    }
    h.Run(0.5);
    EXPECT_EQ(b->recorder.With("event 7").size(), 50u);
    EXPECT_EQ(b->recorder.With("event 7").back(), "event 7 from 1: 49");
}

}  // namespace
}  // namespace Korvel::Platform::Rooms::Testing
