/*
 * Carries HTTP requests from parsed message to routed reply without touching a socket.
 * ToBackendRequest converts the parser's message, AnswerRequest dispatches and logs it, and
 * AnswerReadError decides whether a failed read deserves a reply. ServeBytes chains these steps
 * over a block of memory, with a fresh parser for each request and one read buffer for the whole
 * run.
 */
#include "services/backend/HttpExchange.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <string>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendRequest.h"
#include "services/backend/BackendSession.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

BackendRequest ToBackendRequest(const HttpRequestMessage& message) {
    BackendRequest request;
    request.method = std::string(message.method_string());
    const std::string_view target(message.target().data(), message.target().size());
    // Only the first '?' splits the target: "/a?b=1?c" gives the path "/a" and the query "b=1?c".
    // Without one, substr takes the whole target as the path.
    const size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        request.rawQuery = std::string(target.substr(question + 1));
    }
    for (const auto& field : message) {
        // Repeated fields stay separate entries, in the order the message holds them.
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = message.body();
    return request;
}

namespace {

// A connection whose client sent `bytes` and then ended its stream, for beast's synchronous reads.
class MemoryReadStream {
public:
    // Keeps a view, not a copy, so the bytes must outlive the stream.
    explicit MemoryReadStream(std::string_view bytes) : rest(bytes) {}

    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers) {
        beast::error_code ec;
        const size_t read = read_some(buffers, ec);
        if (ec) {
            throw beast::system_error(ec);
        }
        return read;
    }

    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
        if (rest.empty()) {
            // Beast turns this eof into end_of_stream between messages and partial_message inside
            // one, the two endings AnswerReadError leaves unanswered.
            ec = asio::error::eof;
            return 0;
        }
        ec = {};
        const size_t read = asio::buffer_copy(buffers, asio::buffer(rest.data(), rest.size()));
        rest.remove_prefix(read);
        return read;
    }

private:
    std::string_view rest;
};

}  // namespace

void PrepareRequestParser(std::optional<HttpRequestParser>& parser, const BackendSettings& settings) {
    // A beast parser handles a single message, so each request needs a newly built one, and the
    // limits must be set again each time.
    parser.emplace();
    parser->body_limit(settings.maxBodyBytes);
    parser->header_limit(static_cast<std::uint32_t>(settings.maxHeaderBytes));
}

BackendReply AnswerRequest(const HttpRequestMessage& message, SessionShared& shared) {
    BackendRequest request = ToBackendRequest(message);
    return AnswerRequest(request, shared);
}

BackendReply AnswerRequest(BackendRequest& request, SessionShared& shared) {
    BackendReply reply = shared.router.Dispatch(request);
    // Refusals stay in the log; served requests only when asked for.
    const BackendLogLevel level = reply.status < 400 ? BackendLogLevel::Debug : BackendLogLevel::Warning;
    if (shared.context.Logs(level)) {
        // The path is cut to 200 bytes to bound the log line, whatever length the client sent.
        shared.context.Log(level, request.method + " " + request.path.substr(0, 200) + " -> " +
                                      (reply.held ? std::string("held") : std::to_string(reply.status)));
    }
    return reply;
}

std::optional<BackendReply> AnswerReadError(beast::error_code ec, const SessionShared& shared) {
    // Any HTTP error code will do here, as only its category is needed for the comparison below.
    const auto& httpCategory = http::make_error_code(http::error::bad_method).category();
    // The two limit errors belong to the same category as malformed input, so they must be tested
    // before the general 400.
    if (ec == http::error::body_limit) {
        return shared.router.Refuse(
            413, "", "The request body is larger than " + std::to_string(shared.settings.maxBodyBytes) + " bytes.");
    }
    if (ec == http::error::header_limit) {
        return shared.router.Refuse(431, "", "The request headers are too large.");
    }
    if (ec.category() == httpCategory && ec != http::error::end_of_stream && ec != http::error::partial_message) {
        return shared.router.Refuse(400, "", "Malformed HTTP request.");
    }
    return std::nullopt;
}

std::vector<ServedExchange> ServeBytes(std::string_view bytes, SessionShared& shared) {
    std::vector<ServedExchange> served;
    MemoryReadStream stream(bytes);
    // Lives outside the loop because a read can take in bytes of the following request; a new
    // buffer each turn would lose them.
    beast::flat_buffer buffer;
    std::optional<HttpRequestParser> parser;
    while (true) {
        PrepareRequestParser(parser, shared.settings);
        beast::error_code ec;
        http::read_header(stream, buffer, *parser, ec);
        if (!ec) {
            http::read(stream, buffer, *parser, ec);
        }
        if (ec) {
            if (std::optional<BackendReply> refusal = AnswerReadError(ec, shared)) {
                // After a failed read the position in the stream is unreliable, so the refusal
                // ends the run.
                served.push_back({std::nullopt, std::move(*refusal), true});
            }
            return served;
        }
        const HttpRequestMessage& message = parser->get();
        // The message is copied into the exchange because `message` refers into the parser, which
        // the next turn replaces.
        ServedExchange exchange{message, AnswerRequest(message, shared), !message.keep_alive()};
        const bool closes = exchange.closes;
        served.push_back(std::move(exchange));
        if (closes) {
            return served;
        }
    }
}

}  // namespace Korvel::Services::Backend
