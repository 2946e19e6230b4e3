/*
 * Lets a test talk to an in-process backend in raw HTTP text and read back the status and JSON
 * envelope. Post and Get encode their fields, Request adds the head with token and client version,
 * and Raw hands the bytes to the backend. The constructor sends its first request through the same
 * path to fetch the token that later requests carry.
 */
#include "tests/backend/ApiTestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Korvel::Services::Backend::Testing {

// Keeps the order and any repeated names. No fields give an empty text.
std::string EncodeForm(const Fields& fields) {
    const auto encode = [](const std::string& text) {
        static const char* kHex = "0123456789ABCDEF";
        std::string out;
        // The byte must be unsigned: isalnum is undefined for negative values, and the shift below
        // needs an index from 0 to 15.
        for (const unsigned char c : text) {
            if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else {
                // A slash, 0x2F, becomes %2F, and a blank becomes %20 rather than a plus sign.
                out.push_back('%');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        }
        return out;
    };
    std::string text;
    for (const auto& [name, value] : fields) {
        // The "=" of the first pair makes the text non-empty even for an empty name, so later
        // pairs still get their "&".
        text.append(text.empty() ? "" : "&").append(encode(name)).append("=").append(encode(value));
    }
    return text;
}

std::string GameDataWith(const std::function<void(nlohmann::json&)>& change) {
    const char* folder = std::getenv("HUSHLING_DATA");
    std::ifstream file(std::string(folder != nullptr ? folder : "data") + "/hushling-gamedata.json");
    std::ostringstream text;
    text << file.rdbuf();
    // A file that could not be opened leaves the text empty, and parse then throws.
    nlohmann::json document = nlohmann::json::parse(text.str());
    change(document);
    return document.dump();
}

ApiClient::ApiClient(const std::function<void(BackendSettings&)>& adjust) {
    BackendSettings settings;
    // The closure shares ownership of the clock value, so the backend reads the moves made by
    // AdvanceClock.
    settings.clock = [clock = clockValue] { return clock->load(); };
    settings.randomSeed = 7;
    settings.matchmakingPush = push;
    settings.maxBodyBytes = 16 * 1024;
    if (adjust) {
        // Runs after the defaults, so a test can override any of them, and before the backend
        // takes the settings.
        adjust(settings);
    }
    backend = std::make_unique<InProcessBackend>(std::move(settings));
    // The token is still empty here, so this request must be accepted without one. The password
    // comes from the backend because the local settings were moved away.
    const ApiAnswer answer = Post("/api/auth/create-token", {{"Credential", std::string(kGameCredential)},
                                                             {"Username", std::string(kGameCredential)},
                                                             {"Password", backend->Settings().accessPassword}});
    if (!answer.Succeeded()) {
        throw std::runtime_error("ApiClient: no token");
    }
    token = answer.Data()["Token"].get<std::string>();
}

// The token line is written even when the token is empty, whereas an empty client version or
// content type drops its line.
std::string ApiClient::Request(const std::string& method, const std::string& target, const std::string& contentType,
                               const std::string& body) const {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    request += "Authorization: Bearer " + token + "\r\n";
    if (!clientVersion.empty()) {
        request += "client_version: " + clientVersion + "\r\n";
    }
    if (!contentType.empty()) {
        request += "Content-Type: " + contentType + "\r\n";
    }
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return request;
}

ApiAnswer ApiClient::Raw(const std::string& bytes) {
    const std::vector<ServedExchange> served = backend->Serve(bytes);
    // With no reply the answer keeps status 0, which Succeeded() reads as failure.
    if (served.empty()) {
        return {};
    }
    const BackendReply& reply = served.front().reply;
    if (reply.held) {
        // The slot is shared between the callback and the answer, so copies of the answer also see
        // the reply once it is given.
        auto later = std::make_shared<std::optional<BackendReply>>();
        reply.held->SendTo([later](BackendReply given) { *later = std::move(given); });
        return {reply.status, reply.body, later};
    }
    return {reply.status, reply.body, nullptr};
}

ApiAnswer ApiClient::Post(const std::string& path, const Fields& fields) {
    return Raw(Request("POST", path, "application/x-www-form-urlencoded", EncodeForm(fields)));
}

ApiAnswer ApiClient::Get(const std::string& path, const Fields& query) {
    return Raw(Request("GET", path + (query.empty() ? "" : "?" + EncodeForm(query)), "", ""));
}

// Gives the id from the answer, which differs from the requested one when that is taken, or an
// empty string on failure.
std::string ApiClient::RegisterGuest(const std::string& id) {
    const ApiAnswer answer = Post("/api/Player/register", {{"Id", id}, {"ConnectionId", "conn-" + id}});
    return answer.Succeeded() ? answer.Data()["Id"].get<std::string>() : std::string();
}

}  // namespace Korvel::Services::Backend::Testing
