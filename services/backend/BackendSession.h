#pragma once

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

class AnsweringQueue;
class BackendSession;
class HubServer;
class Router;
struct BackendContext;
struct BackendSettings;

// What every connection of one server shares. Owned by the server; outlives every session (the server destroys
// its I/O contexts, and with them the sessions, first).
struct SessionShared {
    const BackendSettings& settings;
    BackendContext& context;
    const Router& router;
    // Where requests are answered: in batches on the one strand that touches the database, so its commits go one
    // after another while the I/O threads go on serving sockets. Routes that may be answered anywhere (on a file
    // database, whose readers they use), and every request when this is null, are answered on the session's own
    // strand.
    AnsweringQueue* answering = nullptr;
    // Under `mutex`, which the sessions of every I/O thread share; so are each session's role and wait ticket.
    std::mutex mutex;
    size_t openSessions = 0;      // the sessions served, up to settings.maxConnections
    size_t refusingSessions = 0;  // connections being answered 503
    // The sessions waiting for a request header, the longest-waiting first.
    std::map<std::uint64_t, BackendSession*> waitingForHeader;
    std::uint64_t nextWaitTicket = 1;
    // Takes over the requests of its paths (negotiate, the WebSocket upgrade); null: none.
    HubServer* hub = nullptr;
};

// One accepted connection: reads a request, answers it, and only then reads the next (requests of one connection
// are handled one at a time). Malformed HTTP, over-limit headers or bodies are answered with an envelope error
// and end the connection; idle connections time out. Lives as long as an operation of its own is pending. Its
// socket's handlers run on a strand of their own; the answer is made on the answering strand (once what it wrote is
// committed) and sent from the session's.
class BackendSession : public std::enable_shared_from_this<BackendSession> {
public:
    BackendSession(boost::asio::ip::tcp::socket socket, SessionShared& shared);
    ~BackendSession();
    BackendSession(const BackendSession&) = delete;
    BackendSession& operator=(const BackendSession&) = delete;

    // Serves the connection, as one of the open sessions.
    void Start();
    // Answers the connection with `reply` at once, reads nothing and ends it.
    void Refuse(const BackendReply& reply);
    // Closes the session that has waited longest for a request header, when it has waited at least the busy
    // idle time-out, and takes it off the open sessions at once. False when there is none.
    static bool EvictLongestWaiting(SessionShared& shared);
    // The sessions served now.
    static size_t OpenSessions(SessionShared& shared);
    static size_t RefusingSessions(SessionShared& shared);

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // `first`: the first read of a session, already among those waiting for a header from its accept on.
    void ReadHeader(bool first = false);
    void StartWaiting();  // under shared.mutex
    void OnHeader(boost::beast::error_code ec);
    void ReadBody();
    void OnRequest(boost::beast::error_code ec);
    void OnAnswer(const BackendReply& reply);
    void OnReadError(boost::beast::error_code ec);
    void Send(const BackendReply& reply, unsigned version, bool keepAlive, bool headOnly);
    void OnWritten(boost::beast::error_code ec, bool keepAlive);
    // Ends the connection after an error answer: stops sending, then reads and drops what the client still sends
    // for a moment, so that the answer is not lost to a reset.
    void LingeringClose();
    void Drain();
    void Close();
    void StopWaiting();

    boost::beast::tcp_stream stream;
    SessionShared& shared;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    boost::beast::http::response<boost::beast::http::empty_body> continueResponse;
    boost::beast::http::response<boost::beast::http::string_body> response;
    boost::beast::http::response<boost::beast::http::empty_body> headResponse;
    std::array<char, 4096> drainBuffer{};
    size_t drained = 0;
    // What the session counts as; an evicted one counts as nothing while its last handlers run.
    enum class Role { None, Served, Refused } role = Role::None;
    std::uint64_t waitTicket = 0;  // 0: not waiting for a header
    std::chrono::steady_clock::time_point waitingSince;
    bool nearTheCapAtAccept = false;  // the idle time-out of the first read, chosen when accepted
};

}  // namespace Korvel::Services::Backend
