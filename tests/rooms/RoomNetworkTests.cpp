// The room client inside engine runtimes: pumped by the frame, objects built from templates by name, remote
// calls and streams reaching the components of those objects.
#include <gtest/gtest.h>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "platform/rooms/RoomNetwork.h"
#include "tests/rooms/RuntimeRoomHarness.h"

namespace RoomsTest {

using namespace Korvel::Platform::Rooms;

// A game-side component of the networked template.
class AgentProbe : public Korvel::Engine::Component, public INetworkInstantiateReceiver {
public:
    float speed = 0;
    std::string data;
    std::vector<std::string> calls;
    void Fields(Korvel::Engine::FieldVisitor& v) override { v("speed", speed); }
    void OnNetworkInstantiate(const NetworkView& view) override {
        data = view.data;
        // The template has to carry a NetworkViewComponent beside this probe, because net is used
        // straight away.
        auto* net = GetComponent<NetworkViewComponent>();
        // The handler captures this, so it is valid only as long as the probe lives. A call with
        // argument "hello" from the owner is recorded as "hello local owner" on the sender and
        // "hello remote owner" elsewhere.
        net->RegisterRemoteCall("RpcPing", [this](const RemoteCall& call) {
            calls.push_back(call.argument + (call.isLocal ? " local" : " remote") +
                            (call.senderOwnsView ? " owner" : ""));
        });
        // The source reads speed each time it is asked, so a later assignment to the field is
        // enough to change what is streamed.
        net->SetStreamValueSource([this] { return speed; });
    }
};

}  // namespace RoomsTest

// Nothing here constructs the probe directly; it appears only on objects built from the template.
HUSHLING_REGISTER_COMPONENT(RoomsTest::AgentProbe, "RoomsTest.AgentProbe")

namespace Korvel::Platform::Rooms::Testing {

TEST(RoomNetwork, BuildsNetworkedObjectsFromTemplatesOnEveryRuntime) {
    Match m;
    m.dataDirectory = std::string(HUSHLING_ROOMS_TEST_DIR) + "/data";
    m.Add();
    m.Add();
    m.JoinAll();
    // Both references are taken after the last Add, so a growing list cannot move the processes
    // under them.
    Process& owner = m.processes[0];
    Process& other = m.processes[1];

    std::int32_t viewId;
    {
        // Instantiate builds the sender's object within the call, so the owner's runtime is put in
        // scope around it. The block ends that scope before the frames run both processes.
        Engine::Runtime::Scope scope(*owner.runtime);
        viewId = owner.client->Instantiate("Net/Agent", Vec3{1, 2, 3}, Quat{}, 0, R"({"id":"a"})");
    }
    ASSERT_NE(viewId, 0);
    auto* mine = owner.Net().ObjectOf(viewId);
    ASSERT_NE(mine, nullptr) << "the sender's copy exists before Instantiate returns";
    EXPECT_EQ(mine->GetComponent<RoomsTest::AgentProbe>()->data, R"({"id":"a"})");
    EXPECT_FLOAT_EQ(mine->GetComponent<RoomsTest::AgentProbe>()->speed, 3.5f) << "template fields are read";

    ASSERT_TRUE(m.FrameUntil([&] { return other.Net().ObjectOf(viewId) != nullptr; }));
    Engine::GameObject* copy = other.Net().ObjectOf(viewId);
    // The y of Vec3{1, 2, 3} is 2, which shows that the position travelled with the instantiation.
    EXPECT_NEAR(copy->transform().position().y, 2.0f, 1e-5);
    EXPECT_FALSE(copy->GetComponent<NetworkViewComponent>()->IsMine());
    EXPECT_TRUE(mine->GetComponent<NetworkViewComponent>()->IsMine());

    // Remote calls run on the sender first, then everywhere else, with the owner facts.
    {
        Engine::Runtime::Scope scope(*owner.runtime);
        ASSERT_TRUE(owner.client->RemoteCall(viewId, "RpcPing", "hello"));
    }
    // No frame has run since the call, so the sender's handler must have run inside RemoteCall
    // itself.
    EXPECT_EQ(mine->GetComponent<RoomsTest::AgentProbe>()->calls, (std::vector<std::string>{"hello local owner"}));
    auto* remoteProbe = copy->GetComponent<RoomsTest::AgentProbe>();
    ASSERT_TRUE(m.FrameUntil([&] { return !remoteProbe->calls.empty(); }));
    EXPECT_EQ(remoteProbe->calls, (std::vector<std::string>{"hello remote owner"}));

    // The owner's transform and float stream to the copy.
    mine->transform().SetPosition(Engine::Vector3(10, 0, 0));
    // The template gave 3.5, so a received 7 can only come from this change.
    mine->GetComponent<RoomsTest::AgentProbe>()->speed = 7;
    ASSERT_TRUE(m.FrameUntil([&] { return copy->GetComponent<NetworkViewComponent>()->ReceivedStreamValue() == 7; }));
    // The copy may need several frames to get there, so this wait is not asserted itself; the
    // check below decides. An x of 9.95 passes it, while 9.8 would fail.
    m.FrameUntil([&] { return copy->transform().position().x > 9.9f; });
    EXPECT_NEAR(copy->transform().position().x, 10.0f, 0.1f);

    // The owner leaving for good removes its objects everywhere.
    owner.client->LeaveRoom();
    ASSERT_TRUE(m.FrameUntil([&] { return other.Net().ObjectOf(viewId) == nullptr; }));
}

TEST(RoomNetwork, RefusesTemplatesThatAreNotAllowed) {
    Match m;
    m.dataDirectory = std::string(HUSHLING_ROOMS_TEST_DIR) + "/data";
    m.Add();
    Process& p = m.processes[0];
    m.JoinAll();
    // The capture starts after joining and before the attempt, so the error it finds belongs to
    // this Instantiate.
    Engine::LogCapture log(p.runtime->Logs());
    Engine::Runtime::Scope scope(*p.runtime);
    std::int32_t viewId = p.client->Instantiate("../secret/Thing", Vec3{}, Quat{}, 0, "");
    // The test looks for an object under whatever id came back and leaves the id itself unchecked.
    EXPECT_EQ(p.Net().ObjectOf(viewId), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Error, "not an allowed template"));
}

TEST(RoomNetwork, ApplicationPauseReachesTheClient) {
    Match m;
    m.dataDirectory = std::string(HUSHLING_ROOMS_TEST_DIR) + "/data";
    m.Add();
    Process& p = m.processes[0];
    m.JoinAll();
    p.client->SetKeepAliveInBackgroundSeconds(1);
    p.runtime->SetPaused(true);
    // While paused, no frames run; the owner keeps the connection with keep-alive ticks.
    for (int i = 0; i < 50; ++i) {
        // Time, server and keep-alive are driven by hand instead of through Frame. The loop covers
        // 50 x 0.01 = 0.5 seconds, which stays inside the 1 second allowed above.
        m.harness.network.Advance(0.01);
        m.harness.server->Poll();
        p.client->KeepAliveTick();
    }
    EXPECT_TRUE(p.client->IsConnected());
    p.runtime->SetPaused(false);
    // One frame after resuming shows that the client still holds its room and did not merely keep
    // the connection.
    m.Frame();
    EXPECT_TRUE(p.client->InRoom());
}

}  // namespace Korvel::Platform::Rooms::Testing
