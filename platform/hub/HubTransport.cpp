/*
 * Carries a hub connection's traffic over HTTP, TLS and WebSocket. Begin, Write, End and Shutdown
 * post their work to the I/O context, so attempts run on its one thread and need no lock. An
 * attempt waits out its delay, resolves the host, negotiates over HTTP, opens a second connection
 * for the WebSocket, exchanges handshake records and then reads until it ends. Results leave
 * through the sink as events tagged with the attempt number. Once an attempt is done, late
 * callbacks see the flag and return, apart from those that finish a graceful close.
 */
#include "platform/hub/HubTransport.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <type_traits>

#include "platform/hub/HubNetworkImpl.h"

namespace Korvel::Platform::Hub::Detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;

namespace {

// Negative values become zero and anything below a millisecond is cut off: 2.5 gives 2500 ms,
// 0.0004 gives 0.
std::chrono::milliseconds Millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000.0));
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, so that bytes above 127 cannot give a negative index into kHex or an
    // invalid argument to isalnum. '+' is 0x2B: the high half 2 and the low half 11 give "%2B".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Caps the negotiate answer's body at 65536 bytes; a longer one makes the read fail, and the
// attempt with it.
constexpr size_t kMaxNegotiateBytes = 64 * 1024;

}  // namespace

// Builds the result in a local, so `out` is unchanged when the address is refused. The scheme must
// match in lower case, and an authority with user information ('@') is refused.
bool HubUrl::Parse(const std::string& text, HubUrl& out) {
    HubUrl url;
    std::string_view rest = text;
    if (rest.rfind("https://", 0) == 0 || rest.rfind("wss://", 0) == 0) {
        url.tls = true;
        rest.remove_prefix(rest.find("//") + 2);
    } else if (rest.rfind("http://", 0) == 0 || rest.rfind("ws://", 0) == 0) {
        rest.remove_prefix(rest.find("//") + 2);
    } else {
        return false;
    }
    const size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return false;
    }
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        url.host = std::string(authority.substr(0, colon));
        url.port = std::string(authority.substr(colon + 1));
        // The order matters: only one to five digits reach std::stoi, so it can neither throw nor
        // overflow. 1 to 65535 pass; 0 and 70000 are refused.
        if (url.port.empty() || url.port.size() > 5 ||
            url.port.find_first_not_of("0123456789") != std::string::npos || std::stoi(url.port) > 65535 ||
            std::stoi(url.port) == 0) {
            return false;
        }
    } else {
        url.host = std::string(authority);
        url.port = url.tls ? "443" : "80";
    }
    if (url.host.empty()) {
        return false;
    }
    // The query and fragment are dropped. When a query follows the host directly, as in "?x=1",
    // nothing is left here and the next line restores "/".
    path = path.substr(0, path.find_first_of("?#"));
    url.path = path.empty() ? "/" : std::string(path);
    // Lets "/negotiate" be appended with a single slash: "/chat/" becomes "/chat", while a lone
    // "/" stays.
    while (url.path.size() > 1 && url.path.back() == '/') {
        url.path.pop_back();
    }
    out = std::move(url);
    return true;
}

std::string HubUrl::NegotiateTarget() const {
    // The root path is left out here, since "/" followed by "/negotiate" would begin with two
    // slashes.
    return (path == "/" ? std::string() : path) + "/negotiate?negotiateVersion=" +
           std::to_string(Wire::kNegotiateVersion);
}

std::string HubUrl::WebSocketTarget(const std::string& connectionToken) const {
    // The token is escaped because it stands in a query, where a raw '&' would end the value and a
    // raw '+' may be read as a space.
    return path + "?id=" + PercentEncode(connectionToken);
}

std::string HubUrl::HostHeader() const {
    // The port is named only when it is not the scheme's default: 443 under TLS gives the bare
    // host, 8443 gives the host followed by ":8443".
    const bool standard = (tls && port == "443") || (!tls && port == "80");
    return standard ? host : host + ":" + port;
}

// One try at a connection, from negotiate to its end.
struct HubTransport::Attempt : std::enable_shared_from_this<HubTransport::Attempt> {
    virtual ~Attempt() = default;
    virtual void Run() = 0;
    virtual void Write(std::string record) = 0;
    // Graceful: a close message and a WebSocket close when live. Reports Ended when `report`.
    virtual void Stop(bool report) = 0;
};

namespace {

// Tls picks the stream type at compile time, so one sequence of steps serves both schemes. Every
// asynchronous callback holds a shared_ptr to the attempt. That keeps the attempt, and the buffers
// lent to the operation, alive until the operation completes, even after the transport has let go
// of it.
template <bool Tls>
class AttemptOf final : public HubTransport::Attempt {
public:
    using Layer = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;
    using Sink = HubTransport::Sink;

    AttemptOf(HubNetwork::Impl& network, const HubUrl& url, const HubConnectionOptions& options,
              const std::string& name, uint64_t attempt, double delaySeconds, Sink sink)
        : network(network),
          url(url),
          options(options),
          name(name),
          attempt(attempt),
          delay(Millis(delaySeconds)),
          sink(std::move(sink)),
          resolver(network.io),
          phaseTimer(network.io),
          keepAliveTimer(network.io),
          serverTimer(network.io),
          reader(options.maxMessageBytes) {}

    void Run() override {
        phaseTimer.expires_after(delay);
        phaseTimer.async_wait([self = Self()](beast::error_code ec) {
            // A cancelled wait arrives with an error. The done check covers a wait that had
            // already expired, with its callback queued, when the attempt was stopped.
            if (ec || self->done) {
                return;
            }
            self->Resolve();
        });
    }

    // A WebSocket stream allows one write at a time, so records queue in outbox; the first one
    // starts the chain and WriteNext carries it on. Records given before the connection is live,
    // or once it is ending, are dropped without a report.
    void Write(std::string record) override {
        if (done || !live || closeRequested) {
            return;
        }
        outbox.push_back(std::move(record));
        if (!writing) {
            WriteNext();
        }
    }

    void Stop(bool report) override {
        // Must be read before done is set, or it would always be false. An attempt that has
        // already failed counts as not live, so it only closes its sockets and reports Ended if
        // asked.
        const bool wasLive = live && !done && ws.has_value();
        done = true;
        CancelTimers();
        resolver.cancel();
        if (!wasLive) {
            CloseLowest();
            if (report) {
                Report(TransportEvent::Kind::Ended, "");
            }
            return;
        }
        // Live: the hub protocol's close message first, then the WebSocket's close; after a write in flight.
        reportEnded = report;
        closeRequested = true;
        // With a write in flight, that write's callback finds closeRequested and starts the close.
        // Records still waiting in outbox are not sent.
        if (!writing) {
            StartClose();
        }
    }

private:
    std::shared_ptr<AttemptOf> Self() { return std::static_pointer_cast<AttemptOf>(shared_from_this()); }

    Layer MakeLayer() {
        if constexpr (Tls) {
            return Layer(network.io, network.tls);
        } else {
            return Layer(network.io);
        }
    }
    static beast::tcp_stream& Lowest(Layer& layer) { return beast::get_lowest_layer(layer); }

    void Report(TransportEvent::Kind kind, std::string text, bool allowReconnect = false) {
        TransportEvent event;
        event.kind = kind;
        event.attempt = attempt;
        event.text = std::move(text);
        event.allowReconnect = allowReconnect;
        sink(std::move(event));
    }
    // Goes through the sink as an event instead of calling the logger here, because this runs on
    // the I/O thread and the logger belongs to the main thread.
    void Log(HubLogLevel level, std::string line) {
        TransportEvent event;
        event.kind = TransportEvent::Kind::Log;
        event.attempt = attempt;
        event.level = level;
        event.text = name + ": " + std::move(line);
        sink(std::move(event));
    }

    // Before the handshake completes every failure is Failed; after it, Lost.
    void Fail(const std::string& reason, bool allowReconnect = true) {
        if (done) {
            return;
        }
        // Makes the first failure the only one reported. Closing the sockets completes the pending
        // operations with errors, and their callbacks then stop at their own done check.
        done = true;
        CancelTimers();
        resolver.cancel();
        CloseLowest();
        Report(live ? TransportEvent::Kind::Lost : TransportEvent::Kind::Failed, reason, allowReconnect);
    }

    void CancelTimers() {
        phaseTimer.cancel();
        keepAliveTimer.cancel();
        serverTimer.cancel();
    }

    // Closes at the TCP level with no TLS or WebSocket farewell. How far the attempt got decides
    // which streams exist, and errors do not matter because the socket may be closed already.
    void CloseLowest() {
        beast::error_code ignored;
        if (negotiateStream) {
            Lowest(*negotiateStream).socket().close(ignored);
        }
        if (ws) {
            beast::get_lowest_layer(*ws).socket().close(ignored);
        }
    }

    void ArmPhase(const char* phase) {
        // A new expiry cancels the earlier wait, so arming "handshake" lifts the "connect" limit.
        // Until then that one limit spans resolving, negotiating, both connections and the
        // WebSocket upgrade. `phase` is kept as a bare pointer, so pass a string literal.
        phaseTimer.expires_after(Millis(options.handshakeTimeoutSeconds));
        phaseTimer.async_wait([self = Self(), phase](beast::error_code ec) {
            if (ec || self->done) {
                return;
            }
            self->Fail(std::string(phase) + " timed out");
        });
    }

    void Resolve() {
        ArmPhase("connect");
        resolver.async_resolve(url.host, url.port,
                               [self = Self()](beast::error_code ec, tcp::resolver::results_type results) {
                                   if (self->done) {
                                       return;
                                   }
                                   if (ec) {
                                       self->Fail("cannot resolve " + self->url.host + ": " + ec.message());
                                       return;
                                   }
                                   // Kept for both connections: the WebSocket connects to the same
                                   // results without resolving again.
                                   self->endpoints = results;
                                   self->Negotiate();
                               });
    }

    // Connects TCP, adds the TLS handshake when needed, then calls `then`; failures end the
    // attempt and `then` is not called. `layer` is captured by reference, so it must be a stream
    // held by the attempt, which `self` keeps alive. The deadline set here stays on the stream for
    // later operations too, until it is changed.
    template <class Then>
    void Connect(Layer& layer, Then then) {
        Lowest(layer).expires_after(Millis(options.handshakeTimeoutSeconds));
        Lowest(layer).async_connect(endpoints, [self = Self(), &layer, then](beast::error_code ec,
                                                                             const tcp::endpoint&) {
            if (self->done) {
                return;
            }
            if (ec) {
                self->Fail("cannot connect to " + self->url.HostHeader() + ": " + ec.message());
                return;
            }
            if constexpr (Tls) {
                // Names the host in the TLS greeting, so that a server holding several
                // certificates can present the matching one.
                if (!SSL_set_tlsext_host_name(layer.native_handle(), self->url.host.c_str())) {
                    self->Fail("cannot set the TLS server name");
                    return;
                }
                // The context's verify_peer demands a valid certificate chain; this callback also
                // demands that the certificate names this host. It has to be in place before the
                // handshake starts.
                layer.set_verify_callback(asio::ssl::host_name_verification(self->url.host));
                layer.async_handshake(asio::ssl::stream_base::client, [self, then](beast::error_code tlsError) {
                    if (self->done) {
                        return;
                    }
                    if (tlsError) {
                        self->Fail("TLS handshake failed: " + tlsError.message());
                        return;
                    }
                    then();
                });
            } else {
                then();
            }
        });
    }

    void Negotiate() {
        negotiateStream.emplace(MakeLayer());
        Connect(*negotiateStream, [self = Self()] { self->SendNegotiate(); });
    }

    void SendNegotiate() {
        // Held in a member because async_write uses the request until its callback runs.
        negotiateRequest = {http::verb::post, url.NegotiateTarget(), 11};
        negotiateRequest.set(http::field::host, url.HostHeader());
        negotiateRequest.set(http::field::user_agent, "hushling-hub");
        negotiateRequest.set(http::field::content_type, "text/plain;charset=UTF-8");
        // This connection serves a single request; the WebSocket opens its own.
        negotiateRequest.keep_alive(false);
        // Writes Content-Length: 0, which tells the server that no body follows the POST.
        negotiateRequest.prepare_payload();
        http::async_write(*negotiateStream, negotiateRequest, [self = Self()](beast::error_code ec, size_t) {
            if (self->done) {
                return;
            }
            if (ec) {
                self->Fail("negotiate failed: " + ec.message());
                return;
            }
            // A parser is used because it accepts a body limit, which has to be set before the
            // read begins.
            self->negotiateParser.emplace();
            self->negotiateParser->body_limit(kMaxNegotiateBytes);
            http::async_read(*self->negotiateStream, self->buffer, *self->negotiateParser,
                             [self](beast::error_code readError, size_t) { self->OnNegotiated(readError); });
        });
    }

    void OnNegotiated(beast::error_code ec) {
        if (done) {
            return;
        }
        if (ec) {
            Fail("negotiate failed: " + ec.message());
            return;
        }
        const auto& response = negotiateParser->get();
        beast::error_code ignored;
        // The whole answer is already in the parser, so the socket can go before the answer is
        // judged.
        Lowest(*negotiateStream).socket().close(ignored);
        // Redirects are not followed: a 302 fails the attempt just as a 500 does.
        if (response.result_int() < 200 || response.result_int() >= 300) {
            Fail("negotiate refused with status " + std::to_string(response.result_int()));
            return;
        }
        Wire::NegotiateResponse negotiated;
        std::string error;
        if (!Wire::DecodeNegotiateResponse(response.body(), negotiated, error)) {
            Fail(error);
            return;
        }
        connectionId = negotiated.connectionId;
        connectionToken = negotiated.connectionToken;
        buffer.clear();
        OpenWebSocket();
    }

    void OpenWebSocket() {
        ws.emplace(MakeLayer());
        Connect(ws->next_layer(), [self = Self()] { self->UpgradeWebSocket(); });
    }

    void UpgradeWebSocket() {
        // From here on the WebSocket keeps its own time: no idle time-out (the hub protocol pings), a bounded
        // upgrade.
        beast::get_lowest_layer(*ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = Millis(options.handshakeTimeoutSeconds);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws->set_option(timeouts);
        // The frame limit lies 1024 bytes above the record limit given to `reader`, leaving room
        // for bytes that surround a record. With the default of 1048576 it is 1049600.
        ws->read_message_max(options.maxMessageBytes + 1024);
        ws->set_option(websocket::stream_base::decorator(
            [](websocket::request_type& request) { request.set(http::field::user_agent, "hushling-hub"); }));
        ws->async_handshake(url.HostHeader(), url.WebSocketTarget(connectionToken),
                            [self = Self()](beast::error_code ec) {
                                if (self->done) {
                                    return;
                                }
                                if (ec) {
                                    self->Fail("WebSocket upgrade failed: " + ec.message());
                                    return;
                                }
                                self->SendHandshake();
                            });
    }

    void SendHandshake() {
        ArmPhase("handshake");
        ws->text(true);
        // Written directly, since Write drops records until the connection is live. The member
        // keeps the bytes in place while the write borrows them.
        handshakeRecord = Wire::EncodeHandshakeRequest();
        writing = true;
        ws->async_write(asio::buffer(handshakeRecord), [self = Self()](beast::error_code ec, size_t) {
            self->writing = false;
            if (self->done) {
                return;
            }
            if (ec) {
                self->Fail("handshake failed: " + ec.message());
                return;
            }
            self->Read();
        });
    }

    // One read is outstanding at a time: OnFrame asks for the next only after it has handled the
    // current frame.
    void Read() {
        ws->async_read(frame, [self = Self()](beast::error_code ec, size_t) { self->OnFrame(ec); });
    }

    void OnFrame(beast::error_code ec) {
        if (done) {
            return;
        }
        if (ec) {
            if (ec == websocket::error::closed) {
                Fail("the server closed the WebSocket");
            } else if (ec == websocket::error::message_too_big) {
                Fail("the server sent a message over the size limit");
            } else {
                Fail("connection lost: " + ec.message());
            }
            return;
        }
        // Any frame counts as a sign of life, pings and dropped binary frames included. With the
        // default 30 seconds, a frame at second 10 moves the deadline to second 40.
        ArmServerTimeout();
        if (!ws->got_text()) {
            Log(HubLogLevel::Warning, "a binary frame was dropped (the JSON protocol uses text)");
            frame.consume(frame.size());
            Read();
            return;
        }
        // flat_buffer keeps its content in one block, so the text can be viewed in place. The view
        // must not be used after consume.
        const std::string_view text(static_cast<const char*>(frame.data().data()), frame.size());
        const bool fits = reader.Append(text);
        frame.consume(frame.size());
        if (!fits) {
            Fail("the server sent a message over the size limit");
            return;
        }
        std::string record;
        // A frame may hold several records, and messages may follow the handshake answer in the
        // same frame, so handshaken is tested for each one. done is tested again because a refusal
        // or close message ends the attempt, and records behind it must not be reported.
        while (!done && reader.Next(record)) {
            if (!handshaken) {
                OnHandshakeRecord(record);
            } else {
                OnRecord(record);
            }
        }
        if (!done) {
            Read();
        }
    }

    void OnHandshakeRecord(const std::string& record) {
        std::optional<std::string> refusal;
        std::string error;
        if (!Wire::DecodeHandshakeResponse(record, refusal, error)) {
            Fail("handshake answer unreadable: " + error);
            return;
        }
        if (refusal) {
            Fail("handshake refused: " + *refusal);
            return;
        }
        handshaken = true;
        // Set before Live is reported: from here on Write accepts records and a failure counts as
        // Lost instead of Failed.
        live = true;
        // Without this the handshake limit would later end a healthy connection.
        phaseTimer.cancel();
        ArmKeepAlive();
        Report(TransportEvent::Kind::Live, connectionId);
    }

    void OnRecord(const std::string& record) {
        Wire::HubMessage message;
        std::string error;
        if (!Wire::Decode(record, message, error)) {
            // An unreadable message costs only itself; the connection goes on.
            Log(HubLogLevel::Warning, "a message was dropped: " + error);
            return;
        }
        // Needs no answer: OnFrame already restarted the server timeout when the frame came in.
        if (message.type == Wire::MessageType::Ping) {
            return;
        }
        if (message.type == Wire::MessageType::Close) {
            // The server's close message ends the attempt as Lost and passes on whether
            // reconnecting is allowed. Socket errors and timeouts use Fail's default, which allows
            // it.
            Fail(message.error.value_or(std::string("the server closed the connection")), message.allowReconnect);
            return;
        }
        TransportEvent event;
        event.kind = TransportEvent::Kind::Message;
        event.attempt = attempt;
        event.message = std::move(message);
        sink(std::move(event));
    }

    void ArmKeepAlive() {
        keepAliveTimer.expires_after(Millis(options.keepAliveSeconds));
        keepAliveTimer.async_wait([self = Self()](beast::error_code ec) {
            if (ec || self->done) {
                return;
            }
            // Goes through Write so that the ping waits its turn behind a record being sent.
            self->Write(Wire::Encode(Wire::HubMessage::Ping()));
            self->ArmKeepAlive();
        });
    }

    void ArmServerTimeout() {
        // Setting the expiry cancels the previous wait, whose callback gets an error and does
        // nothing, so one deadline is in force at a time.
        serverTimer.expires_after(Millis(options.serverTimeoutSeconds));
        serverTimer.async_wait([self = Self()](beast::error_code ec) {
            if (ec || self->done) {
                return;
            }
            self->Fail("server timeout elapsed without receiving a message from the server");
        });
    }

    // Must start only when no write is in flight. Errors from the write and the close are passed
    // over: whatever they return, the socket is closed and Ended is reported if it was asked for,
    // so the owner is not left waiting.
    void StartClose() {
        closeRecord = Wire::Encode(Wire::HubMessage::Close(std::nullopt, false));
        writing = true;
        ws->text(true);
        ws->async_write(asio::buffer(closeRecord), [self = Self()](beast::error_code, size_t) {
            self->writing = false;
            self->ws->async_close(websocket::close_code::normal, [self](beast::error_code) {
                self->CloseLowest();
                if (self->reportEnded) {
                    self->Report(TransportEvent::Kind::Ended, "");
                }
            });
        });
    }

    void WriteNext() {
        writing = true;
        ws->text(true);
        // The record stays at the front of outbox until its write completes, because the operation
        // borrows its bytes. Appending to a deque does not move the elements already in it.
        ws->async_write(asio::buffer(outbox.front()), [self = Self()](beast::error_code ec, size_t) {
            self->writing = false;
            self->outbox.pop_front();
            // Tested before done, because Stop sets both: the other way round, the callback would
            // return and the close message would never go out.
            if (self->closeRequested) {
                self->StartClose();
                return;
            }
            if (self->done) {
                return;
            }
            if (ec) {
                self->Fail("connection lost: " + ec.message());
                return;
            }
            if (!self->outbox.empty()) {
                self->WriteNext();
            }
        });
    }

    HubNetwork::Impl& network;
    HubUrl url;
    HubConnectionOptions options;
    std::string name;
    uint64_t attempt;
    std::chrono::milliseconds delay;
    Sink sink;

    tcp::resolver resolver;
    tcp::resolver::results_type endpoints;
    asio::steady_timer phaseTimer;
    asio::steady_timer keepAliveTimer;
    asio::steady_timer serverTimer;
    // Empty until the attempt reaches the step that needs it, as is ws; CloseLowest relies on
    // that.
    std::optional<Layer> negotiateStream;
    http::request<http::empty_body> negotiateRequest;
    std::optional<http::response_parser<http::string_body>> negotiateParser;
    beast::flat_buffer buffer;
    std::optional<websocket::stream<Layer>> ws;
    beast::flat_buffer frame;
    Wire::RecordReader reader;
    std::string handshakeRecord;
    std::deque<std::string> outbox;
    std::string connectionId;
    std::string connectionToken;
    bool writing = false;
    bool handshaken = false;
    // Stays true after the attempt ends, so test done as well to learn whether the connection is
    // still usable.
    bool live = false;
    // Set once, by Fail or Stop, and never cleared; a new try needs a new attempt.
    bool done = false;
    bool closeRequested = false;
    bool reportEnded = false;
    std::string closeRecord;
};

}  // namespace

HubTransport::HubTransport(HubNetwork::Impl& network, HubUrl url, HubConnectionOptions options, std::string name,
                           Sink sink)
    : network(network), url(std::move(url)), options(std::move(options)), name(std::move(name)),
      sink(std::move(sink)) {}

HubTransport::~HubTransport() = default;

void HubTransport::Begin(uint64_t attempt, double delaySeconds) {
    // shared_from_this keeps the transport alive until the posted work has run, so the transport
    // must be owned by a shared_ptr.
    asio::post(network.io, [self = shared_from_this(), attempt, delaySeconds] {
        if (self->current) {
            // The replaced attempt ends without a report. If it was live, its own callbacks keep
            // it alive while it finishes closing.
            self->current->Stop(false);
        }
        if (self->url.tls) {
            self->current = std::make_shared<AttemptOf<true>>(self->network, self->url, self->options, self->name,
                                                              attempt, delaySeconds, self->sink);
        } else {
            self->current = std::make_shared<AttemptOf<false>>(self->network, self->url, self->options, self->name,
                                                               attempt, delaySeconds, self->sink);
        }
        self->currentAttempt = attempt;
        self->current->Run();
    });
}

void HubTransport::Write(uint64_t attempt, std::string record) {
    asio::post(network.io, [self = shared_from_this(), attempt, record = std::move(record)]() mutable {
        // A record for an attempt that has been replaced belongs to no connection.
        if (self->current && self->currentAttempt == attempt) {
            self->current->Write(std::move(record));
        }
    });
}

void HubTransport::End(uint64_t attempt) {
    asio::post(network.io, [self = shared_from_this(), attempt] {
        if (self->current) {
            self->current->Stop(true);
            self->current.reset();
        } else {
            // With no attempt to stop, Ended is reported straight away, so a caller waiting for it
            // still gets its answer.
            TransportEvent event;
            event.kind = TransportEvent::Kind::Ended;
            event.attempt = attempt;
            self->sink(std::move(event));
        }
    });
}

void HubTransport::Shutdown() {
    asio::post(network.io, [self = shared_from_this()] {
        // Anything the transport starts or reports after this goes to a sink that discards it. The
        // running attempt has its own copy of the old sink, and Stop(false) is what silences that
        // one.
        self->sink = [](TransportEvent) {};
        if (self->current) {
            self->current->Stop(false);
            self->current.reset();
        }
    });
}

}  // namespace Korvel::Platform::Hub::Detail
