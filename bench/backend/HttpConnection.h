#pragma once

// A keep-alive HTTP/1.1 client connection for the backend benchmarks: blocking, one request at a time, speaking
// just enough of the protocol for answers with a Content-Length.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace HushlingBench {

// One keep-alive connection speaking just enough HTTP/1.1 for the backend's answers.
class Connection {
public:
    explicit Connection(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Connection() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends one request and answers the body of its answer; empty on a broken connection.
    std::string Exchange(const std::string& request) {
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return {};
            }
            sent += static_cast<size_t>(n);
        }
        while (true) {
            const size_t headEnd = buffer.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t lengthAt = buffer.find("Content-Length: ");
                const size_t length =
                    lengthAt != std::string::npos && lengthAt < headEnd ? std::stoul(buffer.substr(lengthAt + 16)) : 0;
                if (buffer.size() >= headEnd + 4 + length) {
                    std::string body = buffer.substr(headEnd + 4, length);
                    buffer.erase(0, headEnd + 4 + length);
                    return body;
                }
            }
            char chunk[16384];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return {};
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    bool Open() const { return fd >= 0; }

private:
    int fd = -1;
    std::string buffer;
};

}  // namespace HushlingBench
