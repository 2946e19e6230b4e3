#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/hub/HubConnection.h"
#include "platform/hub/wire/HubWire.h"

namespace Korvel::Platform::Hub::Detail {

// A hub address taken apart.
struct HubUrl {
    bool tls = false;
    std::string host;
    std::string port;
    std::string path;  // "/LiveHub"; never ends with "/" unless it is "/"

    // False for anything but http(s)://host[:port][/path] (ws and wss are read as http and https).
    static bool Parse(const std::string& text, HubUrl& out);
    std::string NegotiateTarget() const;
    std::string WebSocketTarget(const std::string& connectionToken) const;
    // The Host header: the host, and the port when it is not the scheme's default.
    std::string HostHeader() const;
};

// What one attempt reports, in the order it happens. Live comes at most once; after Failed, Lost or Ended the
// attempt reports nothing more.
struct TransportEvent {
    enum class Kind { Live, Failed, Lost, Message, Log, Ended } kind = Kind::Log;
    uint64_t attempt = 0;
    std::string text;  // Live: the connection id; Failed, Lost: the reason; Log: the line
    bool allowReconnect = false;
    HubLogLevel level = HubLogLevel::Info;
    Wire::HubMessage message;
};

// The I/O side of one connection: runs its attempts (negotiate, WebSocket, handshake, the live connection) on
// the network's I/O thread and hands every event to `sink`, on that thread. Begin, Write and End may be called
// from any thread; they post to the I/O thread. Begin ends the attempt before it.
class HubTransport : public std::enable_shared_from_this<HubTransport> {
public:
    using Sink = std::function<void(TransportEvent)>;

    HubTransport(HubNetwork::Impl& network, HubUrl url, HubConnectionOptions options, std::string name, Sink sink);
    ~HubTransport();

    void Begin(uint64_t attempt, double delaySeconds);
    void Write(uint64_t attempt, std::string record);
    // Ends the attempt (with a close message first when it is live) and reports Ended.
    void End(uint64_t attempt);
    // Ends everything quietly; nothing more is reported.
    void Shutdown();

    struct Attempt;

private:
    HubNetwork::Impl& network;
    HubUrl url;
    HubConnectionOptions options;
    std::string name;
    Sink sink;
    std::shared_ptr<Attempt> current;  // I/O thread only
    uint64_t currentAttempt = 0;       // I/O thread only
};

}  // namespace Korvel::Platform::Hub::Detail
