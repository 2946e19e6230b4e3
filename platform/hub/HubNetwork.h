#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace Korvel::Platform::Hub {

enum class HubLogLevel { Info, Warning, Error };
// Receives the hub client's log lines; called on the main thread (from Poll). Lines name connections and
// addresses, never tokens or message contents.
using HubLogger = std::function<void(HubLogLevel, std::string_view)>;

// The I/O side shared by every hub connection made with it: one background thread that runs all their sockets,
// and the queue through which that thread hands notifications and messages to the main thread. Nothing a
// connection reports reaches its owner until Poll runs; Poll delivers in arrival order, across connections.
//
// Lifetime: outlives every connection made with it. Destroying it stops the thread and drops undelivered work.
// Main thread only, except that the I/O thread posts into it.
class HubNetwork {
public:
    explicit HubNetwork(HubLogger logger = {});
    ~HubNetwork();
    HubNetwork(const HubNetwork&) = delete;
    HubNetwork& operator=(const HubNetwork&) = delete;

    // Runs the work the I/O thread handed over, up to `limit` items; returns how many ran. Work queued while it
    // runs waits for the next call, so a handler that keeps a connection busy cannot hold the frame.
    size_t Poll(size_t limit = static_cast<size_t>(-1));
    // Items waiting for Poll.
    size_t Pending() const;

    const HubLogger& Logger() const { return logger; }

    struct Impl;
    Impl& GetImpl() { return *impl; }

private:
    HubLogger logger;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Platform::Hub
