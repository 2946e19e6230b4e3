#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace Korvel::Platform::Http {

// The class of a finished request.
enum class HttpOutcome {
    Success,           // an answer with a 2xx status
    HttpError,         // an answer with any other status (statusCode and body are set)
    TimeOut,           // the whole-request time-out expired after the connection was made
    ConnectTimeOut,    // the connect time-out expired before a connection was made
    ConnectionFailed,  // no connection: refused, unreachable, name not resolved
    Exception,         // anything else: bad address, bad header, TLS, broken answer, connection lost mid-answer
};

const char* ToString(HttpOutcome outcome);

// What a finished request hands to its completion callback.
struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::Exception;
    // The answer's status and reason phrase; 0 and empty when no answer arrived. HTTP/2 answers have no phrase.
    int statusCode = 0;
    std::string statusText;
    // Headers of the final answer, in arrival order, names as sent.
    std::vector<HttpHeader> headers;
    std::string body;
    // Why a request without an answer failed (the transport's message); empty for answers.
    std::string errorMessage;
    // How many times the request was sent (1 + the retries used).
    int attempts = 0;

    bool IsSuccess() const { return outcome == HttpOutcome::Success; }
    // True when a status line arrived (Success or HttpError).
    bool HasAnswer() const { return outcome == HttpOutcome::Success || outcome == HttpOutcome::HttpError; }
    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> FindHeader(std::string_view name) const;
};

}  // namespace Korvel::Platform::Http
