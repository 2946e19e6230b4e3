#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <memory>
#include <optional>

#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;
struct BackendSettings;

// What every connection of one server shares. Owned by the server; outlives every session (the server destroys
// its I/O context, and with it the sessions, first).
struct SessionShared {
    const BackendSettings& settings;
    BackendContext& context;
    const Router& router;
    size_t openSessions = 0;  // server thread only
};

// One accepted connection: reads a request, answers it, and only then reads the next (requests of one connection
// are handled one at a time). Malformed HTTP, over-limit headers or bodies are answered with an envelope error
// and end the connection; idle connections time out. Lives as long as an operation of its own is pending.
class BackendSession : public std::enable_shared_from_this<BackendSession> {
public:
    BackendSession(boost::asio::ip::tcp::socket socket, SessionShared& shared);
    ~BackendSession();
    BackendSession(const BackendSession&) = delete;
    BackendSession& operator=(const BackendSession&) = delete;

    void Start();

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    void ReadHeader();
    void OnHeader(boost::beast::error_code ec);
    void ReadBody();
    void OnRequest(boost::beast::error_code ec);
    void OnReadError(boost::beast::error_code ec);
    void Send(const BackendReply& reply, unsigned version, bool keepAlive, bool headOnly);
    void OnWritten(boost::beast::error_code ec, bool keepAlive);
    // Ends the connection after an error answer: stops sending, then reads and drops what the client still sends
    // for a moment, so that the answer is not lost to a reset.
    void LingeringClose();
    void Drain();
    void Close();

    boost::beast::tcp_stream stream;
    SessionShared& shared;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    boost::beast::http::response<boost::beast::http::empty_body> continueResponse;
    boost::beast::http::response<boost::beast::http::string_body> response;
    boost::beast::http::response<boost::beast::http::empty_body> headResponse;
    std::array<char, 4096> drainBuffer{};
    size_t drained = 0;
};

}  // namespace Korvel::Services::Backend
