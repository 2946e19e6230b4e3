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

BackendSettings Quiet(BackendSettings settings) {
    settings.logger = [](BackendLogLevel, std::string_view) {};
    return settings;
}

// The server's own limits. Tokens issued pile up in the database, so it starts afresh now and then.
InProcessBackend& Backend() {
    static std::unique_ptr<InProcessBackend> backend;
    static int served = 0;
    if (backend == nullptr || ++served % 10000 == 0)
        backend = std::make_unique<InProcessBackend>(Quiet(BackendSettings{}));
    return *backend;
}

// Reads the written form back without limits: writing may lengthen a header block that was just under them.
InProcessBackend& Unlimited() {
    static InProcessBackend backend([] {
        BackendSettings settings = Quiet(BackendSettings{});
        settings.maxBodyBytes = 64u << 20;
        settings.maxHeaderBytes = 1u << 30;
        return settings;
    }());
    return backend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = Korvel::Fuzz::AsText(data, size);
    for (const ServedExchange& exchange : Backend().Serve(input)) {
        const std::string body = Envelope::Serialize(exchange.reply);
        const auto envelope = nlohmann::ordered_json::parse(body, nullptr, false);
        Check(envelope.is_object() && envelope.dump() == body, "backend", "an answer that is no JSON object", input,
              body);
        Check(exchange.reply.status >= 200 && exchange.reply.status < 600, "backend", "an answer without a status",
              input, body);
        if (!exchange.request)
            continue;
        const std::string text = Written(*exchange.request);
        const std::vector<ServedExchange> again = Unlimited().Serve(text);
        Check(!again.empty() && again.front().request.has_value(), "backend", "the written request does not parse",
              input, text);
        const std::string second = Written(*again.front().request);
        Check(second == text, "backend", "the written request parses to another", text, second);
    }
    return 0;
}
