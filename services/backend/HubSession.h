#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/hub/wire/HubWire.h"
#include "services/backend/HubServer.h"

namespace Korvel::Services::Backend {

class HubSession;
using HubStrand = boost::asio::strand<boost::asio::io_context::executor_type>;

// What the hub's connections share. Everything but the atomics and the mirror is touched on `strand` only.
struct HubState {
    HubState(boost::asio::io_context& io, HubSettings settings, HubServer::Logger logger);

    void Log(BackendLogLevel level, std::string_view line) const;

    // Strand only.
    void Register(const std::shared_ptr<HubSession>& session);
    void Unregister(const std::string& connectionId, const HubSession* session);
    std::shared_ptr<HubSession> Find(const std::string& connectionId) const;
    void Join(const std::string& group, const std::string& connectionId);
    void Leave(const std::string& group, const std::string& connectionId);
    void Send(const std::string& group, const std::string& record);

    HubStrand strand;
    HubSettings settings;
    HubServer::Logger logger;
    std::atomic<bool> refuseNegotiate{false};
    std::atomic<bool> silent{false};

    // Connections counted against the limit: from the upgrade until the socket closes.
    size_t openConnections = 0;
    struct PendingToken {
        std::string connectionId;
        std::chrono::steady_clock::time_point expires;
    };
    std::unordered_map<std::string, PendingToken> pendingTokens;
    std::unordered_map<std::string, std::weak_ptr<HubSession>> connections;  // after the handshake
    std::unordered_map<std::string, std::set<std::string>> groups;
    std::unordered_map<std::string, std::string> playerOfConnection;

    // The ids of the connections, readable from any thread (the HTTP endpoints ask it).
    mutable std::mutex mirrorMutex;
    std::unordered_set<std::string> connectedMirror;
};

// One hub connection after the hand-over from the HTTP session: answers negotiate, or upgrades to a WebSocket and
// serves the hub protocol. Every handler runs on the hub's strand. Bad input (binary or broken frames, hub
// messages before the handshake, an over-sized record, an invocation flood) closes this connection with a close
// message naming the reason; no other connection notices.
class HubSession : public std::enable_shared_from_this<HubSession> {
public:
    using Request = HubServer::Request;

    HubSession(std::shared_ptr<HubState> state, boost::asio::ip::tcp::socket socket);
    ~HubSession();

    void Serve(Request request);
    // Queues a record; closes a connection whose queue has grown past the limit.
    void Enqueue(std::string record);
    // The close message, then the WebSocket close.
    void CloseWithError(const std::optional<std::string>& error, bool allowReconnect);
    const std::string& ConnectionId() const { return connectionId; }
    std::set<std::string>& Groups() { return groups; }

private:
    void AnswerHttp(unsigned status, std::string body);
    void AnswerNegotiate(const Request& request);
    void Upgrade(Request request);
    void Read();
    void OnFrame(boost::beast::error_code ec);
    void OnRecord(const std::string& record);
    void OnHandshake(const std::string& record);
    void OnInvocation(const Platform::Hub::Wire::HubMessage& message);
    bool TakeInvocationToken();
    void ArmKeepAlive();
    void ArmClientTimeout();
    void WriteNext();
    void Finish();

    std::shared_ptr<HubState> state;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::flat_buffer frame;
    Platform::Hub::Wire::RecordReader reader;
    boost::asio::steady_timer keepAliveTimer;
    boost::asio::steady_timer clientTimer;
    std::optional<boost::beast::http::response<boost::beast::http::string_body>> httpResponse;
    std::deque<std::string> outbox;
    size_t outboxBytes = 0;
    bool writing = false;
    bool counted = false;
    bool handshaken = false;
    bool closing = false;
    bool finished = false;
    std::string connectionId;
    std::set<std::string> groups;
    double tokens = 0;
    std::chrono::steady_clock::time_point lastRefill;
};

}  // namespace Korvel::Services::Backend
