// The backend's request handling in process: raw bytes meet the session's parser, limits and router (ServeBytes).
// Every request it parses is written out again by beast and must parse to the same request, written the same;
// every answer is one JSON object.
#include <boost/beast/http/write.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "services/backend/InProcessBackend.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Korvel::Services::Backend;
using Korvel::Fuzz::Check;

// The request as beast writes it, its body framed by one Content-Length: the framing the client chose (chunks,
// repeated Transfer-Encoding or Content-Length fields) is not part of the request's meaning.
std::string Written(const HttpRequestMessage& message) {
    HttpRequestMessage framed = message;
    framed.erase(boost::beast::http::field::transfer_encoding);
    framed.erase(boost::beast::http::field::content_length);
    framed.content_length(framed.body().size());
    std::ostringstream out;
    out << framed;
    return out.str();
}

BackendSettings Settings(size_t maxBodyBytes, size_t maxHeaderBytes) {
    BackendSettings settings;
    settings.maxBodyBytes = maxBodyBytes;
    settings.maxHeaderBytes = maxHeaderBytes;
    settings.logger = [](BackendLogLevel, std::string_view) {};
    return settings;
}

// Three backends: the server's own limits; limits small enough for fuzzed inputs to cross them; and none, to
// read the written form back (writing may lengthen a header block that was just under a limit). Tokens issued
// pile up in their in-memory databases, so they start afresh now and then.
struct Backends {
    InProcessBackend server{Settings(BackendSettings{}.maxBodyBytes, BackendSettings{}.maxHeaderBytes)};
    InProcessBackend tight{Settings(64, 256)};
    InProcessBackend unlimited{Settings(64u << 20, 1u << 30)};
};

Backends& Renewed() {
    static std::unique_ptr<Backends> backends;
    static int inputs = 0;
    if (backends == nullptr || ++inputs % 10000 == 0)
        backends = std::make_unique<Backends>();
    return *backends;
}

void Answer(InProcessBackend& backend, InProcessBackend& unlimited, std::string_view input) {
    const std::vector<ServedExchange> served = backend.Serve(input);
    for (size_t i = 0; i < served.size(); ++i) {
        const ServedExchange& exchange = served[i];
        Check(!exchange.closes || i + 1 == served.size(), "backend", "an answer after the connection closed", input);
        if (exchange.reply.held) {
            continue;  // a score report waiting for the other players': answered later
        }
        const std::string body = Envelope::Serialize(exchange.reply);
        const auto envelope = nlohmann::ordered_json::parse(body, nullptr, false);
        Check(envelope.is_object() && envelope.dump() == body, "backend", "an answer that is no JSON object", input,
              body);
        Check(exchange.reply.status >= 200 && exchange.reply.status < 600, "backend", "an answer without a status",
              input, body);
        if (!exchange.request)
            continue;
        const std::string text = Written(*exchange.request);
        const std::vector<ServedExchange> again = unlimited.Serve(text);
        Check(!again.empty() && again.front().request.has_value(), "backend", "the written request does not parse",
              input, text);
        const std::string second = Written(*again.front().request);
        Check(second == text, "backend", "the written request parses to another", text, second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = Korvel::Fuzz::AsText(data, size);
    Backends& backends = Renewed();
    Answer(backends.server, backends.unlimited, input);
    Answer(backends.tight, backends.unlimited, input);
    return 0;
}
