/*
 * Runs a real backend inside the test process and talks to it over plain HTTP on the loopback
 * address. HubStack prepares the settings, lets the test change them, starts the server and only
 * then publishes its port to the remote configuration. The free functions work from that port:
 * BackendToken builds its body with Form, sends it with HttpCall and picks the token out of the
 * JSON answer. GameDataWithRoomSize makes text that a test can put into the settings through the
 * constructor's callback.
 */
#include "tests/hub/HubTestSupport.h"

#include "services/backend/Deployment.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace HubTest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using Korvel::Services::Backend::BackendServer;
using Korvel::Services::Backend::BackendSettings;

HubStack::HubStack(const std::function<void(BackendSettings&)>& adjust) {
    BackendSettings settings;
    settings.hub.keepAliveSeconds = 0.2;
    settings.hub.clientTimeoutSeconds = 2.0;
    settings.hub.handshakeTimeoutSeconds = 2.0;
    // An empty function tests as false, so a HubStack built without an argument keeps the short
    // timings. A callback runs after them and has the last word.
    if (adjust) {
        adjust(settings);
    }
    // The remote configuration on the same port, so a game started against it finds its record.
    std::string error;
    std::shared_ptr<Korvel::Services::Backend::Deployment> deployment =
        Korvel::Services::Backend::Deployment::Load({}, error);
    if (!deployment) {
        throw std::runtime_error("the remote configuration did not load: " + error);
    }
    // The settings share the deployment and are then moved into the server. The local pointer
    // still reaches the same object, which the last line of the constructor needs.
    settings.deployment = deployment;
    server = std::make_unique<BackendServer>(std::move(settings));
    if (!server->Start(&error)) {
        throw std::runtime_error("the backend did not start: " + error);
    }
    // The port is known only once the server has started, so the address cannot be filled in
    // earlier.
    deployment->SetServiceAddress("127.0.0.1", server->Port());
}

// Blocks until the answer is read, on a connection used for this one exchange. A failed connect or
// write throws.
HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                    const std::string& bearer) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Beast writes the HTTP version as a number, so 11 is HTTP/1.1.
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1");
    request.set("client_version", "9.9.9");
    if (!bearer.empty()) {
        request.set(http::field::authorization, "Bearer " + bearer);
    }
    if (!body.empty()) {
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.body() = body;
    }
    request.keep_alive(false);
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    beast::error_code ec;
    http::read(stream, buffer, response, ec);
    return {response.result_int(), response.body()};
}

// Joins pairs in the order given: {a,1},{b,2} gives "a=1&b=2". Nothing is percent-encoded, so
// values must already be fit for a form.
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out += "&";
        }
        out += name + "=" + value;
    }
    return out;
}

std::string GameDataWithRoomSize(int players) {
    std::ifstream file(std::string(HUSHLING_DATA_DIR) + "/hushling-gamedata.json");
    std::stringstream text;
    text << file.rdbuf();
    nlohmann::json data = nlohmann::json::parse(text.str());
    // A std::function, so that the lambda can call itself. It walks objects and arrays to any
    // depth; a matching key has its value replaced whole, other values are searched further.
    std::function<void(nlohmann::json&)> patch = [&](nlohmann::json& node) {
        if (node.is_object()) {
            for (auto& [key, value] : node.items()) {
                if (key == "max_player_per_room" || key == "min_player_per_room") {
                    value = players;
                } else {
                    patch(value);
                }
            }
        } else if (node.is_array()) {
            for (nlohmann::json& item : node) {
                patch(item);
            }
        }
    };
    patch(data);
    return data.dump();
}

std::string BackendToken(uint16_t port) {
    const HttpAnswer answer = HttpCall(port, "POST", "/api/auth/create-token",
                                       Form({{"Credential", "Peekaroo"},
                                             {"Username", "Peekaroo"},
                                             {"Password", std::string(Korvel::Services::Backend::kLocalAccessPassword)}}));
    // With exceptions turned off, text that is not JSON gives a discarded value. That must be
    // tested before any key is looked up.
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    if (json.is_discarded() || !json.contains("Data") || !json["Data"].is_object()) {
        return "";
    }
    return json["Data"].value("Token", std::string());
}

}  // namespace HubTest
