/*
 * Drives the request queue against a local server that stalls, drops or garbles its answers, and
 * checks that each request is reported once, in order, with the queue going on afterwards. Probes
 * are queued first and sent while a supported configuration is present; stepping frames moves the
 * manager along, and each probe records its outcome in a shared list. The tests compare that list
 * with the events the manager raised and with what the server saw on the wire. Later tests repeat
 * this with cancelling, clearing, throwing callbacks, the real local backend and a manager
 * destroyed in the middle of its work.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "MisbehavingServer.h"
#include "QueueWorld.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Log.h"
#include "services/backend/BackendServer.h"

namespace {

using namespace std::chrono_literals;
using Korvel::Engine::LogCapture;
using Korvel::Engine::LogSeverity;
using Korvel::Generic::NetworkBackend::BackendAccessSettings;
using Korvel::Generic::NetworkBackend::BaseResponseModel;
using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Generic::NetworkBackend::NetworkBackendRequestBase;
using Korvel::Hushling::GameEnvironment::GameEnvironmentConfig;
using Korvel::Hushling::NetworkBackend::CreateTokenBackendRequest;
using Korvel::Platform::Http::HttpMethod;
using Korvel::Platform::Http::HttpRequest;
using Korvel::Platform::Http::HttpResponse;
using Korvel::Testing::BlackholePort;
using Korvel::Testing::MisbehavingServer;
using Korvel::Testing::QueueWorld;
using Korvel::Testing::Reported;

std::vector<std::string> Names(const std::vector<Reported>& reported) {
    std::vector<std::string> names;
    for (const auto& r : reported)
        names.push_back(r.name);
    return names;
}

// Counts the manager's six events.
struct EventCounter {
    // The handlers capture this, so a counter must not be copied or moved while its manager can
    // still raise events.
    explicit EventCounter(NetworkBackendManager& m) {
        m.OnNetworkRequestTimeOutOccured.Subscribe(
            this, [this](NetworkBackendRequestBase&, const HttpRequest&) { ++timeOut; });
        m.OnNetworkConnectionTimeOutOccured.Subscribe(
            this, [this](NetworkBackendRequestBase&, const HttpRequest&) { ++connectTimeOut; });
        m.OnNetworkExceptionOccured.Subscribe(this,
                                              [this](NetworkBackendRequestBase&, const HttpRequest&) { ++exception; });
        m.OnNetworkResponseFailureOccured.Subscribe(this, [this](NetworkBackendRequestBase&, const HttpResponse& r) {
            ++failure;
            lastStatus = r.statusCode;
        });
        m.OnHTTPResponseReceivedAndDeserialized.Subscribe(
            this, [this](NetworkBackendRequestBase&, const HttpResponse&, const BaseResponseModel* model) {
                ++received;
                // The model is null when the answer could not be read. Like the status above, this
                // keeps just the latest event's value.
                lastModelPresent = model != nullptr;
            });
    }
    // Lets a test say that no event came besides the one it expects: one exception with a total of
    // 1 rules out the rest.
    int Total() const { return timeOut + connectTimeOut + exception + failure + received; }
    int timeOut = 0, connectTimeOut = 0, exception = 0, failure = 0, received = 0, lastStatus = 0;
    bool lastModelPresent = false;
};

class BackendQueueTest : public ::testing::Test {
protected:
    // Gives the world the server's address without a configuration, so probes can be built while
    // nothing may be sent yet.
    void SetUp() override { world.Target(server.Port()); }

    // Declared before the world and so destroyed after it, which keeps the server up while the
    // manager is taken down.
    MisbehavingServer server{2};  // answers after 2 ms, so overlapping requests would show
    QueueWorld world;
};

TEST_F(BackendQueueTest, NothingIsSentWithoutASupportedConfigurationThenAllGoOutInOrderOneAtATime) {
    // Odd numbers are posts and even ones are gets, so the order is checked across both methods.
    for (int i = 0; i < 8; ++i)
        world.Probe("r" + std::to_string(i), i % 2 ? HttpMethod::Post : HttpMethod::Get, "/ok/" + std::to_string(i))
            ->RequestToBackend();
    // Ten frames are enough for a wrongly sent request to show in the server's count.
    world.StepFrames(10);
    EXPECT_EQ(server.RequestCount(), 0u);

    world.Configure(server.Port(), [](GameEnvironmentConfig& c) { c.IsVersionSupported = false; });
    world.StepFrames(10);
    EXPECT_EQ(server.RequestCount(), 0u) << "an unsupported configuration sends nothing";
    // Still all eight: an unsupported configuration holds the requests back and does not drop
    // them.
    EXPECT_EQ(world.Manager().QueuedCount(), 8u);

    world.Configure(server.Port());
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 8; }));
    // The extra frames would bring out a second callback for a request that has already been
    // reported.
    world.StepFrames(5);
    EXPECT_EQ(Names(world.reported), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}))
        << "one callback each, in queue order";
    for (const auto& r : world.reported)
        EXPECT_TRUE(r.success && r.isSuccess) << r.name;
    // The server builds the token from the path, so this shows that r3 received the answer to its
    // own request.
    EXPECT_EQ(world.reported[3].token, "t-/ok/3");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 8u);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].target, "/ok/" + std::to_string(i));
    EXPECT_EQ(server.MaxConcurrent(), 1) << "never more than one request on the wire";
    EXPECT_FALSE(world.Manager().HasRequestInFlight());
}

TEST_F(BackendQueueTest, AStartedConfigurationFetchPausesSendingUntilTheNextSupportedOne) {
    world.Configure(server.Port());
    world.Manager().OnFetchConfigStarted();
    // Starting a fetch drops the configuration but keeps the base address, so new requests can
    // still be built and wait in the queue.
    EXPECT_EQ(world.Manager().GameConfig(), nullptr);
    EXPECT_EQ(world.Manager().BaseBackendAPIUri(), "http://127.0.0.1:" + std::to_string(server.Port()));
    world.Probe("a", HttpMethod::Get, "/ok/a")->RequestToBackend();
    world.Probe("b", HttpMethod::Get, "/ok/b")->RequestToBackend();
    world.StepFrames(10);
    EXPECT_EQ(server.RequestCount(), 0u);
    world.Configure(server.Port());
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
    EXPECT_EQ(Names(world.reported), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BackendQueueTest, TheConfigurationSetsTimeOutsAndOnlyAGetIsRetried) {
    world.Configure(server.Port(), [](GameEnvironmentConfig& c) {
        c.RequestTimeOutSec = 7;
        c.ConnectionTimeOutSec = 3;
        c.MaxRetriesGetRequest = 2;
    });
    // Copies are stored, because the handler is given the request by reference and the values are
    // checked after it is done.
    std::vector<HttpRequest> seen;
    world.Manager().OnHTTPRequestCreatedBeforeSending.Subscribe(
        this, [&](NetworkBackendRequestBase&, HttpRequest& http) { seen.push_back(http); });
    EventCounter events(world.Manager());
    world.Probe("get", HttpMethod::Get, "/drop/get")->RequestToBackend();
    world.Probe("post", HttpMethod::Post, "/drop/post")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));

    // Two entries although the server sees four requests: the event comes once for each queued
    // request and is not repeated for a retry. A handler that changes the request therefore runs
    // before the first attempt and not between attempts.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].timeoutSeconds, 7.0);
    EXPECT_EQ(seen[0].connectTimeoutSeconds, 3.0);
    EXPECT_EQ(seen[0].maxRetries, 2);
    EXPECT_EQ(seen[1].maxRetries, 0);
    size_t gets = 0, posts = 0;
    // The conditional yields one of the two counters itself, which is then increased.
    for (const auto& r : server.Requests())
        (r.method == "GET" ? gets : posts)++;
    EXPECT_EQ(gets, 3u) << "a GET that got no answer is sent 1 + MaxRetriesGetRequest times";
    EXPECT_EQ(posts, 1u) << "a POST is never sent twice";
    // One for the get and one for the post. The two attempts of the get that were followed by a
    // retry raise nothing of their own.
    EXPECT_EQ(events.exception, 2);
    EXPECT_EQ(events.Total(), 2) << "one event per completion";
    for (const auto& r : world.reported)
        EXPECT_FALSE(r.success || r.hasAnswer) << r.name;
}

TEST_F(BackendQueueTest, TransportFailuresReportFailureOnceAndRaiseTheirEventThenTheQueueGoesOn) {
    BlackholePort blackhole;
    world.Configure(server.Port());
    // Shrink the configured seconds for the test, where the header stamp also runs.
    world.Manager().OnHTTPRequestCreatedBeforeSending.Subscribe(this,
                                                                [](NetworkBackendRequestBase&, HttpRequest& http) {
                                                                    // The handler changes the request itself, after the
                                                                    // configured values have been filled in, so these
                                                                    // shorter times are the ones used.
                                                                    http.timeoutSeconds = 0.3;
                                                                    http.connectTimeoutSeconds = 0.25;
                                                                    http.maxRetries = 0;
                                                                });
    EventCounter events(world.Manager());
    world.Probe("stall", HttpMethod::Post, "/stall")->RequestToBackend();
    // Built by hand because it needs another port than the one the world puts in front of its
    // probes.
    auto connect = std::make_shared<Korvel::Testing::ProbeRequest>(
        "connect", HttpMethod::Post, "http://127.0.0.1:" + std::to_string(blackhole.Port()) + "/x", &world.reported);
    connect->RequestToBackend();
    world.Probe("500", HttpMethod::Get, "/status/500")->RequestToBackend();
    world.Probe("after", HttpMethod::Get, "/ok/after")->RequestToBackend();
    // Both time-outs together take a little over half a second, well inside the limit of 5
    // seconds.
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 4; }, 5s));

    // The order also shows that each failure is finished before the next request goes out.
    EXPECT_EQ(Names(world.reported), (std::vector<std::string>{"stall", "connect", "500", "after"}));
    EXPECT_EQ(events.timeOut, 1);
    EXPECT_EQ(events.connectTimeOut, 1);
    EXPECT_EQ(events.failure, 1);
    EXPECT_EQ(events.lastStatus, 500);
    EXPECT_EQ(events.received, 1);
    // A status of 500 counts as a failure just like the two time-outs, and leaves the caller
    // without an answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(world.reported[i].success || world.reported[i].hasAnswer) << world.reported[i].name;
    EXPECT_TRUE(world.reported[3].success);
}

TEST_F(BackendQueueTest, AnswersThatAreNoEnvelopeFailWithoutACrash) {
    // The bodies go from plain text to an envelope that is right except for a number in place of
    // the token. The 500 nested lists are valid JSON, so they test the reader's handling of depth
    // and not of syntax.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"text", "not json at all"},
        {"null", "null"},
        {"list", "[1,2]"},
        {"string", "\"IsSuccess\""},
        {"truncated", R"({"IsSuccess":true,"Data":{"Token":)"},
        {"wrongtype", R"({"IsSuccess":"yes"})"},
        {"deep", std::string(500, '[') + std::string(500, ']')},
        {"empty", ""},
        {"datatype", R"({"IsSuccess":true,"Data":{"Token":42}})"}};
    for (const auto& [name, body] : bodies)
        server.SetBody(name, body);
    // The counterpart to the list above: a complete envelope that says no.
    server.SetBody("refused", R"({"IsSuccess":false,"ErrorCode":"2000404","Error":"no room"})");
    world.Configure(server.Port());
    EventCounter events(world.Manager());
    LogCapture log(world.Runtime().Logs());
    for (const auto& [name, body] : bodies)
        world.Probe(name, HttpMethod::Get, "/body/" + name)->RequestToBackend();
    world.Probe("refused", HttpMethod::Get, "/body/refused")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == bodies.size() + 1; }));

    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(world.reported[i].name, bodies[i].first);
        EXPECT_FALSE(world.reported[i].success || world.reported[i].hasAnswer) << bodies[i].first;
    }
    const Reported& refused = world.reported.back();
    EXPECT_TRUE(refused.success) << "a refusal in a readable envelope is the caller's to judge";
    EXPECT_FALSE(refused.isSuccess);
    // The received event comes for unreadable bodies as well, so nine of them and the refusal make
    // ten.
    EXPECT_EQ(events.received, static_cast<int>(bodies.size()) + 1);
    // Refused was queued last, so this is about its model, which could be read.
    EXPECT_TRUE(events.lastModelPresent);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "fail to deserialize a response from a request name: text"));
}

TEST_F(BackendQueueTest, ClearAllRequestsMidFlightCallsNothingAndTheQueueWorksAfter) {
    world.Configure(server.Port());
    EventCounter events(world.Manager());
    world.Probe("stalled", HttpMethod::Get, "/stall")->RequestToBackend();
    for (const char* name : {"q1", "q2", "q3"})
        world.Probe(name, HttpMethod::Get, std::string("/ok/") + name)->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount() == 1; }));
    // The stalled request is in flight and no longer counted as queued, which leaves q1 to q3.
    EXPECT_EQ(world.Manager().QueuedCount(), 3u);

    // The earlier count is taken first, so the test does not rely on it starting at 0.
    const int clears = world.Manager().ClearCount();
    world.Manager().ClearAllRequests();
    EXPECT_EQ(world.Manager().ClearCount(), clears + 1);
    EXPECT_FALSE(world.Manager().HasRequestInFlight());
    EXPECT_EQ(world.Manager().QueuedCount(), 0u);
    // A callback or a send that survived the clearing would come out in these frames.
    world.StepFrames(20);
    EXPECT_TRUE(world.reported.empty());
    EXPECT_EQ(events.Total(), 0);
    // Still the stalled one alone, so q1 to q3 never reached the server.
    EXPECT_EQ(server.RequestCount(), 1u);

    world.Probe("later", HttpMethod::Get, "/ok/later")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 1; }));
    EXPECT_EQ(world.reported[0].name, "later");
}

TEST_F(BackendQueueTest, ARestartInsideACallbackClearsTheQueueAndNothingIsReportedTwice) {
    world.Configure(server.Port());
    EventCounter events(world.Manager());
    world
        .Probe("first", HttpMethod::Get, "/ok/first",
               [&] {
                   // Runs while the manager is still completing "first". The queue is emptied
                   // under it, which drops both waiting requests, and the one added straight
                   // afterwards must survive.
                   world.Manager().ClearAllRequests();
                   world.Probe("fresh", HttpMethod::Get, "/ok/fresh")->RequestToBackend();
               })
        ->RequestToBackend();
    world.Probe("dropped1", HttpMethod::Get, "/ok/d1")->RequestToBackend();
    world.Probe("dropped2", HttpMethod::Get, "/ok/d2")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
    // More frames after the expected two, so a dropped request that was still sent would be
    // noticed.
    world.StepFrames(10);
    EXPECT_EQ(Names(world.reported), (std::vector<std::string>{"first", "fresh"}));
    EXPECT_EQ(events.received, 2) << "the completion's own event still comes, once";
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/ok/fresh");
}

TEST_F(BackendQueueTest, CancelAndDuplicateQueuing) {
    world.Configure(server.Port());
    LogCapture log(world.Runtime().Logs());
    auto inFlight = world.Probe("inflight", HttpMethod::Get, "/stall");
    auto queued = world.Probe("queued", HttpMethod::Get, "/ok/queued");
    auto kept = world.Probe("kept", HttpMethod::Get, "/ok/kept");
    inFlight->RequestToBackend();
    queued->RequestToBackend();
    kept->RequestToBackend();
    kept->RequestToBackend();  // refused: already queued
    // The second call changes nothing besides the log: "kept" is reported once below.
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "already requesting! Cannot call RequestToBackend() again"));
    ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount() == 1; }));

    // One cancel hits a request that is still waiting and the other the one on the wire. No frame
    // runs between them, so "queued" gets no chance to move up.
    queued->CancelTheRequest();
    inFlight->CancelTheRequest();
    EXPECT_FALSE(inFlight->IsRequesting());
    // Cancelling its neighbours must not touch a request that is still waiting.
    EXPECT_TRUE(kept->IsRequesting());
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 1; }));
    world.StepFrames(5);
    EXPECT_EQ(Names(world.reported), std::vector<std::string>{"kept"}) << "cancelled requests never report";
    // The stalled request and "kept". The one cancelled while it waited was not sent.
    EXPECT_EQ(server.RequestCount(), 2u);

    inFlight->CancelTheRequest();  // not requesting: a warning, nothing else
    EXPECT_TRUE(log.Contains(LogSeverity::Warning, "cannot CancelTheRequest() because it is not requesting"));
    // The same object is used again, so finishing a request must leave it ready for another round.
    kept->RequestToBackend();  // done: may be sent again
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
}

TEST_F(BackendQueueTest, ACallbackThatThrowsIsLoggedAndTheQueueGoesOn) {
    world.Configure(server.Port());
    EventCounter events(world.Manager());
    LogCapture log(world.Runtime().Logs());
    world.Probe("thrower", HttpMethod::Get, "/ok/t", [] { throw std::runtime_error("caller fault"); })
        ->RequestToBackend();
    world.Probe("next", HttpMethod::Get, "/ok/n")->RequestToBackend();
    // The thrower is in the list too, so its outcome had been recorded by the time its exception
    // was handled.
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "InvokeCurrentRequestReportResponseResult(). Message: caller fault"));
    // The thrower's own received event is still raised after its callback failed.
    EXPECT_EQ(events.received, 2);
}

TEST_F(BackendQueueTest, ARequestBuiltWithoutABaseAddressFailsItsSendWithoutAnEvent) {
    EventCounter events(world.Manager());
    std::vector<Reported> reported;
    // Built by hand with a bare path, since the world's probes get the base address put in front.
    auto early = std::make_shared<Korvel::Testing::ProbeRequest>("early", HttpMethod::Get,
                                                                 "/api/auth/verify-token-player", &reported);
    early->RequestToBackend();
    world.Configure(server.Port());
    // The caller is still told, once and with false, although nothing went out. Without that
    // report it would wait forever.
    ASSERT_TRUE(world.StepUntil([&] { return reported.size() == 1; }));
    EXPECT_FALSE(reported[0].success);
    EXPECT_EQ(events.Total(), 0);
    // The failed send frees the request again, so it does not stay marked as requesting.
    EXPECT_FALSE(early->IsRequesting());
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(BackendQueueTest, TheLocalServerSwitchRedirectsEveryConfiguration) {
    LogCapture log(world.Runtime().Logs());
    // The switch and its address are set before the configuration comes in, as that is when the
    // address is chosen.
    world.Manager().useLocalServer = true;
    world.Manager().localServerUri = "http://127.0.0.1:" + std::to_string(server.Port());
    world.Configure(1);  // a port nothing listens on
    EXPECT_TRUE(log.Contains(LogSeverity::Warning, "NetworkBackendManager: force using localServerUri which is "));
    EXPECT_EQ(world.Manager().BaseBackendAPIUri(), world.Manager().localServerUri);
}

TEST_F(BackendQueueTest, EveryRequestCarriesTheVersionAndTheBearerTokenOfItsSendingMoment) {
    world.Configure(server.Port());
    // Both requests are queued before this callback sets the token. The second still carries it,
    // so the header is written when a request is sent and not when it is created or queued.
    world.Probe("before", HttpMethod::Get, "/ok/1", [] { BackendAccessSettings::SetToken("tok-123"); })
        ->RequestToBackend();
    world.Probe("after", HttpMethod::Post, "/ok/2")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
        EXPECT_EQ(r.Header("client_version"), "1.0.0") << r.target;
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer ");
    EXPECT_EQ(requests[1].Header("Authorization"), "Bearer tok-123");
}

// Against the real local backend: the token request with the default access password, then a request that needs
// the token. Neither the password nor the token reaches the log.
TEST(BackendQueueLocalBackend, CreateTokenThenATokenRequest) {
    // Started before the world, whose configuration needs the port, and destroyed after it.
    Korvel::Services::Backend::BackendServer backend({});
    std::string error;
    ASSERT_TRUE(backend.Start(&error)) << error;
    QueueWorld world;
    // Opened before the first request, so the search at the end covers the whole exchange.
    LogCapture log(world.Runtime().Logs());
    world.Configure(backend.Port());
    EXPECT_EQ(BackendAccessSettings::AccessPassword(), "LOCAL_DEPLOYKEY");

    std::optional<std::string> token;
    bool called = false;
    std::make_shared<CreateTokenBackendRequest>([&](bool success, const CreateTokenBackendRequest::Answer* answer) {
        called = true;
        // The order matters: the answer is looked at just on success, and its data and token are
        // checked before they are read.
        if (success && answer->IsSuccess && answer->Data && answer->Data->Token) {
            token = *answer->Data->Token;
            BackendAccessSettings::SetToken(*token);
        }
    })->RequestToBackend();
    // Waits for the call and not for the token, so a refusal fails at the next line instead of
    // running into the time limit.
    ASSERT_TRUE(world.StepUntil([&] { return called; }));
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->empty());

    world.Probe("verify", HttpMethod::Get, "/api/auth/verify-token-player")->RequestToBackend();
    BackendAccessSettings::SetToken("not-a-token");
    world.Probe("refused", HttpMethod::Get, "/api/auth/verify-token-player")->RequestToBackend();
    // Each request carries the token of its own sending moment: the first went out at once, the second after it.
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 2; }));
    EXPECT_TRUE(world.reported[0].success && world.reported[0].isSuccess);
    // Here the refusal is an HTTP status, so the request itself fails. The refused envelope in the
    // earlier test counted as a success with IsSuccess false.
    EXPECT_FALSE(world.reported[1].success) << "a wrong token is answered 401";

    // The good token is put back to show that the refusal has no lasting effect on the queue.
    BackendAccessSettings::SetToken(*token);
    world.Probe("verify2", HttpMethod::Get, "/api/auth/verify-token-player")->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return world.reported.size() == 3; }));
    EXPECT_TRUE(world.reported[2].success && world.reported[2].isSuccess);
    // The backend sends back the token it was given, which proves that the header carried it
    // unchanged.
    EXPECT_EQ(world.reported[2].token, *token);

    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find(*token), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("LOCAL_DEPLOYKEY"), std::string::npos) << entry.message;
    }
}

TEST(BackendQueueLifetime, DestroyingTheManagerWithRequestsPendingCallsNothing) {
    MisbehavingServer server;
    std::vector<Reported> reported;
    {
        // The world lives in an inner block, so it is torn down while the server is still running.
        QueueWorld world;
        world.Configure(server.Port());
        world.Probe("stalled", HttpMethod::Get, "/stall")->RequestToBackend();
        world.Probe("queued", HttpMethod::Get, "/ok/q")->RequestToBackend();
        // Makes sure that one request is on the wire and one is waiting, so the destruction meets
        // both states.
        ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount() == 1; }));
        Korvel::Engine::Object::Destroy(world.Manager().gameObject());
        // Frames go on after the manager is destroyed, so a callback that outlived it would have
        // the chance to run.
        world.StepFrames(3);
        EXPECT_FALSE(NetworkBackendManager::IsAlive());
        EXPECT_TRUE(world.reported.empty());
    }
}

}  // namespace
