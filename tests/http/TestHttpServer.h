#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvel::Platform::Http::Testing {

// A tiny HTTP/1.1 server on 127.0.0.1 for the client's tests, serving on its own thread. It records every request
// and answers by path:
//   /stall...        reads the request and never answers (the connection stays open until the server stops)
//   /status/<code>   answers that status with the body "status <code>"
//   /big/<bytes>     answers 200 with a body of that many "x"
//   anything else    answers 200 with the header "X-Test: yes" and the body "echo " + the target
class TestHttpServer {
public:
    struct Recorded {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        std::optional<std::string> Header(std::string_view name) const;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t Port() const;
    std::string Url(std::string_view path) const;
    std::vector<Recorded> Requests() const;
    size_t RequestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Platform::Http::Testing
