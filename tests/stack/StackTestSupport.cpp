/*
 * Supplies the stack tests with bounded frame stepping and with port probes on IPv4 loopback. A
 * held port is a bound socket that lives as long as its object; the two port functions create such
 * an object and drop it at once.
 */
#include "StackTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace Korvel::Services::Stack::Testing {

bool StepUntil(Engine::Runtime& runtime, Platform::Http::HttpClient& client, const std::function<bool()>& done,
               double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // Checked after the condition, so success in the last frame still counts.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Sleeps until there is traffic, for 10 ms at most, so the loop neither spins nor misses
        // its deadline by much.
        client.WaitForActivity(std::chrono::milliseconds(10));
        runtime.StepFor(1);
    }
    return true;
}

HeldPort::HeldPort(Kind kind, uint16_t port) {
    fd = ::socket(AF_INET, kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (fd < 0) {
        return;
    }
    if (kind == Kind::Tcp) {
        // Lets the bind succeed past connections of an earlier server still in TIME_WAIT, never past a listener.
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // For port 0 the system chooses one, and getsockname reads it back. UDP has no listen step.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        (kind == Kind::Tcp && ::listen(fd, 4) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Release();
        return;
    }
    bound = ntohs(address.sin_port);
}

HeldPort::~HeldPort() {
    Release();
}

void HeldPort::Release() {
    if (fd >= 0) {
        ::close(fd);
        // Makes a second release harmless, as when the destructor follows a failed constructor.
        fd = -1;
    }
}

bool IsPortFree(HeldPort::Kind kind, uint16_t port) {
    return HeldPort(kind, port).ok();
}

uint16_t PickFreePort(HeldPort::Kind kind) {
    return HeldPort(kind).port();
}

}  // namespace Korvel::Services::Stack::Testing
