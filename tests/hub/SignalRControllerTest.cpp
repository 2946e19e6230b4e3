// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkRequestCustomizeController.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/SignalRListener.h"
#include "game/backend/network/models/PlayerModel.h"
#include "game/backend/network/requests/SignalRStringRequestBase.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace {

using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Generic::NetworkBackend::NetworkSignalRController;
using Korvel::Generic::NetworkBackend::SignalREventNames;
using Korvel::Generic::NetworkBackend::SignalRListenerString;
using Korvel::Hushling::GameEnvironment::GameEnvironmentConfig;
using Korvel::Hushling::NetworkBackend::QueueMatchBackendRequest;
using Korvel::Platform::Hub::HubConnectionState;
using Korvel::Platform::Hub::IHubConnection;

// A hub connection the test drives: it records what the controller asks and reports what the test says.
class ScriptedHub final : public IHubConnection {
public:
    // Joins the shared list at once, so the last entry is the newest connection. The list is held
    // by reference and must outlive the hub, whose destructor removes it again.
    ScriptedHub(std::vector<ScriptedHub*>& live, std::string url) : live(live), url(std::move(url)) {
        live.push_back(this);
    }
    ~ScriptedHub() override { std::erase(live, this); }

    // Only notes the attempt. No callback fires, so a connection stays in Connecting until the
    // test calls Connect, Fail or another of the driving methods.
    bool Start() override {
        ++starts;
        state = HubConnectionState::Connecting;
        return true;
    }
    void BeginClose() override { state = HubConnectionState::Disconnecting; }
    HubConnectionState State() const override { return state; }
    // `id` keeps its last value after a close, so it is given out only while connected.
    std::string ConnectionId() const override { return state == HubConnectionState::Connected ? id : ""; }
    std::string Describe() const override { return "ScriptedHub " + url; }
    // One handler is kept for each target, and a second registration replaces the first.
    uint64_t OnStrings(const std::string& target, StringHandler handler) override {
        handlers[target] = std::move(handler);
        return handlers.size();
    }
    void Remove(const std::string& target) override { handlers.erase(target); }
    void SetOnConnected(std::function<void()> h) override { onConnected = std::move(h); }
    void SetOnReconnected(std::function<void(const std::string&)> h) override { onReconnected = std::move(h); }
    void SetOnClosed(std::function<void(const std::string&)> h) override { onClosed = std::move(h); }
    void SetOnError(std::function<void(const std::string&)> h) override { onError = std::move(h); }

    // State and id are set before the callback, because code running inside it may ask for
    // ConnectionId().
    void Connect(const std::string& newId) {
        id = newId;
        state = HubConnectionState::Connected;
        onConnected();
    }
    // Reports the new id through the reconnected callback and leaves `starts` alone: the same
    // connection object came back by itself.
    void Reconnect(const std::string& newId) {
        id = newId;
        state = HubConnectionState::Connected;
        onReconnected(newId);
    }
    void CloseByServer() {
        state = HubConnectionState::Disconnected;
        // Must stay the last statement. The controller replaces a closed connection within this
        // callback, so this object may already be destroyed when it returns.
        onClosed("closed by the server");
    }
    void Fail() {
        state = HubConnectionState::Disconnected;
        // Last for the same reason: when the controller gives up, it drops this connection inside
        // the callback.
        onError("negotiate refused with status 503");
    }
    void Deliver(const std::string& target, const std::string& clientId, const std::string& data) {
        // A target without a handler is ignored, so tests can deliver messages after the last
        // listener has gone.
        if (auto it = handlers.find(target); it != handlers.end()) {
            // Works on a copy, because a listener may remove itself during the call and with it
            // the map entry that holds the running function.
            const StringHandler handler = it->second;
            handler(clientId, data);
        }
    }

    std::vector<ScriptedHub*>& live;
    std::string url;
    std::string id;
    int starts = 0;
    HubConnectionState state = HubConnectionState::Disconnected;
    std::map<std::string, StringHandler> handlers;
    std::function<void()> onConnected;
    std::function<void(const std::string&)> onReconnected, onClosed, onError;
};

// The members are built in the order written, and each relies on those above it: the scope needs
// the runtime, the manager needs the scope, and the connection factory uses `hubs` and `created`.
struct SignalRControllerFixture : ::testing::Test {
    // First: the runtime's teardown still destroys connections that take themselves off this list.
    std::vector<ScriptedHub*> hubs;
    int created = 0;  // connections made so far (addresses of gone ones are reused)
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    // Held for the fixture's whole life, so test bodies can call game code directly.
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    NetworkBackendManager* manager = Korvel::Engine::GameObject::Create("NetworkBackendManager")
                                         ->AddComponent<NetworkBackendManager>();
    // The factory is installed while the fixture is being built, before any test supplies an
    // address, so the connections the controller makes are scripted ones.
    NetworkSignalRController& controller = [this]() -> NetworkSignalRController& {
        manager->SignalRController()->SetConnectionFactory([this](const std::string& url) {
            ++created;
            return std::make_unique<ScriptedHub>(hubs, url);
        });
        return *manager->SignalRController();
    }();
    int exceeded = 0;
    std::vector<std::string> connected;

    void SetUp() override {
        controller.OnSignalRRetryExceededLimit.Subscribe(this, [this] { ++exceeded; });
        controller.OnSignalRConnected.Subscribe(this, [this](const std::string& id) { connected.push_back(id); });
    }
    static std::shared_ptr<GameEnvironmentConfig> Config(const std::string& host, const std::string& port) {
        // Starts from the local stack's configuration and changes only the hub's host and port.
        auto config = std::make_shared<GameEnvironmentConfig>(GameEnvironmentConfig::ForLocalStack(1));
        config->SignalR = host;
        config->SignalRPort = port;
        return config;
    }
    // Gives the newest connection. Ask again after each failure, close or change of address, since
    // the earlier reference may point to a destroyed object.
    ScriptedHub& Hub() {
        EXPECT_FALSE(hubs.empty());
        return *hubs.back();
    }
    // Frames of `dt` seconds through the manager (its per-frame step ticks the controller).
    void Frames(int count, double dt) { runtime.StepFor(count, dt); }
};

TEST_F(SignalRControllerFixture, TheSameAddressChangesNothingAndANewOneReplacesTheConnection) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(Hub().url, "http://127.0.0.1:5000/LiveHub");
    Hub().Connect("c1");
    // Config() builds a new object each time, so the controller has to compare the address and not
    // the pointer.
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    ASSERT_EQ(hubs.size(), 1u);
    // The list alone could not tell, as replacing a connection also leaves one entry. The running
    // total shows that none was made.
    EXPECT_EQ(created, 1);
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5001"));
    ASSERT_EQ(hubs.size(), 1u) << "the old connection is closed and forgotten";
    EXPECT_EQ(Hub().url, "http://127.0.0.1:5001/LiveHub");
    EXPECT_EQ(Hub().starts, 1);
}

TEST_F(SignalRControllerFixture, ErrorsRestartAfterZeroTwoAndTenSecondsOfFramesThenGiveUpOnce) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    std::vector<float> delays;
    // Each round fails the current connection, reads the delay the controller chose, and lets just
    // enough frames pass to see the next connection made.
    for (int failure = 0; failure < 3; ++failure) {
        Hub().Fail();
        ASSERT_TRUE(controller.PendingStartDelay().has_value());
        delays.push_back(*controller.PendingStartDelay());
        const size_t before = hubs.size();
        // Both numbers are taken after the failure and before the frames. `created` shows that a
        // connection was made, `hubs` that the former one has gone.
        const int made = created;
        // Just short of the delay nothing starts; one more frame starts it.
        if (delays.back() > 0.0f) {
            // For a delay of 2 s this runs 19 frames, or 1.9 s, and for 10 s it runs 99, or 9.9 s.
            // The cast is needed because frames are whole.
            Frames(static_cast<int>(delays.back() * 10) - 1, 0.1);
            EXPECT_EQ(created, made);
        }
        // Two frames bring the total to 2.1 or 10.1 s, so small rounding errors in the summed
        // frame times do not matter. A delay of zero needs only these.
        Frames(2, 0.1);
        ASSERT_EQ(hubs.size(), before) << "one connection at a time";
        EXPECT_EQ(created, made + 1) << "failure " << failure;
        EXPECT_EQ(controller.CurrentRetryCount(), failure + 1);
    }
    EXPECT_EQ(delays, (std::vector<float>{0.0f, 2.0f, 10.0f}));
    EXPECT_EQ(exceeded, 0);
    // The fourth failure finds no delay left, so the event is raised inside this call instead of a
    // new wait beginning.
    Hub().Fail();
    EXPECT_EQ(exceeded, 1);
    EXPECT_TRUE(hubs.empty()) << "given up: no connection until a new start";
    // 200 frames make 20 s, twice the longest delay, so a forgotten timer or a repeated event
    // would show up.
    Frames(200, 0.1);
    EXPECT_TRUE(hubs.empty());
    EXPECT_EQ(exceeded, 1);
}

TEST_F(SignalRControllerFixture, ASuccessBetweenFailuresResetsTheCount) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    Hub().Fail();
    // One frame is enough, as the first delay is zero.
    Frames(1, 0.1);
    Hub().Fail();
    // 2.5 s of frames carry the controller past the second delay of 2 s, which brings the count to
    // 2.
    Frames(25, 0.1);
    EXPECT_EQ(controller.CurrentRetryCount(), 2);
    Hub().Connect("c1");
    EXPECT_EQ(controller.CurrentRetryCount(), 0);
    Hub().CloseByServer();
    // Hub() is now the connection that replaced the closed one. Its failure gets a delay of 0; had
    // the count stayed at 2, the delay would have been 10 s.
    Hub().Fail();
    EXPECT_EQ(*controller.PendingStartDelay(), 0.0f);
}

TEST_F(SignalRControllerFixture, AServerCloseRestartsAtOnceKeepingTheCountAndListenersComeAlong) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    auto listener = std::make_shared<SignalRListenerString>(
        std::string(SignalREventNames::MATCH_MAKING), [](bool, const std::string&, const std::string&) {});
    controller.AddSignalREventListener(listener);
    // The name is registered on the connection as soon as the listener is added, before anything
    // has connected.
    EXPECT_TRUE(Hub().handlers.contains("MATCH_MAKING"));
    Hub().Connect("c1");
    Hub().Fail();
    Frames(1, 0.1);
    Hub().Connect("c2");
    // Read right before the close, because the failure above has already caused one more
    // connection.
    const int made = created;
    Hub().CloseByServer();
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(created, made + 1);
    EXPECT_EQ(Hub().starts, 1) << "at once, without a frame";
    EXPECT_FALSE(controller.PendingStartDelay().has_value());
    // A new ScriptedHub starts without handlers, so the controller must have registered the name
    // on it again.
    EXPECT_TRUE(Hub().handlers.contains("MATCH_MAKING"));
}

TEST_F(SignalRControllerFixture, ConnectionIdCallbacksAreServedOnceNowOrAtTheNextConnection) {
    // Only the address of `a` matters: it identifies who asked, so that the request can be
    // cancelled.
    int a = 0;
    std::string got;
    // Nothing is connected, so the callback is kept for later. The ";" here and the "!" further
    // down show which of the two registrations was served.
    controller.GetConnectionId(&a, [&](const std::string& id) { got += id + ";"; });
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    std::string id;
    // A started connection has no id yet, so the lookup fails until Connect.
    EXPECT_FALSE(controller.TryGetConnectionId(id));
    Hub().Connect("c1");
    EXPECT_EQ(got, "c1;");
    Hub().Reconnect("c2");
    EXPECT_EQ(got, "c1;") << "served once";
    controller.GetConnectionId(&a, [&](const std::string& id) { got += id + "!"; });
    EXPECT_EQ(got, "c1;c2!") << "at once while connected";
    ASSERT_TRUE(controller.TryGetConnectionId(id));
    EXPECT_EQ(id, "c2");
    int b = 0;
    // The replacement is still connecting, so the callback of `b` has to wait and can be
    // withdrawn. The next connection then serves nobody, and `got` does not change.
    Hub().CloseByServer();
    controller.GetConnectionId(&b, [&](const std::string& id) { got += "b" + id; });
    controller.CancelGetConnectionId(&b);
    Hub().Connect("c3");
    EXPECT_EQ(got, "c1;c2!");
}

TEST_F(SignalRControllerFixture, ListenersAreCalledInOrderAndOneMayRemoveItselfOrAnotherDuringTheCall) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    Hub().Connect("c1");
    std::vector<std::string> calls;
    // Declared before the lambdas and captured by reference, because a listener has to name itself
    // or a later one when it removes it. By the time they run, all three are assigned.
    std::shared_ptr<SignalRListenerString> first, second, third;
    first = std::make_shared<SignalRListenerString>("E", [&](bool ok, const std::string& client, const std::string& data) {
        // Client, data and outcome form one string: client "x" and data "y" with success give
        // "1xy+".
        calls.push_back("1" + client + data + (ok ? "+" : "-"));
        controller.RemoveSignalREventListener(first);
    });
    second = std::make_shared<SignalRListenerString>("E", [&](bool, const std::string&, const std::string&) {
        calls.push_back("2");
        // The third listener is removed while the same message is being handed round, before its
        // turn, so "3" must never appear.
        controller.RemoveSignalREventListener(third);
    });
    third = std::make_shared<SignalRListenerString>("E", [&](bool, const std::string&, const std::string&) {
        calls.push_back("3");
    });
    controller.AddSignalREventListener(first);
    controller.AddSignalREventListener(second);
    controller.AddSignalREventListener(third);
    // Adding it twice is refused with a log entry, and the calls below confirm it: "2" appears
    // once for each message.
    controller.AddSignalREventListener(second);
    EXPECT_TRUE(log.Contains("The listener has already been added to signalR. Canno be added again."));
    Hub().Deliver("E", "x", "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"1xy+", "2"}));
    // Only the second listener is left, and it ignores the data, so an empty message is enough.
    Hub().Deliver("E", "x", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"1xy+", "2", "2"}));
    controller.RemoveSignalREventListener(second);
    EXPECT_FALSE(Hub().handlers.contains("E")) << "the last listener takes the name off the connection";
    // Removing it again finds no group for the name, which is logged and otherwise harmless.
    controller.RemoveSignalREventListener(second);
    EXPECT_TRUE(log.Contains("listener group with eventName: E does not exist."));
}

TEST_F(SignalRControllerFixture, AQueueMatchRequestEndsItsWaitOnTheFirstMessageAndAFailedAnswerNeverListens) {
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    Hub().Connect("c1");
    std::vector<std::string> hub;
    auto request = std::make_shared<QueueMatchBackendRequest>(
        "p1", "map1", [](bool, const QueueMatchBackendRequest::Answer*) {},
        [&](bool ok, const std::string& client, const std::string& room) {
            hub.push_back((ok ? "+" : "-") + client + "/" + room);
        });
    // The host part is cut off, so only the path and the query order are fixed.
    EXPECT_EQ(request->Uri().substr(request->Uri().find("/api/")), "/api/Room/queue?PlayerId=p1&MapId=map1");
    request->RequestToBackend();
    EXPECT_TRUE(request->IsListeningSignalR());
    // The backend's answer is made by hand and reported directly, so the test controls when it
    // comes and needs no server.
    Korvel::Generic::NetworkBackend::EventResponseModel<int> accepted;
    accepted.IsSuccess = true;
    accepted.Data = 3;
    request->ReportResponseResult(true, &accepted);
    EXPECT_TRUE(request->IsListeningSignalR()) << "a successful answer keeps listening";
    // The empty room arrives first and is reported as a failure, "-p1/". It still ends the wait,
    // so "room-2" reaches nobody and the list keeps one entry.
    Hub().Deliver("MATCH_MAKING", "p1", "");
    Hub().Deliver("MATCH_MAKING", "p1", "room-2");
    EXPECT_EQ(hub, std::vector<std::string>{"-p1/"});
    EXPECT_FALSE(request->IsListeningSignalR());

    auto refused = std::make_shared<QueueMatchBackendRequest>(
        "p2", "map1", [](bool, const QueueMatchBackendRequest::Answer*) {},
        [&](bool, const std::string&, const std::string& room) { hub.push_back("refused got " + room); });
    refused->RequestToBackend();
    Korvel::Generic::NetworkBackend::EventResponseModel<int> notQueued;
    notQueued.IsSuccess = false;
    // The call itself succeeded, but the answer says the player was not queued. No push can be
    // expected then, so the request stops listening.
    refused->ReportResponseResult(true, &notQueued);
    EXPECT_FALSE(refused->IsListeningSignalR());
    Hub().Deliver("MATCH_MAKING", "p2", "room-3");
    EXPECT_EQ(hub.size(), 1u);

    // A request that goes away while it waits is never called.
    auto dropped = std::make_shared<QueueMatchBackendRequest>(
        "p3", "map1", [](bool, const QueueMatchBackendRequest::Answer*) {},
        [&](bool, const std::string&, const std::string&) { hub.push_back("dropped"); });
    dropped->RequestToBackend();
    // Cancelling ends the listening at once, without waiting for an answer.
    dropped->CancelTheRequest();
    EXPECT_FALSE(dropped->IsListeningSignalR());
    auto forgotten = std::make_shared<QueueMatchBackendRequest>(
        "p4", "map1", [](bool, const QueueMatchBackendRequest::Answer*) {},
        [&](bool, const std::string&, const std::string&) { hub.push_back("forgotten"); });
    forgotten->RequestToBackend();
    // The manager's requests are cleared first, then the test's own pointer is dropped, so nothing
    // in this test keeps the request alive when the message arrives.
    manager->ClearAllRequests();
    forgotten.reset();
    Hub().Deliver("MATCH_MAKING", "p4", "room-4");
    EXPECT_EQ(hub.size(), 1u);
}

// A signed-in player tells the backend each new connection id exactly once; before sign-in nothing is sent.
TEST_F(SignalRControllerFixture, EveryConnectionOfASignedInPlayerSendsOneUpdateSignalR) {
    // These components and the user data are set up before the first connection, so they are
    // present when it is reported.
    Korvel::Engine::GameObject::Create("Customize")
        ->AddComponent<Korvel::Generic::NetworkBackend::NetworkRequestCustomizeController>();
    Korvel::Engine::GameObject::Create("SignIn")->AddComponent<Korvel::Hushling::Authentication::UserSignInManager>();
    Korvel::Hushling::UserData::UserDataManager users;
    users.Init();
    std::vector<std::string> sent;
    manager->OnHTTPRequestCreatedBeforeSending.Subscribe(
        this, [&](Korvel::Generic::NetworkBackend::NetworkBackendRequestBase& request,
                  Korvel::Platform::Http::HttpRequest& http) {
            if (request.RequestName() == "update_signalr")
                for (const auto& field : http.form)
                    sent.push_back(field.name + "=" + field.value);
        });
    // The local addresses must be set before the configuration callback, since that call creates
    // the hub connection.
    manager->useLocalServer = true;
    manager->localServerUri = "http://127.0.0.1:1";
    manager->localSignalRUri = "http://127.0.0.1:1/LiveHub";
    manager->OnGameConfigGenerateSuccessCallback(
        std::make_shared<GameEnvironmentConfig>(GameEnvironmentConfig::ForLocalStack(1)));
    ASSERT_EQ(hubs.size(), 1u);
    Hub().Connect("before-sign-in");
    // A few frames give a wrongly queued request the chance to show up before the list is checked.
    Frames(3, 0.02);
    EXPECT_TRUE(sent.empty());

    Korvel::Generic::NetworkBackend::EventResponseModel<Korvel::Hushling::NetworkBackend::PlayerModel> signedIn;
    signedIn.IsSuccess = true;
    // Data is empty in a new response and has to be created before its Id can be set.
    signedIn.Data.emplace();
    signedIn.Data->Id = "p9";
    users.OnUserSignedIn(signedIn);
    ASSERT_TRUE(users.VeriftyPlayerData());
    // The first id, "before-sign-in", is not sent late: only the id that arrives after sign-in is
    // reported.
    Hub().Reconnect("c2");
    Frames(3, 0.02);
    EXPECT_EQ(sent, (std::vector<std::string>{"Id=p9", "ConnectionId=c2"}));
    // Emptied so that the next comparison proves a single request for the next connection, not
    // just its presence.
    sent.clear();
    Hub().CloseByServer();
    // Here the new id comes from a replacement connection through Connect instead of Reconnect,
    // and it is reported the same way.
    Hub().Connect("c3");
    Frames(3, 0.02);
    EXPECT_EQ(sent, (std::vector<std::string>{"Id=p9", "ConnectionId=c3"}));
    users.Dispose();
}

TEST_F(SignalRControllerFixture, NoAddressRefusesTheStartAndDisposeEndsEverything) {
    // A port without a host does not count as an address, so no connection is created.
    auto config = Config("", "5000");
    controller.SetGameEnvironmentConfig(config);
    EXPECT_TRUE(hubs.empty());
    EXPECT_TRUE(log.Contains("fail to StartSignalRConnection because baseSignalRHubUri is null or empty."));
    // The delayed start makes its own check and logs its own text, so both ways in are covered.
    controller.StartSignalRConnection(1.0f);
    EXPECT_TRUE(log.Contains("fail to StartSignalRConnection with a delay because baseSignalRHubUri is null or empty."));
    // The refusals leave nothing behind: a valid address given later is accepted, which puts a
    // connection in place for Dispose to end.
    controller.SetGameEnvironmentConfig(Config("127.0.0.1", "5000"));
    auto listener = std::make_shared<SignalRListenerString>("E", [](bool, const std::string&, const std::string&) {});
    controller.AddSignalREventListener(listener);
    controller.Dispose();
    EXPECT_TRUE(hubs.empty());
    // Dispose forgets the listeners as well as the connection, even though the test still holds
    // this one.
    EXPECT_FALSE(controller.IsListenerAdded(listener));
}

}  // namespace
