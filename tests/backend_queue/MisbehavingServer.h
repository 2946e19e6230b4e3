#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

// A small HTTP/1.1 server on 127.0.0.1 that answers the way a backend should not, one connection per request
// ("Connection: close"), each on a thread of its own. Records every request it reads. By path (query ignored):
//   /stall...      never answers; the connection stays open until the server stops
//   /drop...       closes the connection without answering
//   /status/<n>    answers status n with an envelope body
//   /body/<name>   answers 200 with the body set by SetBody(name, ...)
//   anything else  answers 200 with a success envelope whose Data is {"Token": "t-<target>"}
// Answers wait `answerDelayMs` first, so overlapping requests would be seen in MaxConcurrent().
class MisbehavingServer {
public:
    struct Recorded {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::optional<std::string> Header(const std::string& name) const;
    };

    explicit MisbehavingServer(int answerDelayMs = 0);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    uint16_t Port() const;
    void SetBody(const std::string& name, const std::string& body);
    std::vector<Recorded> Requests() const;
    size_t RequestCount() const;
    // The most requests that were read and not yet answered (or closed) at one time.
    int MaxConcurrent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// A listening port that never accepts, with its backlog already full: connecting to it hangs until the connect
// time-out (Linux drops further SYNs).
class BlackholePort {
public:
    BlackholePort();
    ~BlackholePort();
    BlackholePort(const BlackholePort&) = delete;
    BlackholePort& operator=(const BlackholePort&) = delete;
    uint16_t Port() const { return port; }

private:
    int listener = -1;
    std::vector<int> fillers;
    uint16_t port = 0;
};

}  // namespace Korvel::Testing
