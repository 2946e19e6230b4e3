/*
 * Exercises the hub client against a real hub in the same process, covering connecting,
 * invocations, group pushes, reconnection, timeouts and closing. A recording client turns each
 * notification into a line of text, so a test can compare the whole sequence of events and notice
 * an extra one. Tests drive the client by polling the network until a condition holds, and wait
 * separately for changes that happen only on the hub. Group pushes are sent only after membership
 * is confirmed, because joining may take effect later than the call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/hub/HubConnection.h"
#include "tests/hub/HubTestSupport.h"

namespace {

using Korvel::Platform::Hub::HubConnection;
using Korvel::Platform::Hub::HubConnectionOptions;
using Korvel::Platform::Hub::HubConnectionState;
using Korvel::Platform::Hub::HubLogLevel;
using Korvel::Platform::Hub::HubNetwork;
using Korvel::Services::Backend::HubServer;
using HubTest::HubStack;
using HubTest::PollUntil;

// A client connection with every notification recorded in order.
struct Client {
    // The options are built by a lambda that runs at once, since the connection takes them in its
    // constructor. The handlers are set in the body, before any test calls Start, so the first
    // event is not missed. The short delays and timeouts keep reconnection tests quick.
    explicit Client(HubNetwork& network, const std::string& url, std::vector<double> delays = {0.0, 0.05, 0.05})
        : connection(network, [&] {
              HubConnectionOptions options;
              options.url = url;
              options.reconnectDelaysSeconds = std::move(delays);
              options.keepAliveSeconds = 0.2;
              options.serverTimeoutSeconds = 2.0;
              options.handshakeTimeoutSeconds = 2.0;
              return options;
          }()) {
        connection.SetOnConnected([this] { events.push_back("connected"); });
        connection.SetOnReconnecting([this](const std::string&) { events.push_back("reconnecting"); });
        connection.SetOnReconnected([this](const std::string& id) { events.push_back("reconnected " + id); });
        connection.SetOnClosed([this](const std::string& error) { events.push_back("closed " + error); });
        connection.SetOnError([this](const std::string& error) { events.push_back("error " + error); });
    }
    bool Saw(const std::string& prefix) const {
        for (const std::string& event : events) {
            // Matches only at the start of an event, so "connected" is not found in "reconnected"
            // followed by an id, while "closed" does match "closed go".
            if (event.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    HubConnection connection;
    std::vector<std::string> events;
};

struct HubClient : ::testing::Test {
    HubStack stack;
    // Declared before the network, whose log callback appends to it, so it exists for as long as
    // that callback can run.
    std::vector<std::string> logs;
    HubNetwork network{[this](HubLogLevel, std::string_view line) { logs.emplace_back(line); }};

    bool Logged(const std::string& text) const {
        for (const std::string& line : logs) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    void Connect(Client& client) {
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(client.connection.Start());
        ASSERT_TRUE(PollUntil(network, [&] { return client.Saw("connected"); })) << ::testing::PrintToString(client.events);
    }
};

TEST_F(HubClient, ConnectsWithANegotiatedIdThatEchoIsAnsweredOnAndAnUnknownMethodIsRefused) {
    Client client(network, stack.HubUrl());
    Connect(client);
    const std::string id = client.connection.ConnectionId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(client.connection.State(), HubConnectionState::Connected);
    EXPECT_TRUE(stack.Hub().IsConnected(id));

    std::vector<std::pair<bool, nlohmann::json>> completions;
    client.connection.Invoke("Echo", {"hello"}, [&](bool ok, const nlohmann::json& value) {
        completions.emplace_back(ok, value);
    });
    client.connection.Invoke("NoSuchMethod", {}, [&](bool ok, const nlohmann::json& value) {
        completions.emplace_back(ok, value);
    });
    // Both completions append to one list, so the checks below also require the answers to come
    // back in the order of the calls.
    ASSERT_TRUE(PollUntil(network, [&] { return completions.size() == 2; }));
    EXPECT_EQ(completions[0], std::make_pair(true, nlohmann::json("hello")));
    EXPECT_FALSE(completions[1].first);
    // A refused invocation passes its error text as the value, in place of a result.
    EXPECT_NE(completions[1].second.get<std::string>().find("does not exist"), std::string::npos);
}

TEST_F(HubClient, APlayerGroupPushReachesOnlyThePlayersNewestConnectionInArrivalOrder) {
    Client first(network, stack.HubUrl());
    Client second(network, stack.HubUrl());
    Connect(first);
    Connect(second);
    // Both handlers write to this one list with a prefix of their own, so a push that reached the
    // first connection would show up as "1:".
    std::vector<std::string> got;
    first.connection.OnStrings("MATCH_MAKING", [&](const std::string& a, const std::string& b) { got.push_back("1:" + a + "/" + b); });
    second.connection.OnStrings("MATCH_MAKING", [&](const std::string& a, const std::string& b) { got.push_back("2:" + a + "/" + b); });

    stack.Hub().JoinPlayerGroup("p1", first.connection.ConnectionId());
    stack.Hub().JoinPlayerGroup("p1", second.connection.ConnectionId());  // replaces the first
    // Pushing before the replacement has taken effect could still reach the first connection.
    ASSERT_TRUE(HubTest::WaitUntil([&] {
        return stack.Hub().GroupMembers(HubServer::PlayerGroup("p1")) ==
               std::vector<std::string>{second.connection.ConnectionId()};
    }));
    for (int i = 0; i < 3; ++i) {
        stack.Hub().SendToGroup(HubServer::PlayerGroup("p1"), "MATCH_MAKING", {"p1", "room" + std::to_string(i)});
    }
    ASSERT_TRUE(PollUntil(network, [&] { return got.size() == 3; }));
    // Comparing the full list checks the receiver, the arguments and the order together: room0,
    // room1, room2.
    EXPECT_EQ(got, (std::vector<std::string>{"2:p1/room0", "2:p1/room1", "2:p1/room2"}));
}

TEST_F(HubClient, ArgumentsOfTheWrongShapeAndMessagesWithoutAHandlerAreLoggedAndDropped) {
    Client client(network, stack.HubUrl());
    Connect(client);
    std::vector<std::string> got;
    client.connection.OnStrings("MATCH_MAKING", [&](const std::string& a, const std::string& b) { got.push_back(a + b); });
    stack.Hub().JoinPlayerGroup("p2", client.connection.ConnectionId());
    ASSERT_TRUE(HubTest::WaitUntil([&] { return !stack.Hub().GroupMembers(HubServer::PlayerGroup("p2")).empty(); }));
    const std::string group = HubServer::PlayerGroup("p2");
    // The list has one argument where the handler needs two; the next push has two, but they are
    // numbers and not strings.
    stack.Hub().SendToGroup(group, "MATCH_MAKING", {"only one"});
    stack.Hub().SendToGroup(group, "MATCH_MAKING", {1, 2});
    stack.Hub().SendToGroup(group, "SOMETHING_ELSE", {"a", "b"});
    // The valid push goes last and acts as a marker. Once "ab" has arrived, the three bad ones
    // sent before it have been dealt with, so the log can be checked without another wait.
    stack.Hub().SendToGroup(group, "MATCH_MAKING", {"a", "b"});
    ASSERT_TRUE(PollUntil(network, [&] { return got.size() == 1; }));
    EXPECT_EQ(got, std::vector<std::string>{"ab"});
    EXPECT_TRUE(Logged("needs two string arguments"));
    EXPECT_TRUE(Logged("no handler for \"SOMETHING_ELSE\""));
    // The log lines must also carry the connection's own description, so a reader can tell which
    // connection dropped the message.
    EXPECT_TRUE(Logged(client.connection.Describe()));
    EXPECT_EQ(client.connection.State(), HubConnectionState::Connected);
}

TEST_F(HubClient, AServerCloseThatAllowsReconnectionReconnectsWithANewIdAndTheOldIdLosesItsGroups) {
    Client client(network, stack.HubUrl());
    Connect(client);
    const std::string oldId = client.connection.ConnectionId();
    stack.Hub().JoinPlayerGroup("p3", oldId);
    ASSERT_TRUE(HubTest::WaitUntil([&] { return !stack.Hub().GroupMembers(HubServer::PlayerGroup("p3")).empty(); }));

    // The last argument tells the client that it may reconnect; the next test passes false and
    // expects a final close.
    stack.Hub().CloseConnection(oldId, "maintenance", true);
    ASSERT_TRUE(PollUntil(network, [&] { return client.Saw("reconnected"); })) << ::testing::PrintToString(client.events);
    const std::string newId = client.connection.ConnectionId();
    EXPECT_NE(newId, oldId);
    // The exact list rules out a "closed" event or a second "connected" during a reconnection.
    EXPECT_EQ(client.events, (std::vector<std::string>{"connected", "reconnecting", "reconnected " + newId}));
    EXPECT_FALSE(stack.Hub().IsConnected(oldId));
    EXPECT_TRUE(stack.Hub().IsConnected(newId));
    // Membership belongs to the connection id, so the new connection does not inherit the group
    // and has to be joined again.
    EXPECT_TRUE(stack.Hub().GroupMembers(HubServer::PlayerGroup("p3")).empty());
}

TEST_F(HubClient, AServerCloseWithoutReconnectionIsAClose) {
    Client client(network, stack.HubUrl());
    Connect(client);
    stack.Hub().CloseConnection(client.connection.ConnectionId(), "go", false);
    // The two events are "connected" and the close, which carries the reason given to the hub.
    ASSERT_TRUE(PollUntil(network, [&] { return client.events.size() == 2; }));
    EXPECT_EQ(client.events[1], "closed go");
    EXPECT_EQ(client.connection.State(), HubConnectionState::Disconnected);
}

TEST_F(HubClient, ARefusedNegotiateIsReportedAsAnErrorNeverAsAClose) {
    stack.Hub().SetRefuseNegotiate(true);
    Client client(network, stack.HubUrl());
    // Start reports success even though negotiation is about to be refused; that failure arrives
    // later as an event.
    ASSERT_TRUE(client.connection.Start());
    ASSERT_TRUE(PollUntil(network, [&] { return !client.events.empty(); }));
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_NE(client.events[0].find("error negotiate refused with status 503"), std::string::npos) << client.events[0];
    EXPECT_EQ(client.connection.State(), HubConnectionState::Disconnected);

    // Port 1 on the local host is expected to have no listener, so this covers a failure to
    // connect at all, as opposed to a refusal by the hub.
    Client nobody(network, "http://127.0.0.1:1/LiveHub");
    ASSERT_TRUE(nobody.connection.Start());
    ASSERT_TRUE(PollUntil(network, [&] { return !nobody.events.empty(); }));
    EXPECT_TRUE(nobody.Saw("error cannot connect")) << ::testing::PrintToString(nobody.events);
}

TEST_F(HubClient, AutomaticReconnectionStopsAfterItsScheduleWithAnError) {
    Client client(network, stack.HubUrl(), {0.0, 0.05});
    Connect(client);
    // Refusal has to be switched on before the close. The first retry has a delay of 0 and could
    // otherwise succeed.
    stack.Hub().SetRefuseNegotiate(true);
    stack.Hub().CloseAll("", true);
    ASSERT_TRUE(PollUntil(network, [&] { return client.Saw("error"); })) << ::testing::PrintToString(client.events);
    // Two delays allow two attempts, yet the list holds only "connected", "reconnecting" and the
    // final error, so single failed attempts are not reported as events.
    EXPECT_EQ(client.events.size(), 3u) << ::testing::PrintToString(client.events);
    EXPECT_EQ(client.events[1], "reconnecting");
    EXPECT_NE(client.events[2].find("reconnection attempts ran out"), std::string::npos);
    EXPECT_FALSE(client.Saw("closed"));
}

TEST_F(HubClient, AServerThatStopsPingingIsLostAfterTheServerTimeout) {
    HubConnectionOptions options;
    options.url = stack.HubUrl();
    options.serverTimeoutSeconds = 0.5;
    options.keepAliveSeconds = 0.1;
    // With no delays there is no retry, so the lost server shows up directly as a close with its
    // reason.
    options.reconnectDelaysSeconds = {};
    HubConnection connection(network, options);
    std::vector<std::string> events;
    connection.SetOnConnected([&] { events.push_back("connected"); });
    connection.SetOnClosed([&](const std::string& error) { events.push_back("closed " + error); });
    ASSERT_TRUE(connection.Start());
    ASSERT_TRUE(PollUntil(network, [&] { return !events.empty(); }));
    // Silenced only after connecting, so the 0.5-second server timeout is what ends the connection
    // and not the handshake.
    stack.Hub().SetSilent(true);
    ASSERT_TRUE(PollUntil(network, [&] { return events.size() == 2; }));
    EXPECT_NE(events[1].find("server timeout"), std::string::npos) << events[1];
}

TEST_F(HubClient, PingsKeepAQuietConnectionOpenPastTheHubsClientTimeout) {
    Client client(network, stack.HubUrl());
    Connect(client);
    const std::string id = client.connection.ConnectionId();
    // At one ping every 0.2 seconds this leaves room for about 13. It is also longer than the
    // client's own 2-second server timeout, so the connection survives only if the hub is heard
    // from as well.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2600);
    while (std::chrono::steady_clock::now() < until) {
        network.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(stack.Hub().IsConnected(id));
    EXPECT_EQ(client.events, std::vector<std::string>{"connected"});
}

TEST_F(HubClient, BeginCloseClosesAndFailsPendingInvocationsAndAHandlerMayDestroyItsConnection) {
    Client client(network, stack.HubUrl());
    Connect(client);
    const std::string id = client.connection.ConnectionId();
    std::vector<bool> completions;
    client.connection.Invoke("Echo", {"x"}, [&](bool ok, const nlohmann::json&) { completions.push_back(ok); });
    client.connection.BeginClose();
    // Checked without polling in between, so the pending Echo has to be failed by the time
    // BeginClose returns, not when the close completes.
    EXPECT_EQ(completions, std::vector<bool>{false});
    ASSERT_TRUE(PollUntil(network, [&] { return client.Saw("closed"); }));
    ASSERT_TRUE(HubTest::WaitUntil([&] { return !stack.Hub().IsConnected(id); }));

    auto doomed = std::make_unique<HubConnection>(network, HubConnectionOptions{stack.HubUrl()});
    int calls = 0;
    doomed->SetOnConnected([&] {
        ++calls;
        // Destroys the connection whose handler is running, so nothing after this line may use it.
        // The counter is a local of the test and stays valid.
        doomed.reset();
    });
    doomed->Start();
    ASSERT_TRUE(PollUntil(network, [&] { return doomed == nullptr; }));
    // Polls for another 200 ms so that work left over from the destroyed connection would have a
    // chance to run and call the handler again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        network.Poll();
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Hub connections have their own limit: the HTTP side's connection cap and idle close do not touch them.
TEST(HubLimits, HubConnectionsAreNotHttpConnectionsForTheCapOrTheIdleClose) {
    // The HTTP cap of 2 is well below the six hub connections opened here, and both idle limits
    // are shorter than the wait that follows.
    HubStack stack([](Korvel::Services::Backend::BackendSettings& settings) {
        settings.maxConnections = 2;
        settings.idleTimeoutSeconds = 0.3;
        settings.busyIdleTimeoutSeconds = 0.1;
    });
    HubNetwork network;
    // Held by pointer because each client's handlers capture its address, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Client>(network, stack.HubUrl()));
        ASSERT_TRUE(clients.back()->connection.Start());
        ASSERT_TRUE(PollUntil(network, [&] { return clients.back()->Saw("connected"); }))
            << ::testing::PrintToString(clients.back()->events);
    }
    // 800 ms is more than twice the 0.3-second idle timeout, so a hub connection subject to it
    // would be closed by now.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < until) {
        network.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(stack.Hub().ConnectionCount(), 6u);
    for (const auto& client : clients) {
        EXPECT_EQ(client->events, std::vector<std::string>{"connected"});
    }
    // Six open hub connections must not use up the HTTP cap of 2, so an ordinary request is not
    // turned away with 503.
    EXPECT_NE(HubTest::HttpCall(stack.Port(), "GET", "/api/Player/get?Id=x&ConnectionId=y").status, 503u);
}

}  // namespace
