/*
 * Builds the fixture for the queue tests: an engine runtime with a network manager, and probe
 * requests whose callbacks append to one shared list. A test calls Configure, makes requests with
 * Probe and steps frames until the list holds what it waits for. Probe builds its address from the
 * port last set by Configure or Target, so that has to come first. The list is declared before the
 * runtime and so outlives it, which keeps the probes' raw pointer to it valid while the runtime is
 * torn down.
 */
#include "QueueWorld.h"

#include <thread>

#include "platform/engine/GameObject.h"

namespace Korvel::Testing {

using Generic::NetworkBackend::BaseResponseModel;

namespace {
Engine::RuntimeOptions Quiet() {
    Engine::RuntimeOptions options;
    options.echoLog = false;
    return options;
}
}  // namespace

ProbeRequest::ProbeRequest(std::string name, Platform::Http::HttpMethod method, std::string url,
                           std::vector<Reported>* sink, std::function<void()> onReport)
    : name(std::move(name)), method(method) {
    SetUri(std::move(url));
    // The parameter was moved from in the initialiser list, so the label is copied from the
    // member. The callback then holds its own copy and needs no pointer to the request.
    std::string label = this->name;
    SetReponseCallback<TokenModel>(
        [sink, label, onReport = std::move(onReport)](bool success, const EventResponseModel<TokenModel>* answer) {
            Reported r{label, success, answer != nullptr, answer != nullptr && answer->IsSuccess, {}};
            // The answer can be null, and an answer can lack Data or Token; the token then stays
            // empty.
            if (answer != nullptr && answer->Data && answer->Data->Token)
                r.token = *answer->Data->Token;
            // Recorded before onReport runs, so that hook already finds its own entry in the list.
            sink->push_back(r);
            if (onReport)
                onReport();
        });
}

Platform::Http::HttpRequest ProbeRequest::CreateRequest() {
    Platform::Http::HttpRequest request;
    request.method = method;
    request.url = Uri();
    request.form = form;
    return request;
}

bool ProbeRequest::TryCreateResponse(const Platform::Http::HttpResponse& response,
                                     std::unique_ptr<BaseResponseModel>& answer) {
    return TryCreateTypedResponse<TokenModel>(response, answer);
}

QueueWorld::QueueWorld() : runtime(nullptr, Quiet()), scope(runtime) {
    // The fake backend speaks HTTP only.
    Generic::NetworkBackend::NetworkBackendManager::SetHubDisabled(runtime, true);
    auto* object = Engine::GameObject::Create("NetworkBackendManager");
    manager = object->AddComponent<Generic::NetworkBackend::NetworkBackendManager>();
    object->AddComponent<Generic::NetworkBackend::NetworkRequestCustomizeController>();
}

QueueWorld::~QueueWorld() = default;

void QueueWorld::Configure(uint16_t backendPort,
                           std::function<void(Hushling::GameEnvironment::GameEnvironmentConfig&)> edit) {
    port = backendPort;
    auto config = std::make_shared<Hushling::GameEnvironment::GameEnvironmentConfig>(
        Hushling::GameEnvironment::GameEnvironmentConfig::ForLocalStack(backendPort));
    if (edit)
        edit(*config);
    manager->OnGameConfigGenerateSuccessCallback(config);
}

std::shared_ptr<ProbeRequest> QueueWorld::Probe(const std::string& name, Platform::Http::HttpMethod method,
                                                const std::string& path, std::function<void()> onReport) {
    return std::make_shared<ProbeRequest>(name, method, "http://127.0.0.1:" + std::to_string(port) + path, &reported,
                                          std::move(onReport));
}

bool QueueWorld::StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The time is looked at after `done`, so a condition that already holds costs no frame.
        // With the 200 microsecond pause, a limit of 3 s allows about 15,000 frames at most.
        if (std::chrono::steady_clock::now() > end)
            return false;
        runtime.StepFor(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void QueueWorld::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        runtime.StepFor(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace Korvel::Testing
