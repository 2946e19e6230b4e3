#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/hub/HubNetwork.h"
#include "services/backend/BackendServer.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/HubServer.h"

namespace HubTest {

// A local backend with its hub on a free port, with the hub's timings shortened for tests.
class HubStack {
public:
    explicit HubStack(const std::function<void(Korvel::Services::Backend::BackendSettings&)>& adjust = {});

    Korvel::Services::Backend::HubServer& Hub() { return *server->Hub(); }
    Korvel::Services::Backend::BackendServer& Server() { return *server; }
    uint16_t Port() const { return server->Port(); }
    std::string HubUrl() const { return "http://127.0.0.1:" + std::to_string(server->Port()) + "/LiveHub"; }

private:
    std::unique_ptr<Korvel::Services::Backend::BackendServer> server;
};

// Polls the network (delivering its work on this thread) until `done` holds or `seconds` pass.
template <class F>
bool PollUntil(Korvel::Platform::Hub::HubNetwork& network, F done, double seconds = 5.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        network.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits (without polling anything) until `done` holds or `seconds` pass.
template <class F>
bool WaitUntil(F done, double seconds = 5.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One HTTP exchange with the backend: the status and the body.
struct HttpAnswer {
    unsigned status = 0;
    std::string body;
};
HttpAnswer HttpCall(uint16_t port, const std::string& method, const std::string& target, const std::string& body = "",
                    const std::string& bearer = "");
// A token from create-token with the local deployment's password.
std::string BackendToken(uint16_t port);
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields);
// The game data of data/ with rooms of exactly `players`, so that that many queued players form a room at once.
std::string GameDataWithRoomSize(int players);

}  // namespace HubTest
