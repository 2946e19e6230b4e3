#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/hub/HubNetwork.h"
#include "platform/hub/IHubConnection.h"

namespace Korvel::Platform::Hub {

namespace Detail {
class HubTransport;
struct ConnectionCore;
}  // namespace Detail

struct HubConnectionOptions {
    // The hub's address: http(s)://host[:port]/path. Negotiate goes to it + "/negotiate?negotiateVersion=1"; the
    // WebSocket to ws(s):// the same host and path.
    std::string url;
    // Delays in seconds before each automatic reconnection attempt after a connection is lost; after the last,
    // none. Empty: no automatic reconnection.
    std::vector<double> reconnectDelaysSeconds{0.0, 2.0, 10.0, 30.0};
    // A connection that receives nothing for this long is lost (the server pings well within it).
    double serverTimeoutSeconds = 30.0;
    // How often this side pings the server.
    double keepAliveSeconds = 15.0;
    // Negotiate, connect and handshake must each finish within this.
    double handshakeTimeoutSeconds = 15.0;
    // Longest record accepted from the server; a longer one ends the connection as lost.
    size_t maxMessageBytes = 1024 * 1024;
};

// One connection of the hub client (the SignalR hub protocol, JSON encoding, over a WebSocket; TLS for https
// addresses). Start negotiates a connection id, opens the WebSocket and completes the handshake; the connection
// then pings the server, watches for the server's messages within the server time-out, and calls the handlers of
// the server's invocations by target name.
//
// Notifications (all on the main thread, from HubNetwork::Poll, in arrival order):
// - Connected: the first start succeeded; ConnectionId() is the negotiated id.
// - Error: a start or a reconnection could not complete (negotiate refused, connect failed, handshake refused
//   or timed out), or the automatic reconnection attempts ran out. The connection is Disconnected then. A failed
//   start is never reported as a close.
// - Reconnecting: a live connection was lost (socket error, server time-out, or a close message that allows
//   reconnection) and an automatic attempt is scheduled.
// - Reconnected: an automatic attempt succeeded, with a new negotiate and so a new connection id.
// - Closed: a live connection ended for good (BeginClose, a close message that does not allow reconnection, or a
//   loss with no reconnection configured).
// Invocations of this side's own (Invoke) complete exactly once: with the server's completion, or with an error
// when the connection ends first. Bad input from the server (text that is not JSON, unknown message types, a
// handler's arguments of the wrong shape) is logged naming the connection and dropped.
//
// Destroying the connection closes it quietly: no notification or handler runs afterwards. Handlers may destroy
// the connection. Main thread only.
class HubConnection final : public IHubConnection {
public:
    using Arguments = nlohmann::json;  // always an array
    using Handler = std::function<void(const Arguments& arguments)>;
    using Completion = std::function<void(bool success, const nlohmann::json& resultOrError)>;

    HubConnection(HubNetwork& network, HubConnectionOptions options);
    ~HubConnection() override;
    HubConnection(const HubConnection&) = delete;
    HubConnection& operator=(const HubConnection&) = delete;

    // Begins connecting; refused (false) unless Disconnected, or when the address does not read.
    bool Start() override;
    // Begins closing: Closed follows once the close message is out (or at once when no attempt is live); pending
    // invocations fail at once and pending automatic attempts are dropped. Nothing while Disconnected.
    void BeginClose() override;

    HubConnectionState State() const override;
    // The negotiated id while Connected; "" otherwise.
    std::string ConnectionId() const override;
    // "HubConnection#<n> <url>", for logs.
    std::string Describe() const override;
    const HubConnectionOptions& Options() const;

    // Handlers by target name; several per name, called in the order added. Add and remove at any time, also on
    // a live connection and from inside a handler (a removed handler is not called for the message in hand).
    // Returns a token for Off.
    uint64_t On(const std::string& target, Handler handler);
    // A handler of two string arguments; a message with another shape is logged and dropped.
    uint64_t OnStrings(const std::string& target, StringHandler handler) override;
    void Off(uint64_t token);
    // Removes every handler of the target.
    void Remove(const std::string& target) override;
    bool HasHandlers(const std::string& target) const;

    // Invokes a hub method with string arguments and waits for its completion. Not connected: completes at
    // once with an error. The completion may come after the connection ends (with an error then).
    void Invoke(const std::string& target, const std::vector<std::string>& arguments, Completion completion);
    // Invokes without asking for a completion. False when not connected.
    bool Send(const std::string& target, const std::vector<std::string>& arguments);

    void SetOnConnected(std::function<void()> handler) override;
    void SetOnReconnecting(std::function<void(const std::string& error)> handler);
    void SetOnReconnected(std::function<void(const std::string& connectionId)> handler) override;
    void SetOnClosed(std::function<void(const std::string& error)> handler) override;
    void SetOnError(std::function<void(const std::string& error)> handler) override;

private:
    std::shared_ptr<Detail::ConnectionCore> core;
};

}  // namespace Korvel::Platform::Hub
