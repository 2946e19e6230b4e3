/*
 * Drives one HTTP connection through a loop: read a header, read the body, get an answer, write
 * it, then read again or close. Each asynchronous step's handler holds a shared pointer to the
 * session, so the session lives while something is pending and is destroyed when nothing is.
 * Socket and parser are used on the connection's own strand, while the counters and the list of
 * waiting sessions are shared between connections and need shared.mutex. The role records which
 * counter a session holds. Requests claimed by the hub leave the loop together with their socket.
 */
#include "services/backend/BackendSession.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/string.hpp>
#include <chrono>
#include <exception>
#include <string>

#include "services/backend/AnsweringQueue.h"
#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/BackendRequest.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/HttpExchange.h"
#include "services/backend/HubServer.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

constexpr size_t kMaxDrainBytes = 4 * 1024 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(1);

// The floor keeps a zero or negative setting from expiring at once: 0 gives 50 ms, 1.5 gives 1500
// ms.
std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::max(0.05, seconds) * 1000.0));
}

std::chrono::milliseconds IdleTimeout(const BackendSettings& settings) {
    return Milliseconds(settings.idleTimeoutSeconds);
}

// Under shared.mutex.
bool NearTheCap(const SessionShared& shared) {
    // Three quarters of the limit, multiplied out to avoid rounding: with a limit of 10, 8 open
    // sessions count as near (32 >= 30) and 7 do not (28).
    return shared.openSessions * 4 >= shared.settings.maxConnections * 3;
}

}  // namespace

// Turns an exception from AnswerRequest into a 500, so the caller still has a reply to send. The
// exception's text goes to the log only; the client gets a fixed sentence.
BackendReply AnswerOrFail(BackendRequest& request, SessionShared& shared) {
    try {
        return AnswerRequest(request, shared);
    } catch (const std::exception& error) {
        shared.context.Log(BackendLogLevel::Error, std::string("Backend answer failed: ") + error.what());
    } catch (...) {
        shared.context.Log(BackendLogLevel::Error, "Backend answer failed with a non-standard exception");
    }
    return shared.router.Refuse(500, "", "The request could not be answered.");
}

BackendSession::BackendSession(asio::ip::tcp::socket socket, SessionShared& shared)
    : stream(std::move(socket)), shared(shared) {
    // Each answer goes out in one write: nothing is gained by holding it back.
    beast::error_code ignored;
    stream.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
}

// The waiting list holds plain pointers, so the session must be off it before its memory goes. A
// session with role None holds no count to give back.
BackendSession::~BackendSession() {
    std::lock_guard lock(shared.mutex);
    StopWaiting();
    if (role == Role::Served) {
        --shared.openSessions;
    } else if (role == Role::Refused) {
        --shared.refusingSessions;
    }
}

// The caller is not on the session's strand, so the first read is posted there. The session must
// already be owned by a shared_ptr, or shared_from_this throws.
void BackendSession::Start() {
    {
        // Waiting from now, so that connections are evicted in the order they were accepted.
        std::lock_guard lock(shared.mutex);
        role = Role::Served;
        ++shared.openSessions;
        StartWaiting();
        nearTheCapAtAccept = NearTheCap(shared);
    }
    asio::post(stream.get_executor(), [self = shared_from_this()] { self->ReadHeader(true); });
}

void BackendSession::Refuse(const BackendReply& reply) {
    {
        std::lock_guard lock(shared.mutex);
        role = Role::Refused;
        ++shared.refusingSessions;
    }
    // 11 is Beast's number for HTTP/1.1; no request has been read whose version could be used.
    asio::post(stream.get_executor(), [self = shared_from_this(), reply] { self->Send(reply, 11, false, false); });
}

size_t BackendSession::OpenSessions(SessionShared& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.openSessions;
}

size_t BackendSession::RefusingSessions(SessionShared& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.refusingSessions;
}

// Makes room for a new connection by dropping one that waits for a request, and returns whether it
// did. A session whose header has been handled is off the list and cannot be chosen.
bool BackendSession::EvictLongestWaiting(SessionShared& shared) {
    std::lock_guard lock(shared.mutex);
    if (shared.waitingForHeader.empty()) {
        return false;
    }
    BackendSession& longest = *shared.waitingForHeader.begin()->second;
    // Tickets rise with time, so if the first entry is too recent, no later one needs checking.
    if (std::chrono::steady_clock::now() - longest.waitingSince <
        Milliseconds(shared.settings.busyIdleTimeoutSeconds)) {
        return false;
    }
    longest.StopWaiting();
    // The place is given back now, although the socket closes later; role None keeps the
    // destructor from counting it down again.
    longest.role = Role::None;
    --shared.openSessions;
    // Its pending read ends, and the session with it; on its own strand. One already on its way out (its last
    // reference gone, its destructor waiting for the lock) needs no closing.
    if (std::shared_ptr<BackendSession> evicted = longest.weak_from_this().lock()) {
        asio::post(evicted->stream.get_executor(), [evicted] { evicted->Close(); });
    }
    return true;
}

// The caller must hold shared.mutex.
void BackendSession::StartWaiting() {
    waitTicket = shared.nextWaitTicket++;
    waitingSince = std::chrono::steady_clock::now();
    shared.waitingForHeader.emplace(waitTicket, this);
}

// Under shared.mutex.
void BackendSession::StopWaiting() {
    if (waitTicket != 0) {
        shared.waitingForHeader.erase(waitTicket);
        waitTicket = 0;
    }
}

void BackendSession::ReadHeader(bool first) {
    // A Beast parser serves one message, so each request needs a new one. Bytes of a following
    // request that have already arrived stay in the buffer.
    PrepareRequestParser(parser, shared.settings);
    bool nearTheCap = false;
    {
        std::lock_guard lock(shared.mutex);
        if (role == Role::None) {
            return;  // evicted before its first read: its close is on its way
        }
        // The first read has been waiting since Start; a second StartWaiting would overwrite its
        // ticket and leave the old entry in the list.
        if (first) {
            nearTheCap = nearTheCapAtAccept;
        } else {
            StartWaiting();
            nearTheCap = NearTheCap(shared);
        }
    }
    // One deadline covers the header, a 100-continue answer and the body; it is not renewed until
    // Send.
    stream.expires_after(nearTheCap ? Milliseconds(shared.settings.busyIdleTimeoutSeconds)
                                    : IdleTimeout(shared.settings));
    http::async_read_header(stream, buffer, *parser,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

void BackendSession::OnHeader(beast::error_code ec) {
    {
        std::lock_guard lock(shared.mutex);
        StopWaiting();
    }
    if (ec) {
        OnReadError(ec);
        return;
    }
    const Request& message = parser->get();
    if (beast::iequals(message[http::field::expect], "100-continue")) {
        // A member, because async_write only refers to the message and it must outlive the write.
        continueResponse = {http::status::continue_, message.version()};
        http::async_write(stream, continueResponse, [self = shared_from_this()](beast::error_code writeError, size_t) {
            if (writeError) {
                self->Close();
                return;
            }
            self->ReadBody();
        });
        return;
    }
    ReadBody();
}

void BackendSession::ReadBody() {
    if (parser->is_done()) {
        OnRequest({});  // no body to wait for (a GET): answered without another turn of the I/O loop
        return;
    }
    http::async_read(stream, buffer, *parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
}

void BackendSession::OnRequest(beast::error_code ec) {
    if (ec) {
        OnReadError(ec);
        return;
    }
    const auto target = parser->get().target();
    if (shared.hub != nullptr && shared.hub->Claims(std::string_view(target.data(), target.size()))) {
        // The hub's requests leave the HTTP session (and its idle time-out and limit) with their socket.
        {
            std::lock_guard lock(shared.mutex);
            role = Role::None;
            --shared.openSessions;
        }
        shared.hub->TakeOver(stream.release_socket(), parser->release());
        return;
    }
    // Read here, answered on the answering strand in its next batch; the answer is posted back once committed, so
    // that the answering strand goes on to the next request instead of writing to this socket. A read that needs
    // no ordering with the writes is answered here, beside them.
    BackendRequest request = ToBackendRequest(parser->get());
    // Without a queue every request is answered here; with one, the database must lend readers and
    // the router must allow it.
    if (shared.answering == nullptr ||
        (shared.context.database.LendsReaders() && shared.router.AnswersAnywhere(request))) {
        DeliverReply(AnswerOrFail(request, shared), [self = shared_from_this()](BackendReply reply) {
            asio::post(self->stream.get_executor(), [self, reply = std::move(reply)] { self->OnAnswer(reply); });
        });
        return;
    }
    shared.answering->Enqueue({std::move(request), [self = shared_from_this()](BackendReply reply) {
                                   asio::post(self->stream.get_executor(),
                                              [self, reply = std::move(reply)] { self->OnAnswer(reply); });
                               }});
}

// No new read starts while an answer is due, so the parser still holds the request being answered.
void BackendSession::OnAnswer(const BackendReply& reply) {
    const Request& message = parser->get();
    Send(reply, message.version(), message.keep_alive(), message.method() == http::verb::head);
}

void BackendSession::OnReadError(beast::error_code ec) {
    if (std::optional<BackendReply> refusal = AnswerReadError(ec, shared)) {
        Send(*refusal, 11, false, false);
    } else {
        Close();  // end of stream, time-out, reset: nothing to answer
    }
}

void BackendSession::Send(const BackendReply& reply, unsigned version, bool keepAlive, bool headOnly) {
    const std::string body = Envelope::Serialize(reply);
    const auto prepare = [&](auto& message) {
        // Clears what the previous answer on this connection left, since the message object is
        // reused.
        message = {};
        message.version(version);
        message.result(reply.status);
        message.set(http::field::server, "hushling-backend");
        message.set(http::field::content_type, "application/json; charset=utf-8");
        message.keep_alive(keepAlive);
    };
    const auto onWritten = [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
        self->OnWritten(ec, keepAlive);
    };
    stream.expires_after(IdleTimeout(shared.settings));
    if (headOnly) {
        prepare(headResponse);
        // An answer to HEAD states the length its body would have, but sends none.
        headResponse.content_length(body.size());
        http::async_write(stream, headResponse, onWritten);
    } else {
        prepare(response);
        response.body() = body;
        // Sets Content-Length from the body, so it must follow the assignment.
        response.prepare_payload();
        http::async_write(stream, response, onWritten);
    }
}

void BackendSession::OnWritten(beast::error_code ec, bool keepAlive) {
    if (ec) {
        Close();
    } else if (!keepAlive) {
        LingeringClose();
    } else {
        ReadHeader();
    }
}

// Closing a socket with unread input can make TCP reset the connection, and the client may then
// lose the answer. So only the sending side is shut first, and input is read off before the close.
void BackendSession::LingeringClose() {
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    stream.expires_after(kLingerTime);
    Drain();
}

// Ends when the client closes, when more than 4 MiB has been discarded, or when the deadline set
// in LingeringClose passes; that one is not renewed per read, so a slow sender cannot stretch it.
void BackendSession::Drain() {
    stream.async_read_some(asio::buffer(drainBuffer), [self = shared_from_this()](beast::error_code ec, size_t bytes) {
        self->drained += bytes;
        if (ec || self->drained > kMaxDrainBytes) {
            self->Close();
            return;
        }
        self->Drain();
    });
}

// Closing cancels pending operations, whose handlers then run with an error and drop their
// references. Errors are ignored because the socket may already be closed.
void BackendSession::Close() {
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
}

}  // namespace Korvel::Services::Backend
