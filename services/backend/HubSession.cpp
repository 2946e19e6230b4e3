/*
 * Runs the server end of a JSON-over-WebSocket push hub. A client first posts a negotiate and gets
 * a one-time token; its upgrade trades that token for a connection id and starts a read loop that
 * cuts frames into records. The first record must be the handshake, which registers the session in
 * the shared state so that group sends can reach it. Outgoing records pass through one queue with
 * a single write in flight, and a close waits for that queue to drain. Pending handlers hold a
 * shared pointer to the session, so it lives until the last of them has run.
 */
#include "services/backend/HubSession.h"

#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>

#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace Wire = Platform::Hub::Wire;
using nlohmann::json;

namespace {

// Zero and negative settings become 10 ms instead of a timer that fires at once; fractions of a
// millisecond are cut off, so 1.5 gives 1500 and 0.0209 gives 20.
std::chrono::milliseconds Millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::max(0.01, seconds) * 1000.0));
}

// The query value of `name` in a request target, undecoded (tokens are hex).
std::optional<std::string> QueryValue(std::string_view target, std::string_view name) {
    const size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view query = target.substr(question + 1);
    // For "/LiveHub?x=1&id=ab" and "id", the first round compares "x", drops "x=1&", and the
    // second returns "ab". The first match wins, and a name without '=' yields an empty string,
    // not nullopt.
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            return std::string(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// Without a '?' find gives npos, and substr then keeps the whole target.
std::string PathOf(std::string_view target) {
    return std::string(target.substr(0, target.find('?')));
}

}  // namespace

HubState::HubState(asio::io_context& io, HubSettings settings, HubServer::Logger logger)
    : strand(asio::make_strand(io)), settings(std::move(settings)), logger(std::move(logger)) {}

void HubState::Log(BackendLogLevel level, std::string_view line) const {
    if (logger) {
        logger(level, line);
    }
}

void HubState::Register(const std::shared_ptr<HubSession>& session) {
    // The map holds a weak pointer, so being registered does not keep a session alive.
    connections[session->ConnectionId()] = session;
    const std::lock_guard lock(mirrorMutex);
    connectedMirror.insert(session->ConnectionId());
}

void HubState::Unregister(const std::string& connectionId, const HubSession* session) {
    const auto it = connections.find(connectionId);
    if (it == connections.end()) {
        return;
    }
    // Erases only an entry that is this session's own or whose session has died; an id now held by
    // another live session stays. A repeated call finds nothing and returns, which lets both
    // CloseWithError and Finish call this.
    const std::shared_ptr<HubSession> held = it->second.lock();
    if (held && held.get() != session) {
        return;
    }
    connections.erase(it);
    playerOfConnection.erase(connectionId);
    {
        const std::lock_guard lock(mirrorMutex);
        connectedMirror.erase(connectionId);
    }
}

std::shared_ptr<HubSession> HubState::Find(const std::string& connectionId) const {
    const auto it = connections.find(connectionId);
    return it == connections.end() ? nullptr : it->second.lock();
}

void HubState::Join(const std::string& group, const std::string& connectionId) {
    // Only a registered session can join. Membership is kept on both sides: the group's set serves
    // Send, the session's own set tells the close which groups to leave.
    const std::shared_ptr<HubSession> session = Find(connectionId);
    if (!session) {
        return;
    }
    groups[group].insert(connectionId);
    session->Groups().insert(group);
}

void HubState::Leave(const std::string& group, const std::string& connectionId) {
    const auto it = groups.find(group);
    if (it != groups.end()) {
        it->second.erase(connectionId);
        // Empty groups are removed so that the map holds no names without members.
        if (it->second.empty()) {
            groups.erase(it);
        }
    }
    if (const std::shared_ptr<HubSession> session = Find(connectionId)) {
        session->Groups().erase(group);
    }
}

void HubState::Send(const std::string& group, const std::string& record) {
    const auto it = groups.find(group);
    if (it == groups.end()) {
        return;
    }
    // Enqueue may close a slow connection, which leaves its groups: walk a copy.
    const std::set<std::string> members = it->second;
    for (const std::string& id : members) {
        // Each id is looked up again just before its send, so a member that ended earlier in this
        // walk is skipped.
        if (const std::shared_ptr<HubSession> session = Find(id)) {
            session->Enqueue(record);
        }
    }
}

// The parameter has been moved from once `state` is set, so the later initialisers read the
// member, which the class declares first. Both timers are built on the strand, so their handlers
// run there.
HubSession::HubSession(std::shared_ptr<HubState> hubState, asio::ip::tcp::socket socket)
    : state(std::move(hubState)),
      ws(beast::tcp_stream(std::move(socket))),
      reader(state->settings.maxMessageBytes),
      keepAliveTimer(state->strand),
      clientTimer(state->strand) {}

HubSession::~HubSession() {
    // Gives back the slot taken in Upgrade. A session that only answered HTTP never took one,
    // which is what `counted` records.
    if (counted) {
        --state->openConnections;
    }
}

void HubSession::Serve(Request request) {
    // The query is cut off before comparing, so "/LiveHub?id=ab" matches the hub path "/LiveHub".
    const std::string path = PathOf(std::string_view(request.target().data(), request.target().size()));
    const std::string hubPath = "/" + state->settings.hubName;
    if (path == hubPath + "/negotiate") {
        if (request.method() != http::verb::post) {
            AnswerHttp(405, R"({"error":"negotiate takes POST"})");
            return;
        }
        AnswerNegotiate(request);
        return;
    }
    if (path == hubPath) {
        Upgrade(std::move(request));
        return;
    }
    AnswerHttp(404, R"({"error":"not found"})");
}

void HubSession::AnswerHttp(unsigned status, std::string body) {
    // The response lives in a member because async_write uses it until the write completes, long
    // after this method has returned. 11 is HTTP/1.1.
    httpResponse.emplace(static_cast<http::status>(status), 11);
    httpResponse->set(http::field::server, "hushling-hub");
    httpResponse->set(http::field::content_type, "application/json; charset=utf-8");
    httpResponse->keep_alive(false);
    httpResponse->body() = std::move(body);
    httpResponse->prepare_payload();
    auto& stream = ws.next_layer();
    // A client that does not take the answer within ten seconds makes the write fail, and the
    // handler closes the socket on failure and success alike.
    stream.expires_after(std::chrono::seconds(10));
    http::async_write(stream, *httpResponse, [self = shared_from_this()](beast::error_code, size_t) {
        beast::error_code ignored;
        self->ws.next_layer().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        self->ws.next_layer().socket().close(ignored);
    });
}

void HubSession::AnswerNegotiate(const Request&) {
    if (state->refuseNegotiate) {
        AnswerHttp(503, R"({"error":"The hub is refusing connections."})");
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Expired tokens are swept only when the table is full, which keeps the usual negotiate cheap.
    // Until then they may linger, so Upgrade checks the expiry itself.
    if (state->pendingTokens.size() >= state->settings.maxPendingTokens) {
        std::erase_if(state->pendingTokens, [now](const auto& entry) { return entry.second.expires <= now; });
    }
    if (state->pendingTokens.size() >= state->settings.maxPendingTokens) {
        state->Log(BackendLogLevel::Warning, "hub: too many unused negotiations; answering 503");
        AnswerHttp(503, R"({"error":"The hub is busy; try again shortly."})");
        return;
    }
    const std::optional<std::string> id = Secrets::RandomHex(16);
    const std::optional<std::string> token = Secrets::RandomHex(16);
    if (!id || !token) {
        AnswerHttp(500, R"({"error":"The hub could not make a connection id."})");
        return;
    }
    // The token is the key the client must present on its upgrade; the id stored with it becomes
    // the connection's name from then on.
    state->pendingTokens[*token] = {*id, now + Millis(state->settings.tokenLifetimeSeconds)};
    Wire::NegotiateResponse response;
    response.connectionId = *id;
    response.connectionToken = *token;
    AnswerHttp(200, Wire::EncodeNegotiateResponse(response));
}

void HubSession::Upgrade(Request request) {
    if (!websocket::is_upgrade(request)) {
        AnswerHttp(400, R"({"error":"the hub speaks WebSockets only"})");
        return;
    }
    const std::optional<std::string> token = QueryValue(std::string_view(request.target().data(), request.target().size()), "id");
    const auto now = std::chrono::steady_clock::now();
    const auto pending = token ? state->pendingTokens.find(*token) : state->pendingTokens.end();
    // A token is already expired at the exact moment of its expiry, as in the sweep in
    // AnswerNegotiate. An expired one is erased here and gets the same 404 as an unknown one.
    if (pending == state->pendingTokens.end() || pending->second.expires <= now) {
        if (pending != state->pendingTokens.end()) {
            state->pendingTokens.erase(pending);
        }
        state->Log(BackendLogLevel::Warning, "hub: an upgrade presented an unknown or used connection token");
        AnswerHttp(404, R"({"error":"No connection with that ID found."})");
        return;
    }
    // Checked before the token is erased, so a client turned away at the limit can try again with
    // the same token while it lasts.
    if (state->openConnections >= state->settings.maxConnections) {
        state->Log(BackendLogLevel::Warning, "hub: at its connection limit; answering 503");
        AnswerHttp(503, R"({"error":"The hub is at its connection limit."})");
        return;
    }
    // The token is spent: a second upgrade with it is refused.
    connectionId = pending->second.connectionId;
    state->pendingTokens.erase(pending);
    counted = true;
    ++state->openConnections;

    // The WebSocket stream has its own timeouts, so the one on the TCP stream beneath must be off
    // or it could cut a live connection. The idle timeout and pings are off as well, because the
    // hub's two timers and its own ping records do that work.
    ws.next_layer().expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = Millis(state->settings.handshakeTimeoutSeconds);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    // Frames somewhat over the record limit still arrive, so the close can say why; far over, the WebSocket
    // layer ends the connection itself.
    ws.read_message_max(state->settings.maxMessageBytes * 2 + 1024);
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "hushling-hub"); }));
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->state->Log(BackendLogLevel::Warning, "hub: WebSocket upgrade failed: " + ec.message());
            // The session was never registered and is in no group, so Finish has only the timers
            // and the socket to deal with.
            self->Finish();
            return;
        }
        // A new connection starts with a full bucket and may send its whole burst at once.
        self->tokens = self->state->settings.invocationBurst;
        self->lastRefill = std::chrono::steady_clock::now();
        // The handshake must come within the handshake time; the client time-out watches it.
        self->clientTimer.expires_after(Millis(self->state->settings.handshakeTimeoutSeconds));
        self->clientTimer.async_wait([self](beast::error_code waitError) {
            // ArmClientTimeout reuses this timer and so cancels the wait. The flags cover a wait
            // that had already expired, with its handler still queued, when the handshake came in.
            if (!waitError && !self->handshaken && !self->closing) {
                self->CloseWithError("Handshake was canceled: no handshake within the handshake time-out.", false);
            }
        });
        self->Read();
    });
}

void HubSession::Read() {
    // One read is outstanding at a time: OnFrame starts the next one as its last step, and ends
    // the loop only on a read error.
    ws.async_read(frame, asio::bind_executor(state->strand, [self = shared_from_this()](beast::error_code ec, size_t) {
                      self->OnFrame(ec);
                  }));
}

void HubSession::OnFrame(beast::error_code ec) {
    if (ec) {
        Finish();
        return;
    }
    // Input is dropped once closing, but reading goes on until the close or a dead socket fails
    // the read, which leads to Finish.
    if (closing) {
        frame.consume(frame.size());
        Read();
        return;
    }
    if (!ws.got_text()) {
        frame.consume(frame.size());
        CloseWithError("Binary frames are not part of the JSON hub protocol.", false);
        Read();
        return;
    }
    // After the handshake each text frame counts as a sign of life, even if it holds only part of
    // a record. Before it the timer must not be renewed, or a client sending small pieces could
    // put off the handshake limit.
    if (handshaken) {
        ArmClientTimeout();
    }
    // The view points into `frame`, so it must not be used after the consume below.
    const std::string_view text(static_cast<const char*>(frame.data().data()), frame.size());
    // With the default limit of 32768 bytes the WebSocket layer lets messages of up to 66560 bytes
    // through, so one somewhat too long is refused here.
    const bool fits = reader.Append(text);
    frame.consume(frame.size());
    if (!fits) {
        CloseWithError("A message was larger than the hub accepts.", false);
        Read();
        return;
    }
    std::string record;
    // A frame may carry several records, such as the handshake and the first message together, so
    // `handshaken` is looked at for each one. `closing` is tested first because a record can close
    // the session, and the rest are then dropped.
    while (!closing && reader.Next(record)) {
        if (!handshaken) {
            OnHandshake(record);
        } else {
            OnRecord(record);
        }
    }
    Read();
}

void HubSession::OnHandshake(const std::string& record) {
    Wire::HandshakeRequest handshake;
    std::string error;
    if (!Wire::DecodeHandshakeRequest(record, handshake, error)) {
        // The refusal is queued before the close: the write it starts makes CloseWithError wait,
        // and the WebSocket close follows once the response is out. In the other order the close
        // could start first.
        Enqueue(Wire::EncodeHandshakeResponse("An error occurred during the handshake: " + error + "."));
        CloseWithError(std::nullopt, false);
        return;
    }
    if (handshake.protocol != Wire::kProtocolName) {
        Enqueue(Wire::EncodeHandshakeResponse("The protocol '" + handshake.protocol + "' is not supported."));
        CloseWithError(std::nullopt, false);
        return;
    }
    if (handshake.version != Wire::kProtocolVersion) {
        Enqueue(Wire::EncodeHandshakeResponse("The server does not support version " +
                                              std::to_string(handshake.version) + " of the 'json' protocol."));
        CloseWithError(std::nullopt, false);
        return;
    }
    // The response is queued before Register, so no group record can get ahead of it: Send reaches
    // registered sessions only.
    handshaken = true;
    Enqueue(Wire::EncodeHandshakeResponse());
    state->Register(shared_from_this());
    ArmClientTimeout();
    ArmKeepAlive();
}

void HubSession::OnRecord(const std::string& record) {
    Wire::HubMessage message;
    std::string error;
    if (!Wire::Decode(record, message, error)) {
        state->Log(BackendLogLevel::Warning, "hub: connection " + connectionId + " sent a bad message: " + error);
        CloseWithError("Connection closed with an error: " + error + ".", false);
        return;
    }
    switch (message.type) {
        case Wire::MessageType::Ping:
            // Nothing to do, since OnFrame renewed the client time-out when the frame arrived.
            return;
        case Wire::MessageType::Close:
            CloseWithError(std::nullopt, false);
            return;
        case Wire::MessageType::Invocation:
            OnInvocation(message);
            return;
        case Wire::MessageType::StreamInvocation:
            // Without an invocation id there is nothing to address a completion to, so no answer
            // is sent.
            if (message.invocationId) {
                Enqueue(Wire::Encode(Wire::HubMessage::CompletionError(*message.invocationId,
                                                                       "The hub streams nothing.")));
            }
            return;
        default:
            // Completions, stream items, cancels and newer types: nothing the hub asked for; dropped.
            return;
    }
}

bool HubSession::TakeInvocationToken() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastRefill).count();
    lastRefill = now;
    // With the defaults, 60 invocations can come at once and the next needs 0.05 s for one token
    // at 20 per second. Fractions add up over calls, also refused ones, and ten idle seconds would
    // earn 200 but are capped at 60.
    tokens = std::min(state->settings.invocationBurst, tokens + elapsed * state->settings.invocationsPerSecond);
    if (tokens < 1.0) {
        return false;
    }
    tokens -= 1.0;
    return true;
}

void HubSession::OnInvocation(const Wire::HubMessage& message) {
    // The token is taken before the target is looked at, so calls to unknown targets use up the
    // bucket too.
    if (!TakeInvocationToken()) {
        state->Log(BackendLogLevel::Warning, "hub: connection " + connectionId + " sent invocations too fast");
        CloseWithError("Connection closed with an error: too many invocations.", false);
        return;
    }
    if (message.target == "Echo") {
        if (message.invocationId) {
            // Echo returns its first argument, or JSON null when there is none.
            Enqueue(Wire::Encode(Wire::HubMessage::CompletionResult(
                *message.invocationId, message.arguments.empty() ? json() : message.arguments[0])));
        }
        return;
    }
    if (message.invocationId) {
        Enqueue(Wire::Encode(Wire::HubMessage::CompletionError(
            *message.invocationId, "Failed to invoke '" + message.target + "' because it does not exist.")));
    }
}

void HubSession::ArmKeepAlive() {
    keepAliveTimer.expires_after(Millis(state->settings.keepAliveSeconds));
    keepAliveTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closing || self->finished) {
            return;
        }
        // `silent` skips the ping but not the re-arming, so pings resume at the next tick once it
        // is cleared.
        if (!self->state->silent) {
            self->Enqueue(Wire::Encode(Wire::HubMessage::Ping()));
        }
        self->ArmKeepAlive();
    });
}

void HubSession::ArmClientTimeout() {
    // Setting a new expiry cancels the wait before it, whose handler then gets an error and
    // returns. Each call thus restarts the full period, and the first also ends the handshake wait
    // set in Upgrade.
    clientTimer.expires_after(Millis(state->settings.clientTimeoutSeconds));
    clientTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closing || self->finished) {
            return;
        }
        self->state->Log(BackendLogLevel::Info, "hub: connection " + self->connectionId + " fell silent; closing");
        self->CloseWithError("Server timeout elapsed without receiving a message from the client.", false);
    });
}

void HubSession::Enqueue(std::string record) {
    if (finished) {
        return;
    }
    // The count includes the record now being written, which leaves the queue only when its write
    // completes.
    outboxBytes += record.size();
    outbox.push_back(std::move(record));
    if (outboxBytes > state->settings.maxOutboxBytes) {
        state->Log(BackendLogLevel::Warning, "hub: connection " + connectionId + " reads too slowly; dropped");
        // Ends the socket directly, because a close message would have to wait behind the very
        // records the client is not reading.
        Finish();
        return;
    }
    if (!writing) {
        WriteNext();
    }
}

void HubSession::WriteNext() {
    writing = true;
    ws.text(true);
    // Only one write may be in flight on a WebSocket stream, which `writing` ensures. The buffer
    // points into the front string: push_back on a deque leaves it in place, and it must not be
    // popped before the handler runs.
    ws.async_write(asio::buffer(outbox.front()),
                   asio::bind_executor(state->strand, [self = shared_from_this()](beast::error_code ec, size_t) {
                       self->writing = false;
                       self->outboxBytes -= self->outbox.front().size();
                       self->outbox.pop_front();
                       if (ec) {
                           self->Finish();
                           return;
                       }
                       if (!self->outbox.empty()) {
                           self->WriteNext();
                       } else if (self->closing && !self->finished) {
                           // The close that CloseWithError put off while records were still
                           // queued.
                           self->ws.async_close(websocket::close_code::normal,
                                                asio::bind_executor(self->state->strand,
                                                                    [self](beast::error_code) { self->Finish(); }));
                       }
                   }));
}

void HubSession::CloseWithError(const std::optional<std::string>& error, bool allowReconnect) {
    if (closing || finished) {
        return;
    }
    // The close message must be queued before `closing` is set and the outbox is tested below.
    // Before the handshake none is sent, as the client has not yet agreed on the protocol.
    if (handshaken && (error || allowReconnect)) {
        Enqueue(Wire::Encode(Wire::HubMessage::Close(error, allowReconnect)));
    } else if (handshaken) {
        Enqueue(Wire::Encode(Wire::HubMessage::Close(std::nullopt, false)));
    }
    closing = true;
    keepAliveTimer.cancel();
    clientTimer.cancel();
    // The groups and the connection id end with the close message, not with the socket.
    state->Unregister(connectionId, this);
    for (const std::string& group : std::set<std::string>(groups)) {
        state->Leave(group, connectionId);
    }
    // Starts the close here only when nothing is being sent; otherwise the write handler starts it
    // after the last record.
    if (!writing && outbox.empty()) {
        ws.async_close(websocket::close_code::normal,
                       asio::bind_executor(state->strand, [self = shared_from_this()](beast::error_code) {
                           self->Finish();
                       }));
    }
    // A client that never answers the close is cut off.
    clientTimer.expires_after(Millis(state->settings.handshakeTimeoutSeconds));
    // Only the error code is tested, as `closing` is already set. If the close completes in time,
    // Finish cancels this wait.
    clientTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) {
            self->Finish();
        }
    });
}

void HubSession::Finish() {
    // Reads, writes, timers and closes can each end here, so all calls after the first do nothing.
    if (finished) {
        return;
    }
    finished = true;
    closing = true;
    keepAliveTimer.cancel();
    clientTimer.cancel();
    if (!connectionId.empty()) {
        state->Unregister(connectionId, this);
        // Walks a copy, because Leave erases from the session's own set whenever it can still find
        // the session.
        for (const std::string& group : std::set<std::string>(groups)) {
            state->Leave(group, connectionId);
        }
    }
    beast::error_code ignored;
    ws.next_layer().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    // Closing the socket makes the pending read and write fail, so their handlers run and let go
    // of the session. The outbox is left alone, since a write in flight may still point at its
    // front.
    ws.next_layer().socket().close(ignored);
}

}  // namespace Korvel::Services::Backend
