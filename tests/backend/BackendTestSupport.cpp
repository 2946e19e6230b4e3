/*
 * Provides the sockets, HTTP calls and running server that the backend tests share. BackendHarness
 * starts a BackendServer with small limits and a clock and logger of its own, and turns the
 * asynchronous client into blocking calls. HeldConnection and RawExchange bypass that client, to
 * keep a socket open or to send exact bytes. The server works on its own thread, so the clock is
 * read atomically, log lines are guarded by a mutex, and database counts are fetched by a task run
 * on the server's thread.
 */
#include "tests/backend/BackendTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"

namespace Korvel::Services::Backend::Testing {

using namespace std::chrono_literals;
using Platform::Http::FormField;
using Platform::Http::HttpMethod;
using Platform::Http::HttpRequest;
using Platform::Http::HttpResponse;

namespace {

// A connected socket to the loopback port with 2 s send and receive time-outs; -1 when the connect failed.
int ConnectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // On failure the descriptor is closed here, so a caller that gets -1 has nothing to release.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HeldConnection::HeldConnection(uint16_t port) : fd(ConnectLoopback(port)) {}

HeldConnection::~HeldConnection() {
    if (fd >= 0) {
        close(fd);
    }
}

void HeldConnection::Send(const std::string& bytes) {
    if (fd >= 0) {
        // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return;
        // otherwise SIGPIPE could end the test process.
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
}

// Waits up to the given time for the server to end the connection. Data that arrives meanwhile is
// read and thrown away. A connection that never opened counts as closed.
bool HeldConnection::ClosedByServer(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char chunk[4096];
    while (fd >= 0) {
        // Recomputed on each pass from a fixed deadline, so incoming data cannot stretch the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        const ssize_t n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        // 0 is an orderly close, and an error such as a reset also means the connection is gone.
        // The would-block errors only mean there was nothing to read after all, so the loop polls
        // again.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return true;
        }
    }
    return true;
}

// Sends the bytes, then reads until the server closes, an error occurs or 2 s pass without data. A
// request that leaves the connection open therefore makes the call last until one of these
// happens. A failed connect returns the untouched default answer.
RawAnswer RawExchange(uint16_t port, const std::string& bytes) {
    RawAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return answer;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // the server may stop reading once it has refused the request
        }
        sent += static_cast<size_t>(n);
    }
    std::string received;
    char chunk[4096];
    while (true) {
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            break;
        }
        received.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    const size_t headEnd = received.find("\r\n\r\n");
    // Without a blank line headEnd is npos, so the whole text becomes the head and the body stays
    // empty.
    answer.head = received.substr(0, headEnd);
    if (headEnd != std::string::npos) {
        answer.body = received.substr(headEnd + 4);
    }
    // In "HTTP/1.1 200 OK" the version and space take positions 0 to 8, so the three status digits
    // start at 9.
    if (received.rfind("HTTP/1.", 0) == 0 && received.size() > 12) {
        answer.status = std::stoi(received.substr(9, 3));
    }
    return answer;
}

nlohmann::ordered_json ParseBody(const std::string& body) {
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // tests can check with is_discarded.
    return nlohmann::ordered_json::parse(body, nullptr, false);
}

BackendHarness::BackendHarness(const std::function<void(BackendSettings&)>& adjust) {
    BackendSettings settings;
    settings.accessPassword = kPassword;
    settings.tokenLifetimeSeconds = kTokenLifetime;
    settings.maxBodyBytes = 64 * 1024;
    settings.maxHeaderBytes = 8 * 1024;
    settings.idleTimeoutSeconds = 0.5;
    // This callback and the logger capture this and run while the server works, so the harness
    // must stay at one address and outlive the running server.
    settings.clock = [this] { return now.load(); };
    settings.logger = [this](BackendLogLevel, std::string_view line) {
        std::lock_guard lock(logMutex);
        logLines.emplace_back(line);
    };
    settings.logLevel = BackendLogLevel::Debug;  // every line a test might look for a leaked secret in
    // Applied after the defaults above and before the server is built, so a test can override any
    // of them.
    if (adjust) {
        adjust(settings);
    }
    server = std::make_unique<BackendServer>(settings);
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(server->Start(&error)) << error;
}

BackendHarness::~BackendHarness() {
    // Stopped before the members are destroyed, since the server's callbacks still use the clock
    // and the log.
    server->Stop();
}

// Blocks by polling the client until the callback has filled the result, or returns nullopt after
// 3 s. That outlasts the 2 s request time-out set in Get.
std::optional<HttpResponse> BackendHarness::Call(HttpRequest request) {
    std::optional<HttpResponse> result;
    client.Send(std::move(request), [&](const HttpResponse& response) { result = response; });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        client.WaitForActivity(10ms);
        client.Poll();
    }
    return result;
}

// Leaves the method at HttpRequest's default; Post builds on this and replaces it. An empty token
// sends no Authorization header at all.
HttpRequest BackendHarness::Get(const std::string& path, const std::string& token) const {
    HttpRequest request;
    request.url = Url(path);
    request.timeoutSeconds = 2.0;
    request.connectTimeoutSeconds = 1.0;
    if (!token.empty()) {
        request.headers.push_back({"Authorization", "Bearer " + token});
    }
    return request;
}

HttpRequest BackendHarness::Post(const std::string& path, std::vector<FormField> form) const {
    HttpRequest request = Get(path);
    request.method = HttpMethod::Post;
    request.form = std::move(form);
    return request;
}

HttpRequest BackendHarness::CreateTokenRequest(const std::string& password) const {
    return Post("/api/auth/create-token",
                {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", password}});
}

// Logs in with the default password and returns an empty string on any failure, which callers
// check before using the token.
std::string BackendHarness::IssueToken() {
    const auto response = Call(CreateTokenRequest());
    if (!response || response->statusCode != 200) {
        return "";
    }
    const auto body = ParseBody(response->body);
    // The types are tested first because value() throws when called on something that is not an
    // object.
    return body.is_object() && body["Data"].is_object() ? body["Data"].value("Token", "") : "";
}

// Stays -1 when the task did not run, so a stopped server is not mistaken for an unchanged
// database.
int64_t BackendHarness::DatabaseChanges() {
    int64_t changes = -1;
    server->RunOnServerThread([&](BackendContext& context) { changes = context.database.TotalChanges(); });
    return changes;
}

int64_t BackendHarness::TokenRows() {
    int64_t rows = -1;
    server->RunOnServerThread([&](BackendContext& context) {
        // The statement lives inside the task, so it is prepared, stepped and finalized on the
        // server's thread.
        Statement count(context.database, "SELECT COUNT(*) FROM api_tokens");
        rows = count.Step() ? count.ColumnInt(0) : -1;
    });
    return rows;
}

// Returns a copy made under the lock, so callers can walk it while the server goes on logging.
std::vector<std::string> BackendHarness::LogLines() const {
    std::lock_guard lock(logMutex);
    return logLines;
}

}  // namespace Korvel::Services::Backend::Testing
