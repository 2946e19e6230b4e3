#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "services/backend/BackendServer.h"

namespace Korvel::Services::Backend::Testing {

// A raw answer read from a socket: the status of its first line, and its body.
struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
};

// Sends `bytes` as they are on a fresh connection and reads until the server closes it (bounded by 2 s).
RawAnswer RawExchange(uint16_t port, const std::string& bytes);

// A connection the test holds open, sending only what it is told to.
class HeldConnection {
public:
    explicit HeldConnection(uint16_t port);
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    bool Connected() const { return fd >= 0; }
    void Send(const std::string& bytes);
    // Whether the server ends the connection within `wait` (what it sends before is dropped).
    bool ClosedByServer(std::chrono::milliseconds wait);

private:
    int fd = -1;
};

// A backend on an in-memory database with a clock the test moves, and a log it can read. `adjust` may change
// the test's settings before the server starts.
class BackendHarness {
public:
    explicit BackendHarness(const std::function<void(BackendSettings&)>& adjust = {});
    ~BackendHarness();

    BackendServer& Server() { return *server; }
    uint16_t Port() const { return server->Port(); }
    std::string Url(const std::string& path) const { return server->BaseUrl() + path; }

    // Sends through the real HTTP client and pumps it until the answer arrives (bounded by 3 s).
    std::optional<Platform::Http::HttpResponse> Call(Platform::Http::HttpRequest request);
    Platform::Http::HttpRequest Get(const std::string& path, const std::string& token = "") const;
    Platform::Http::HttpRequest Post(const std::string& path, std::vector<Platform::Http::FormField> form) const;
    // The right create-token form, with another password when given.
    Platform::Http::HttpRequest CreateTokenRequest(const std::string& password = kPassword) const;
    // A token from create-token with the right password; empty when that failed.
    std::string IssueToken();

    // Rows the database changed so far (read on the server thread).
    int64_t DatabaseChanges();
    int64_t TokenRows();
    std::vector<std::string> LogLines() const;
    void AdvanceClock(int64_t seconds) { now += seconds; }

    static constexpr const char* kPassword = "TEST_ACCESSWORD";
    static constexpr int64_t kTokenLifetime = 3600;

private:
    std::atomic<int64_t> now{1'700'000'000};
    mutable std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<BackendServer> server;
    Platform::Http::HttpClient client;
};

// The answer body as JSON; a discarded value when it is not JSON.
nlohmann::ordered_json ParseBody(const std::string& body);

}  // namespace Korvel::Services::Backend::Testing
