#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/network/NetworkRequestCustomizeController.h"
#include "game/backend/network/models/TokenModel.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Testing {

using Generic::NetworkBackend::EventResponseModel;
using Hushling::NetworkBackend::TokenModel;

// One callback as a probe request saw it.
struct Reported {
    std::string name;
    bool success = false;
    bool hasAnswer = false;
    bool isSuccess = false;  // the envelope's flag
    std::string token;       // the payload's Token
};

// A request to any address with a token-shaped payload, recording every callback into a shared list.
class ProbeRequest final : public Generic::NetworkBackend::NetworkBackendRequestBase {
public:
    ProbeRequest(std::string name, Platform::Http::HttpMethod method, std::string url, std::vector<Reported>* sink,
                 std::function<void()> onReport = nullptr);

    std::string RequestName() const override { return name; }
    Platform::Http::HttpRequest CreateRequest() override;
    bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                           std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) override;

    std::vector<Platform::Http::FormField> form;

private:
    std::string name;
    Platform::Http::HttpMethod method;
};

// A runtime with the manager and the header stamp on one object kept across loads; steps frames on its own
// manual clock while real sockets do their work.
class QueueWorld {
public:
    QueueWorld();
    ~QueueWorld();

    Engine::Runtime& Runtime() { return runtime; }
    Generic::NetworkBackend::NetworkBackendManager& Manager() { return *manager; }

    // Applies a supported configuration for the local address 127.0.0.1:`port`.
    void Configure(uint16_t port, std::function<void(Hushling::GameEnvironment::GameEnvironmentConfig&)> edit = {});

    // The port probes are addressed to (Configure sets it too).
    void Target(uint16_t targetPort) { port = targetPort; }
    std::shared_ptr<ProbeRequest> Probe(const std::string& name, Platform::Http::HttpMethod method,
                                        const std::string& path, std::function<void()> onReport = nullptr);
    // Steps frames until `done` holds or `limit` of wall time passes; true when it holds.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(3));
    void StepFrames(int frames);

    std::vector<Reported> reported;

private:
    Engine::Runtime runtime;
    Engine::Runtime::Scope scope;
    uint16_t port = 0;
    Generic::NetworkBackend::NetworkBackendManager* manager = nullptr;
};

}  // namespace Korvel::Testing
