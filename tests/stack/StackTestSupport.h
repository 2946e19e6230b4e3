#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"

namespace Korvel::Services::Stack::Testing {

// Steps `runtime` (whose frames pump `client`) until `done` holds or `seconds` of real time pass; between frames
// it waits for network activity so the loop does not spin. Returns whether `done` held.
bool StepUntil(Engine::Runtime& runtime, Platform::Http::HttpClient& client, const std::function<bool()>& done,
               double seconds = 5.0);

// A socket that holds a loopback port for as long as it lives: a listening TCP socket or a bound UDP socket.
// Port 0 picks a free one.
class HeldPort {
public:
    enum class Kind { Tcp, Udp };
    HeldPort(Kind kind, uint16_t port = 0);
    ~HeldPort();
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    bool ok() const { return fd >= 0; }
    uint16_t port() const { return bound; }
    void Release();

private:
    int fd = -1;
    uint16_t bound = 0;
};

// True when a fresh socket of that kind can bind the loopback port (nobody holds it).
bool IsPortFree(HeldPort::Kind kind, uint16_t port);

// A port that was free a moment ago (bound, read and released).
uint16_t PickFreePort(HeldPort::Kind kind);

}  // namespace Korvel::Services::Stack::Testing
