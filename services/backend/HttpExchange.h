#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

struct BackendSettings;
struct SessionShared;

// The HTTP steps of a connection that do not touch its socket, shared by BackendSession and ServeBytes, so that
// bytes fed in process meet the same parser, limits and router as bytes read from a client.
using HttpRequestMessage = boost::beast::http::request<boost::beast::http::string_body>;
using HttpRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A fresh parser for the next request of a connection, with the settings' limits on the header block and body.
void PrepareRequestParser(std::optional<HttpRequestParser>& parser, const BackendSettings& settings);

// Routes one complete request and logs its method, path and status (refusals as warnings, the rest at debug level);
// only the path, since the query and the form may carry secrets.
BackendReply AnswerRequest(const HttpRequestMessage& message, SessionShared& shared);
// The same in two steps, so that a session can read the request on its own thread and answer it on the answering
// strand: the request as the router takes it, then its answer (logged).
struct BackendRequest;
BackendRequest ToBackendRequest(const HttpRequestMessage& message);
BackendReply AnswerRequest(BackendRequest& request, SessionShared& shared);
// AnswerRequest that never throws: what may (memory) is logged and answered 500 rather than leaving the client
// waiting.
BackendReply AnswerOrFail(BackendRequest& request, SessionShared& shared);

// The answer to a read that failed: 413 over the body limit, 431 over the header limit, 400 for malformed HTTP.
// None when the connection just ended (end of stream, a message cut short, time-out, reset): nobody to answer.
std::optional<BackendReply> AnswerReadError(boost::beast::error_code ec, const SessionShared& shared);

// One turn of ServeBytes: the request as parsed (none when the read failed) and its answer; an answer given later
// (BackendReply::held) is left to the caller to wait for.
struct ServedExchange {
    std::optional<HttpRequestMessage> request;
    BackendReply reply;
    bool closes = false;  // the connection ends after this answer
};

// Answers `bytes` as a session answers a connection that sends them and then ends its stream: request after
// request while the client keeps the connection alive, stopping at the first answer that closes it.
std::vector<ServedExchange> ServeBytes(std::string_view bytes, SessionShared& shared);

}  // namespace Korvel::Services::Backend
