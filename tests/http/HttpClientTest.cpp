#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/http/HttpClient.h"
#include "tests/http/TestHttpServer.h"

namespace Korvel::Platform::Http {
namespace {

using namespace std::chrono_literals;
using Testing::TestHttpServer;
using Clock = std::chrono::steady_clock;

// Polls until `done` holds or `bound` passes; the bound keeps a broken client from hanging the suite.
template <class Predicate>
bool PollUntil(HttpClient& client, Predicate done, std::chrono::milliseconds bound = 3s) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        client.WaitForActivity(10ms);
        client.Poll();
    }
    return true;
}

std::optional<HttpResponse> Exchange(HttpClient& client, HttpRequest request, std::chrono::milliseconds bound = 3s) {
    std::optional<HttpResponse> result;
    client.Send(std::move(request), [&](const HttpResponse& response) { result = response; });
    if (!PollUntil(
            client, [&] { return result.has_value(); }, bound)) {
        return std::nullopt;
    }
    return result;
}

HttpRequest Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = 2.0;
    request.connectTimeoutSeconds = 1.0;
    return request;
}

HttpRequest Post(std::string url, std::vector<FormField> form, FormEncoding encoding = FormEncoding::Automatic) {
    HttpRequest request = Get(std::move(url));
    request.method = HttpMethod::Post;
    request.form = std::move(form);
    request.formEncoding = encoding;
    return request;
}

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free number, then closed.
uint16_t ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class HttpClientTest : public ::testing::Test {
protected:
    TestHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetSendsPercentEncodedQueryAndReadsTheWholeAnswer) {
    HttpRequest request = Get(server.Url("/api/Player/get_by_social"));
    request.query = {{"SocialId", "s 9&x=1"}, {"Social", "f\xC3\xA9"}, {"ConnectionId", "c7"}};
    const auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::Success);
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->statusText, "OK");
    EXPECT_EQ(response->FindHeader("x-test").value_or(""), "yes");
    EXPECT_EQ(response->attempts, 1);
    const std::string target = "/api/Player/get_by_social?SocialId=s%209%26x%3D1&Social=f%C3%A9&ConnectionId=c7";
    EXPECT_EQ(response->body, "echo " + target);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, target);
}

TEST_F(HttpClientTest, PostSendsUrlEncodedFormInOrder) {
    const auto response =
        Exchange(client, Post(server.Url("/api/Player/update_name"), {{"Id", "p1"}, {"Name", "Ann B&C"}}));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::Success);
    const auto recorded = server.Requests().at(0);
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(recorded.body, "Id=p1&Name=Ann%20B%26C");
    EXPECT_FALSE(recorded.Header("Expect").has_value());
}

TEST_F(HttpClientTest, PostSendsMultipartWhenAValueIsLong) {
    const std::string data = "{\"Score\":" + std::string(300, '7') + "}";
    const auto response = Exchange(client, Post(server.Url("/api/Match/end"), {{"PlayerId", "p1"}, {"Data", data}}));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::Success);
    const auto recorded = server.Requests().at(0);
    const std::string contentType = recorded.Header("Content-Type").value_or("");
    ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
    const std::string boundary = contentType.substr(contentType.find('=') + 1);
    const std::string& body = recorded.body;
    const size_t first = body.find("name=\"PlayerId\"\r\n\r\np1\r\n--" + boundary);
    const size_t second = body.find("name=\"Data\"\r\n\r\n" + data + "\r\n--" + boundary + "--");
    EXPECT_NE(first, std::string::npos) << body;
    EXPECT_NE(second, std::string::npos) << body;
    EXPECT_LT(first, second);
}

TEST_F(HttpClientTest, SendsRequestHeadersIncludingEmptyOnes) {
    HttpRequest request = Post(server.Url("/api/auth/create-token"), {});
    request.headers = {{"client_version", "1.4.0"}, {"Authorization", "Bearer "}, {"X-Empty", ""}};
    ASSERT_TRUE(Exchange(client, request));
    const auto recorded = server.Requests().at(0);
    EXPECT_EQ(recorded.Header("client_version").value_or("-"), "1.4.0");
    // curl trims the trailing blank of "Bearer "; the header still arrives.
    EXPECT_EQ(recorded.Header("Authorization").value_or("-"), "Bearer");
    EXPECT_EQ(recorded.Header("X-Empty").value_or("-"), "");
    EXPECT_EQ(recorded.body, "");
}

TEST_F(HttpClientTest, ClassifiesStatusErrorsAndKeepsTheirBody) {
    const auto notFound = Exchange(client, Get(server.Url("/status/404")));
    ASSERT_TRUE(notFound);
    EXPECT_EQ(notFound->outcome, HttpOutcome::HttpError);
    EXPECT_EQ(notFound->statusCode, 404);
    EXPECT_EQ(notFound->statusText, "Not Found");
    EXPECT_EQ(notFound->body, "status 404");

    HttpRequest retried = Get(server.Url("/status/500"));
    retried.maxRetries = 2;  // an answer is never retried
    const auto failed = Exchange(client, retried);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->outcome, HttpOutcome::HttpError);
    EXPECT_EQ(failed->statusCode, 500);
    EXPECT_EQ(failed->attempts, 1);
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(HttpClientTest, HeadReadsStatusAndHeadersWithoutBody) {
    HttpRequest request = Get(server.Url("/probe"));
    request.method = HttpMethod::Head;
    const auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::Success);
    EXPECT_EQ(response->body, "");
    EXPECT_EQ(server.Requests().at(0).method, "HEAD");
}

TEST_F(HttpClientTest, WholeTimeOutEndsAStalledAnswerAndIsRetriedWhenAsked) {
    HttpRequest request = Get(server.Url("/stall"));
    request.timeoutSeconds = 0.2;
    request.maxRetries = 1;
    const auto started = Clock::now();
    const auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::TimeOut) << response->errorMessage;
    EXPECT_EQ(response->statusCode, 0);
    EXPECT_EQ(response->attempts, 2);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_LT(Clock::now() - started, 1500ms);
}

TEST_F(HttpClientTest, LargerAnswerThanTheLimitFails) {
    HttpRequest request = Get(server.Url("/big/100000"));
    request.maxResponseBytes = 1000;
    const auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::Exception);
    EXPECT_EQ(response->body, "");
}

TEST(HttpClientConnect, RefusedConnectionIsAConnectionFailure) {
    HttpClient client;
    HttpRequest request = Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/health");
    request.maxRetries = 1;
    const auto response = Exchange(client, request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::ConnectionFailed) << response->errorMessage;
    EXPECT_EQ(response->attempts, 2);
    EXPECT_FALSE(response->errorMessage.empty());
}

// A listener that never accepts, with a backlog of 0 already filled: Linux drops further SYNs, so a connect
// attempt hangs until the connect time-out.
TEST(HttpClientConnect, ConnectTimeOutWhenTheListenerBacklogIsFull) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM, 0);
        fcntl(filler, F_SETFL, O_NONBLOCK);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(50ms);  // let the fillers' handshakes fill the queue

    HttpClient client;
    HttpRequest request = Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/health");
    request.connectTimeoutSeconds = 0.25;
    request.timeoutSeconds = 3.0;
    const auto started = Clock::now();
    const auto response = Exchange(client, request);
    const auto elapsed = Clock::now() - started;
    for (const int filler : fillers) {
        close(filler);
    }
    close(listener);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->outcome, HttpOutcome::ConnectTimeOut) << response->errorMessage;
    EXPECT_GE(elapsed, 200ms);
    EXPECT_LT(elapsed, 2s);
}

TEST_F(HttpClientTest, AbortInFlightDropsTheCallbackAndStaleIdsStayHarmless) {
    int calls = 0;
    HttpRequest request = Get(server.Url("/stall"));
    request.timeoutSeconds = 0.3;
    const HttpRequestId id = client.Send(request, [&](const HttpResponse&) { ++calls; });
    ASSERT_TRUE(PollUntil(client, [&] { return server.RequestCount() == 1; }));
    EXPECT_TRUE(client.IsPending(id));
    EXPECT_TRUE(client.Abort(id));
    EXPECT_FALSE(client.Abort(id));
    EXPECT_FALSE(client.IsPending(id));
    EXPECT_EQ(client.PendingCount(), 0u);

    // The freed slot is reused with a new generation: the stale id names nothing.
    std::optional<HttpResponse> second;
    const HttpRequestId next = client.Send(Get(server.Url("/next")), [&](const HttpResponse& r) { second = r; });
    EXPECT_EQ(next.slot, id.slot);
    EXPECT_NE(next, id);
    EXPECT_FALSE(client.Abort(id));
    EXPECT_TRUE(client.IsPending(next));
    ASSERT_TRUE(PollUntil(client, [&] { return second.has_value(); }));
    EXPECT_EQ(second->outcome, HttpOutcome::Success);
    EXPECT_FALSE(client.Abort(next));  // completed: harmless

    // Well past the aborted request's time-out: its callback never came.
    const auto until = Clock::now() + 400ms;
    while (Clock::now() < until) {
        client.Poll();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, CompletionsRunOnlyInsidePoll) {
    int calls = 0;
    HttpRequest broken = Get("ftp://127.0.0.1/file");
    const HttpRequestId brokenId = client.Send(broken, [&](const HttpResponse& response) {
        ++calls;
        EXPECT_EQ(response.outcome, HttpOutcome::Exception);
    });
    HttpRequest injected = Get(server.Url("/x"));
    injected.headers = {{"X-Evil", "a\r\nX-Injected: 1"}};
    client.Send(injected, [&](const HttpResponse& response) {
        ++calls;
        EXPECT_EQ(response.outcome, HttpOutcome::Exception);
    });
    std::thread::id callbackThread;
    const HttpRequestId goodId = client.Send(Get(server.Url("/ok")), [&](const HttpResponse&) {
        ++calls;
        callbackThread = std::this_thread::get_id();
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(client.IsPending(brokenId));
    client.WaitForActivity(20ms);  // waits, never delivers
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(PollUntil(client, [&] { return calls == 3; }));
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_FALSE(client.IsPending(goodId));
    EXPECT_EQ(server.RequestCount(), 1u);  // the malformed ones never left
}

TEST_F(HttpClientTest, CallbacksMaySendAndAbortAndAThrowingOneDoesNotStopTheOthers) {
    std::vector<std::string> lines;
    HttpClient logged([&](HttpClient::LogLevel, std::string_view line) { lines.emplace_back(line); });
    std::optional<HttpResponse> chained;
    HttpRequestId stalled = logged.Send(Get(server.Url("/stall")), [&](const HttpResponse&) { ADD_FAILURE(); });
    logged.Send(Get(server.Url("/first")), [&](const HttpResponse&) {
        EXPECT_TRUE(logged.Abort(stalled));
        logged.Send(Get(server.Url("/second")), [&](const HttpResponse& response) { chained = response; });
        throw std::runtime_error("handler failure");
    });
    ASSERT_TRUE(PollUntil(logged, [&] { return chained.has_value(); }));
    EXPECT_EQ(chained->body, "echo /second");
    EXPECT_EQ(logged.PendingCount(), 0u);
    const bool loggedThrow = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("handler failure") != std::string::npos;
    });
    EXPECT_TRUE(loggedThrow);
}

TEST_F(HttpClientTest, LogLinesCarryNoSecrets) {
    std::vector<std::string> lines;
    HttpClient logged([&](HttpClient::LogLevel, std::string_view line) { lines.emplace_back(line); });
    HttpRequest request = Post(server.Url("/api/auth/create-token"),
                               {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "TOP_SECRETVALUE"}});
    request.headers = {{"Authorization", "Bearer tok-abcdef"}};
    ASSERT_TRUE(Exchange(logged, request));
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("TOP_SECRETVALUE"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-abcdef"), std::string::npos) << line;
    }
    EXPECT_NE(lines.back().find("-> 200"), std::string::npos) << lines.back();
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsWithoutCallbacks) {
    int calls = 0;
    {
        HttpClient shortLived;
        shortLived.Send(Get(server.Url("/stall")), [&](const HttpResponse&) { ++calls; });
        shortLived.Send(Get(server.Url("/stall-too")), [&](const HttpResponse&) { ++calls; });
        EXPECT_TRUE(PollUntil(shortLived, [&] { return server.RequestCount() == 2; }));
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace Korvel::Platform::Http
