/*
 * Checks the backend mostly over real loopback sockets: the JSON envelope, issuing and checking
 * tokens, refusal of malformed input, connection limits, and start and stop. Fixture tests send
 * well-formed requests through the harness's HTTP client, while RawExchange writes exact bytes for
 * input such a client would not produce. Results are judged by answers, log lines and counts read
 * on the server's thread. Two tests compare a database change count before and after, so
 * IssueToken, which writes, must run before that baseline. Socket time-outs run in real time, but
 * token expiry follows a clock the test moves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services/backend/BackendSchema.h"
#include "services/backend/ResponseEnvelope.h"
#include "services/backend/RunBackend.h"
#include "tests/backend/BackendTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

using namespace std::chrono_literals;
using Platform::Http::FormEncoding;
using Platform::Http::HttpMethod;
using Platform::Http::HttpOutcome;
using Testing::BackendHarness;
using Testing::HeldConnection;
using Testing::ParseBody;
using Testing::RawExchange;

// Works on ordered_json because that type keeps members in document order; plain nlohmann::json
// would sort them and hide a change of order.
std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Compared as a whole vector, so an added, missing, renamed or moved envelope member fails the
// tests that use it.
const std::vector<std::string> kEnvelopeKeys = {"ClientId",  "action", "server_time", "result", "supported_clients",
                                                "IsSuccess", "Error",  "ErrorCode",   "Name",   "Data"};

TEST(Envelope, CarriesEveryMemberInOrderForSuccessAndFailure) {
    const BackendReply ok = Envelope::Success("create-token", {{"Token", "t"}}, 1234);
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(Keys(ok.body), kEnvelopeKeys);
    EXPECT_EQ(ok.body["IsSuccess"], true);
    EXPECT_TRUE(ok.body["Error"].is_null());
    EXPECT_TRUE(ok.body["ErrorCode"].is_null());
    EXPECT_EQ(ok.body["server_time"], 1234);
    EXPECT_EQ(ok.body["Name"], "create-token");
    EXPECT_EQ(ok.body["Data"]["Token"], "t");

    // The byte 0xFF never occurs in valid UTF-8, and nlohmann's dump throws on it by default. The
    // space after it also ends the hex escape.
    const BackendReply refused = Envelope::Failure(400, "x", ErrorCodes::kDefault, "bad \xFF input", 5);
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(Keys(refused.body), kEnvelopeKeys);
    EXPECT_EQ(refused.body["IsSuccess"], false);
    EXPECT_EQ(refused.body["ErrorCode"], "9999999");
    EXPECT_TRUE(refused.body["Data"].is_null());
    // Invalid UTF-8 in a text is replaced, not thrown.
    EXPECT_FALSE(ParseBody(Envelope::Serialize(refused)).is_discarded());
}

class BackendServerTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so a test starts with its own server,
    // clock and log, and its row counts do not depend on test order.
    BackendHarness backend;
};

TEST_F(BackendServerTest, HealthAnswersWithoutTokenAndHeadProbesWork) {
    const auto response = backend.Call(backend.Get("/health"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->FindHeader("Content-Type").value_or(""), "application/json; charset=utf-8");
    const auto body = ParseBody(response->body);
    EXPECT_EQ(Keys(body), kEnvelopeKeys);
    EXPECT_EQ(body["IsSuccess"], true);
    EXPECT_EQ(body["Data"]["Status"], "Ok");
    // Taken from the migration list, so adding a migration needs no edit here.
    EXPECT_EQ(body["Data"]["SchemaVersion"], static_cast<int>(BackendSchema::Migrations().size()));

    auto head = backend.Get("/HEALTH");  // paths match without regard to case
    head.method = HttpMethod::Head;
    const auto probed = backend.Call(head);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->statusCode, 200);
    EXPECT_EQ(probed->body, "");
}

TEST_F(BackendServerTest, CreateTokenWithTheRightPasswordIssuesAStoredTokenThatVerifies) {
    // Both encodings carry the same fields and must give the same result, which shows that the
    // endpoint does not depend on how the form was sent.
    for (const FormEncoding encoding : {FormEncoding::UrlEncoded, FormEncoding::Multipart}) {
        auto request = backend.CreateTokenRequest();
        request.formEncoding = encoding;
        const auto response = backend.Call(request);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->statusCode, 200);
        const auto body = ParseBody(response->body);
        EXPECT_EQ(body["IsSuccess"], true);
        EXPECT_EQ(body["Name"], "create-token");
        const std::string token = body["Data"].value("Token", "");
        EXPECT_EQ(token.size(), 64u);

        const auto verified = backend.Call(backend.Get("/api/auth/verify-token-player", token));
        ASSERT_TRUE(verified);
        EXPECT_EQ(verified->statusCode, 200);
        EXPECT_EQ(ParseBody(verified->body)["Data"]["Token"], token);
    }
    // One row for each pass of the loop: a second login leaves the first token in place, and
    // verifying adds no row.
    EXPECT_EQ(backend.TokenRows(), 2);
}

TEST_F(BackendServerTest, CreateTokenRefusesWrongValuesAndMissingFieldsWithoutWriting) {
    // Counts changes as well as rows, because an insert followed by a delete would leave the row
    // count at 0 yet still raise this number.
    const int64_t before = backend.DatabaseChanges();
    struct Case {
        std::vector<Platform::Http::FormField> form;
        int status;
    };
    // A field that is present but wrong gives 401, and an absent one gives 400. The empty password
    // counts as present, so it expects 401, while the form with no Password field at all expects
    // 400.
    const Case cases[] = {
        {{{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "WRONG_PASSWORDX"}}, 401},
        {{{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", ""}}, 401},
        {{{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "test_accessword"}}, 401},
        {{{"Credential", "Other"}, {"Username", "Peekaroo"}, {"Password", BackendHarness::kPassword}}, 401},
        {{{"Credential", "Peekaroo"}, {"Username", "Other"}, {"Password", BackendHarness::kPassword}}, 401},
        {{{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}}, 400},
        {{}, 400},
    };
    for (const Case& c : cases) {
        const auto response = backend.Call(backend.Post("/api/auth/create-token", c.form));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->statusCode, c.status);
        const auto body = ParseBody(response->body);
        EXPECT_EQ(body["IsSuccess"], false);
        EXPECT_FALSE(body["Error"].get<std::string>().empty());
        EXPECT_TRUE(body["Data"].is_null());
    }
    EXPECT_EQ(backend.DatabaseChanges(), before);
    EXPECT_EQ(backend.TokenRows(), 0);
}

TEST_F(BackendServerTest, TokenCheckRefusesMissingForeignAndExpiredTokens) {
    const std::string token = backend.IssueToken();
    ASSERT_FALSE(token.empty());
    // Sends exactly the given headers and returns the status, or -1 when no answer came, which
    // cannot match an expected status.
    const auto status = [&](std::vector<Platform::Http::HttpHeader> headers) {
        auto request = backend.Get("/api/auth/verify-token-player");
        request.headers = std::move(headers);
        const auto response = backend.Call(request);
        return response ? response->statusCode : -1;
    };
    EXPECT_EQ(status({}), 401);
    EXPECT_EQ(status({{"Authorization", "Bearer"}}), 401);
    EXPECT_EQ(status({{"Authorization", "Basic " + token}}), 401);
    // Has the 64 characters of a real token, so it is refused for being unknown and not for its
    // length. The next case is a real token with one character too many.
    EXPECT_EQ(status({{"Authorization", "Bearer " + std::string(64, 'a')}}), 401);
    EXPECT_EQ(status({{"Authorization", "Bearer " + token + "0"}}), 401);
    EXPECT_EQ(status({{"Authorization", "bearer " + token}}), 200);

    // Expiry is exclusive: with issue time T and lifetime L, the token still passes at T + L - 1
    // and is refused at T + L. Moving the clock in two steps pins both sides of that edge.
    backend.AdvanceClock(BackendHarness::kTokenLifetime - 1);
    EXPECT_EQ(status({{"Authorization", "Bearer " + token}}), 200);
    backend.AdvanceClock(1);
    EXPECT_EQ(status({{"Authorization", "Bearer " + token}}), 401);
}

TEST_F(BackendServerTest, UnknownEndpointsAndWrongMethodsGetEnvelopeErrors) {
    const auto unknown = backend.Call(backend.Get("/api/Player/nothing_here"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->statusCode, 404);
    const auto body = ParseBody(unknown->body);
    EXPECT_EQ(Keys(body), kEnvelopeKeys);
    EXPECT_EQ(body["IsSuccess"], false);
    EXPECT_EQ(body["Error"], "Unknown endpoint.");

    // The path exists but is meant for POST, so the answer is 405 and not the 404 of an unknown
    // path.
    const auto wrongMethod = backend.Call(backend.Get("/api/auth/create-token"));
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->statusCode, 405);
    EXPECT_EQ(ParseBody(wrongMethod->body)["IsSuccess"], false);
}

TEST_F(BackendServerTest, MalformedRequestsAreRefusedAndChangeNothing) {
    const std::string token = backend.IssueToken();
    ASSERT_FALSE(token.empty());
    // Taken after IssueToken, whose insert would otherwise count as a change made by the refused
    // requests.
    const int64_t before = backend.DatabaseChanges();
    // Deliberately lacks the blank line that ends the headers, so that cases can append their own.
    // "Connection: close" matters because RawExchange reads until the server closes.
    const std::string post = "POST /api/auth/create-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    // Derives Content-Length from the body, so the case fails for its content and not for a wrong
    // length.
    const auto withBody = [&](const std::string& contentType, const std::string& body) {
        return post + "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // The sizes are chosen against the harness limits of 8 * 1024 = 8192 header bytes and 64 *
    // 1024 = 65536 body bytes. 9000 and 70000 exceed them outright. Chunk sizes are hexadecimal:
    // 10000 is 65536 bytes and just fills the body limit, then the chunk of 10, which is 16 bytes,
    // crosses it. That shows the limit applies to the running total and not to a single chunk.
    const Case cases[] = {
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"header without colon", "GET /health HTTP/1.1\r\nHost: x\r\nBroken header\r\n\r\n", 400},
        {"bad content length", post + "Content-Length: ten\r\n\r\n", 400},
        {"bad chunk size", post + "Transfer-Encoding: chunked\r\n\r\nZZ\r\nabc\r\n0\r\n\r\n", 400},
        {"headers over the limit", "GET /health HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"declared body over the limit", post + "Content-Length: 70000\r\n\r\n", 413},
        {"chunked body over the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + std::string(0x10000, 'a') + "\r\n10\r\n" +
             std::string(16, 'a') + "\r\n0\r\n\r\n",
         413},
        {"bad percent encoding", withBody("application/x-www-form-urlencoded", "Credential=%ZZ&Password=x"), 400},
        {"truncated percent encoding", withBody("application/x-www-form-urlencoded", "Password=%4"), 400},
        {"unsupported content type", withBody("text/plain", "Password=x"), 415},
        {"body without content type", post + "Content-Length: 3\r\n\r\nabc", 415},
        {"multipart without boundary", withBody("multipart/form-data", "--b\r\n\r\nx\r\n--b--"), 400},
        {"multipart unterminated",
         withBody("multipart/form-data; boundary=b",
                  "--b\r\nContent-Disposition: form-data; name=\"Password\"\r\n\r\nx"),
         400},
        {"multipart part without name",
         withBody("multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--"), 400},
        {"missing fields", withBody("application/x-www-form-urlencoded", "Credential=Peekaroo"), 400},
        {"malformed query", "GET /health?a=%2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
        {"unknown endpoint with a body", "POST /api/nope HTTP/1.1\r\nContent-Length: 1\r\nConnection: close\r\n\r\n{",
         404},
        {"token checked before the query",
         "GET /api/auth/verify-token-player?x=%zz HTTP/1.1\r\nConnection: close\r\n\r\n", 401},
    };
    for (const Case& c : cases) {
        const Testing::RawAnswer answer = RawExchange(backend.Port(), c.bytes);
        EXPECT_EQ(answer.status, c.status) << c.what << "\n" << answer.head;
        const auto body = ParseBody(answer.body);
        EXPECT_EQ(Keys(body), kEnvelopeKeys) << c.what << ": " << answer.body;
        // The default is true, so an envelope without IsSuccess fails the check too.
        EXPECT_EQ(body.value("IsSuccess", true), false) << c.what;
        // Still alive after each.
        const auto health = backend.Call(backend.Get("/health"));
        ASSERT_TRUE(health) << "server gone after: " << c.what;
        EXPECT_EQ(health->statusCode, 200) << c.what;
    }
    EXPECT_EQ(backend.DatabaseChanges(), before);
    const auto stillValid = backend.Call(backend.Get("/api/auth/verify-token-player", token));
    ASSERT_TRUE(stillValid);
    EXPECT_EQ(stillValid->statusCode, 200);
}

TEST_F(BackendServerTest, PipelinedRequestsAreAnsweredInOrderAndConnectionsAreServedConcurrently) {
    // An idle connection that has sent half a request does not hold up anyone else.
    const std::string partial = "GET /health HTTP/1.1\r\nHost: x\r\n";
    // Needs its own thread because RawExchange blocks until the server closes the connection, and
    // this request never completes.
    std::thread idle([&] { RawExchange(backend.Port(), partial); });
    // Gives the thread time to connect and send, so the half request is already pending when the
    // timed exchange starts.
    std::this_thread::sleep_for(20ms);
    const auto started = std::chrono::steady_clock::now();
    // The first request leaves the connection open and the second closes it. RawExchange splits at
    // the first blank line only, so the status is that of the first answer, and the whole second
    // answer lies in the body after the first JSON text.
    const Testing::RawAnswer pipelined = RawExchange(
        backend.Port(),
        "GET /health HTTP/1.1\r\nHost: x\r\n\r\nGET /api/nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(pipelined.status, 200);
    const size_t second = pipelined.body.find("HTTP/1.1 404");
    EXPECT_NE(second, std::string::npos) << pipelined.body;
    idle.join();  // ends with the server's idle time-out
}

TEST_F(BackendServerTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody) {
    const std::string form = std::string("Credential=Peekaroo&Username=Peekaroo&Password=") + BackendHarness::kPassword;
    // The interim 100 answer has no body, so RawExchange takes it as the head and leaves the final
    // answer in the body. The form is sent without waiting for the 100, so this checks the order
    // of the answers and not that the server holds back.
    const Testing::RawAnswer answer =
        RawExchange(backend.Port(),
                    "POST /api/auth/create-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(answer.status, 100);
    EXPECT_EQ(answer.body.rfind("HTTP/1.1 200 OK", 0), 0u) << answer.body;
    EXPECT_NE(answer.body.find("\"IsSuccess\":true"), std::string::npos) << answer.body;
}

TEST_F(BackendServerTest, LogsNeverCarryThePasswordOrTokens) {
    const std::string token = backend.IssueToken();
    ASSERT_FALSE(token.empty());
    // Together with the token request above, these calls put secrets in the form, the
    // Authorization header and the query string, both on accepted and on refused requests.
    backend.Call(backend.CreateTokenRequest("WRONG_PASSWORDX"));
    backend.Call(backend.Get("/api/auth/verify-token-player?Password=QUERYSECRET", token));
    const auto lines = backend.LogLines();
    // Without any lines the loop below would pass without checking anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        for (const std::string& secret : {std::string(BackendHarness::kPassword), token, std::string("WRONG_PASSWORDX"),
                                          std::string("QUERYSECRET")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Idle sockets from one process up to the connection cap, the server's defaults otherwise: a request still gets
// its answer.
TEST(BackendConnectionCap, IdleSocketsDoNotStarveTheServer) {
    // Undoes the harness's short 0.5 s idle time-out, so the held sockets are not simply dropped
    // by it, and shortens the busy one to keep the test quick.
    BackendHarness backend([](BackendSettings& settings) {
        settings.idleTimeoutSeconds = BackendSettings{}.idleTimeoutSeconds;
        settings.busyIdleTimeoutSeconds = 0.3;
    });
    // Owns the sockets until the test ends; destroying a HeldConnection closes it and would free a
    // place.
    std::vector<std::unique_ptr<HeldConnection>> idle;
    for (size_t i = 0; i < BackendSettings{}.maxConnections; ++i) {
        idle.push_back(std::make_unique<HeldConnection>(backend.Port()));
        ASSERT_TRUE(idle.back()->Connected());
    }
    // Longer than the 0.3 s busy time-out, so the silent sockets have waited long enough to give
    // way when the request arrives.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(RawExchange(backend.Port(), "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status, 200);
}

// At the cap a new connection takes the place of the one that has waited longest for a request header, once that
// wait reaches the busy idle time-out; before that it is answered 503 with an envelope.
TEST(BackendConnectionCap, AFullServerEvictsTheLongestWaitingOrAnswers503) {
    BackendHarness backend([](BackendSettings& settings) {
        settings.maxConnections = 4;
        settings.idleTimeoutSeconds = 30;
        settings.busyIdleTimeoutSeconds = 0.3;
    });
    const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    HeldConnection first(backend.Port());  // below three quarters of the cap: the long idle time-out
    HeldConnection second(backend.Port());
    {
        HeldConnection third(backend.Port());  // near the cap: the busy idle time-out
        HeldConnection fourth(backend.Port());
        const Testing::RawAnswer busy = RawExchange(backend.Port(), request);
        EXPECT_EQ(busy.status, 503) << busy.head;
        const auto envelope = ParseBody(busy.body);
        ASSERT_TRUE(envelope.is_object()) << busy.body;
        EXPECT_EQ(envelope["IsSuccess"], false);
        // Three quarters of 4 is 3, so the third and fourth connections get the 0.3 s time-out and
        // close by themselves, while the first two keep 30 s. Waiting for this also takes the
        // first two past 0.3 s.
        EXPECT_TRUE(third.ClosedByServer(1s));
        EXPECT_TRUE(fourth.ClosedByServer(1s));
    }
    // Fills the two freed places, so the server holds four connections again and the next request
    // has to evict one.
    HeldConnection fifth(backend.Port());
    HeldConnection sixth(backend.Port());
    EXPECT_EQ(RawExchange(backend.Port(), request).status, 200);
    EXPECT_TRUE(first.ClosedByServer(500ms));
    // This one has also waited past the busy time-out, but one new connection needs one place, so
    // only the oldest goes.
    EXPECT_FALSE(second.ClosedByServer(100ms));
}

TEST(BackendServerLifecycle, StopsCleanlyWithOpenConnectionsAndRestartsOnANewPort) {
    BackendServer server(BackendSettings{});
    ASSERT_TRUE(server.Start());
    const uint16_t port = server.Port();
    EXPECT_NE(port, 0);
    EXPECT_TRUE(server.Start());  // already running: nothing happens
    EXPECT_EQ(server.Port(), port);
    // An unfinished request keeps a connection open while Stop runs.
    std::thread idle([&] { RawExchange(port, "GET /health HTTP/1.1\r\n"); });
    std::this_thread::sleep_for(20ms);
    const auto started = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    EXPECT_EQ(server.Port(), 0);
    // A stopped server reports false and must not run the task; ADD_FAILURE would record it if it
    // did.
    EXPECT_FALSE(server.RunOnServerThread([](BackendContext&) { ADD_FAILURE(); }));
    // Joined before port goes out of scope, since the thread reads it by reference.
    idle.join();

    ASSERT_TRUE(server.Start());
    // Asks for the port the restarted server now holds, so Start must fail, fill in the error and
    // leave the object not running.
    BackendServer second(BackendSettings{.port = server.Port()});
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(second.IsRunning());
}

TEST(RunBackend, ServesUntilAskedToStopAndFailsOnAPortInUse) {
    // Shared with the runner thread, hence atomic; a port of 0 means not listening yet. The plain
    // result is read only after join, which orders the access.
    std::atomic<bool> stop{false};
    std::atomic<uint16_t> port{0};
    int result = -1;
    std::thread runner([&] { result = RunBackend(BackendSettings{}, stop, [&](uint16_t bound) { port = bound; }); });
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (port == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(port.load(), 0) << "never listened";
    EXPECT_EQ(RawExchange(port, "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n").status, 200);

    std::vector<std::string> errors;
    BackendSettings busy;
    busy.port = port;
    busy.logger = [&](BackendLogLevel, std::string_view line) { errors.emplace_back(line); };
    // Runs on the test's own thread while stop is still false, so it comes back only because the
    // port is taken. The failure reaches the caller as exit code 1 and through the logger.
    EXPECT_EQ(RunBackend(busy, stop), 1);
    EXPECT_FALSE(errors.empty());

    // Has to be set before the join, because RunBackend on the runner thread serves until it sees
    // this flag.
    stop = true;
    runner.join();
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace Korvel::Services::Backend
