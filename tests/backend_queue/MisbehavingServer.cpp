/*
 * Runs a small HTTP server on a loopback port that records what it receives and answers, delays or
 * withholds a reply according to the request path. One thread accepts connections and gives each
 * to a worker, which reads a single request, records it under the mutex, picks a behaviour and
 * closes the connection. Waiting loops wake at short intervals to check the stopping flag, which
 * lets the destructor set it and then join the threads. BlackholePort is independent of this: it
 * listens but never accepts, and fills its own queue.
 */
#include "MisbehavingServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace Korvel::Testing {

namespace {
// HTTP header names ignore case, so both the public lookup and the Content-Length search use this.
// The size check keeps b[i] in range, and the unsigned char casts matter because std::tolower is
// undefined for negative values other than EOF.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One send may take only part of the data, so the loop continues from the first unsent byte. On
// failure the rest is dropped silently, and MSG_NOSIGNAL turns a closed peer into an error return
// instead of a SIGPIPE that would end the test process.
void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Content-Length counts bytes, not characters, so UTF-8 bodies are framed correctly. Status 503,
// for example, gives "HTTP/1.1 503 Failure".
std::string Answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Failure") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}
}  // namespace

// The first match wins when a header is repeated, and nullopt tells a missing header from one with
// an empty value.
std::optional<std::string> MisbehavingServer::Recorded::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringCase(key, name))
            return value;
    return std::nullopt;
}

// The mutex guards workers, requests, bodies, open and maxOpen. The listener, port and delay are
// set before the acceptor starts and stay fixed while threads run, so they are read without it.
struct MisbehavingServer::Impl {
    int listener = -1;
    uint16_t port = 0;
    int answerDelayMs = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::vector<std::thread> workers;
    std::vector<Recorded> requests;
    std::map<std::string, std::string> bodies;
    int open = 0;
    int maxOpen = 0;

    void AcceptLoop() {
        while (!stopping) {
            // Polling for 20 ms, instead of blocking in accept, lets the loop notice stopping when
            // no client connects.
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::lock_guard lock(mutex);
            // Finished workers stay in the vector until the destructor joins them, because
            // destroying a joinable std::thread terminates the program.
            workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads one request; false when the peer went away first.
    bool Read(int fd, Recorded& out) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t length = 0;
        while (!stopping) {
            // The 4 is the length of the blank-line marker. With headEnd at 100 and a
            // Content-Length of 20, reading ends once 124 bytes are in; without that header,
            // length stays 0 and the head alone completes the request.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length)
                break;
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(n));
            // The head is parsed once, when its end first appears in the gathered data; later
            // chunks only extend the body.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                size_t lineEnd = data.find("\r\n");
                const std::string line = data.substr(0, lineEnd);
                const size_t space = line.find(' ');
                out.method = line.substr(0, space);
                // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 10 - 3 - 1 =
                // 6 characters from position 4: "/a?b=1".
                out.target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
                size_t at = lineEnd + 2;
                // The last header ends exactly at headEnd, so at then becomes headEnd + 2 and the
                // loop stops. A request without headers skips it altogether.
                while (at < headEnd) {
                    const size_t end = data.find("\r\n", at);
                    const std::string header = data.substr(at, end - at);
                    const size_t colon = header.find(':');
                    std::string name = header.substr(0, colon);
                    std::string value = colon == std::string::npos ? "" : header.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ')
                        value.erase(0, 1);
                    // This has to come before the moves below, which leave name and value
                    // unspecified.
                    if (EqualsIgnoringCase(name, "Content-Length"))
                        length = std::stoul(value);
                    out.headers.emplace_back(std::move(name), std::move(value));
                    at = end + 2;
                }
            }
        }
        // Reached when the server stops before a full head has arrived.
        if (headEnd == std::string::npos)
            return false;
        out.body = data.substr(headEnd + 4, length);
        return true;
    }

    void Serve(int fd) {
        Recorded request;
        if (!Read(fd, request)) {
            ::close(fd);
            return;
        }
        // The query is cut off only for choosing a behaviour; the recorded target and the default
        // answer keep it.
        std::string path = request.target.substr(0, request.target.find('?'));
        std::optional<std::string> preset;
        {
            std::lock_guard lock(mutex);
            // Recording comes before the delay and the answer, so tests can also see requests that
            // are stalled or dropped.
            requests.push_back(request);
            // A request counts as open from here until its answer is finished, so the peak
            // includes delayed and stalled ones but not connections still sending their request.
            maxOpen = std::max(maxOpen, ++open);
            if (path.rfind("/body/", 0) == 0) {
                auto found = bodies.find(path.substr(6));
                // The body is copied under the lock, so a later SetBody does not affect this
                // answer. A name that was never set gives status 200 with an empty body.
                preset = found != bodies.end() ? found->second : std::string{};
            }
        }
        if (answerDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answerDelayMs));
        if (path.rfind("/stall", 0) == 0) {
            while (!stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (path.rfind("/drop", 0) == 0) {
            // nothing: the connection closes unanswered
        } else if (path.rfind("/status/", 0) == 0) {
            // The number after the prefix becomes the status, so "/status/503" answers 503.
            SendAll(fd, Answer(std::stoi(path.substr(8)), R"({"IsSuccess":false,"ErrorCode":"9999999"})"));
        } else if (preset) {
            SendAll(fd, Answer(200, *preset));
        } else {
            // The token repeats the full target, so "/x?y=1" returns "t-/x?y=1" and a test can
            // match each answer to its request.
            SendAll(fd,
                    Answer(200, R"({"ClientId":0,"IsSuccess":true,"Error":null,"Name":"probe","Data":{"Token":"t-)" +
                                    request.target + "\"}}"));
        }
        {
            std::lock_guard lock(mutex);
            --open;
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
};

MisbehavingServer::MisbehavingServer(int answerDelayMs) : impl(std::make_unique<Impl>()) {
    impl->answerDelayMs = answerDelayMs;
    impl->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(impl->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays zero, which asks the system for a free one; getsockname then tells which was
    // given.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(impl->listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &length);
    impl->port = ntohs(address.sin_port);
    // The thread starts last because it uses the listener at once.
    impl->acceptor = std::thread([this] { impl->AcceptLoop(); });
}

MisbehavingServer::~MisbehavingServer() {
    impl->stopping = true;
    // Joining the acceptor first guarantees that no worker is added after the swap below.
    impl->acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(impl->mutex);
        workers.swap(impl->workers);
    }
    // The joins happen without the lock, since a worker needs the mutex to finish and would
    // otherwise deadlock with this thread.
    for (auto& worker : workers)
        worker.join();
    ::close(impl->listener);
}

uint16_t MisbehavingServer::Port() const {
    return impl->port;
}

void MisbehavingServer::SetBody(const std::string& name, const std::string& body) {
    std::lock_guard lock(impl->mutex);
    impl->bodies[name] = body;
}

// Returns a copy taken under the lock, so callers can walk it while workers go on adding requests.
std::vector<MisbehavingServer::Recorded> MisbehavingServer::Requests() const {
    std::lock_guard lock(impl->mutex);
    return impl->requests;
}

size_t MisbehavingServer::RequestCount() const {
    std::lock_guard lock(impl->mutex);
    return impl->requests.size();
}

int MisbehavingServer::MaxConcurrent() const {
    std::lock_guard lock(impl->mutex);
    return impl->maxOpen;
}

BlackholePort::BlackholePort() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // The fillers are non-blocking, so connect returns at once even if its handshake cannot
    // complete. They stay open to hold their places in the queue, which leaves later clients
    // waiting to connect.
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the fillers' handshakes fill the queue
}

BlackholePort::~BlackholePort() {
    for (const int filler : fillers)
        ::close(filler);
    ::close(listener);
}

}  // namespace Korvel::Testing
