#pragma once

#include <cstddef>
#include <string>

namespace Korvel::Services::Backend {

// The push hub's limits, on the backend's port. Its connections are counted apart from the HTTP ones and are
// never closed as idle while they answer pings.
struct HubSettings {
    // The hub's path segment: negotiate is POST /<hubName>/negotiate, the WebSocket GET /<hubName>?id=<token>.
    std::string hubName = "LiveHub";
    // Hub connections open at once (upgrades and live ones); beyond it an upgrade is answered 503.
    size_t maxConnections = 4096;
    // Negotiated tokens not yet used; beyond it a negotiate is answered 503.
    size_t maxPendingTokens = 4096;
    // A negotiated token must open its WebSocket within this many seconds, once.
    double tokenLifetimeSeconds = 30.0;
    // Longest record accepted from a client; a longer one closes that connection with an error.
    size_t maxMessageBytes = 32 * 1024;
    // Queued bytes to one connection beyond which it is closed as too slow to read.
    size_t maxOutboxBytes = 1024 * 1024;
    // The handshake must arrive within this after the upgrade.
    double handshakeTimeoutSeconds = 15.0;
    // The hub pings each connection this often...
    double keepAliveSeconds = 15.0;
    // ...and closes one it has heard nothing from (not even a ping) for this long.
    double clientTimeoutSeconds = 30.0;
    // Invocations per connection: a bucket of `invocationBurst` refilled at `invocationsPerSecond`; a
    // connection that empties it is closed with an error.
    double invocationsPerSecond = 20.0;
    double invocationBurst = 60.0;
};

}  // namespace Korvel::Services::Backend
