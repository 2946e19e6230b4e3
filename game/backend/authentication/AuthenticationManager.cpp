/*
 * Turns each usable environment record into a create-token request and passes the outcome on.
 * Awake subscribes to the remote configuration; its callback stores the backend address and calls
 * CreateToken, whose answer handler writes the token to BackendAccessSettings and then raises
 * RequestTokenCreated. Both callbacks capture an Engine::Ref and check it, so a call that comes
 * after the component is gone does nothing.
 */
#include "game/backend/authentication/AuthenticationManager.h"

#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LogChannel.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Authentication::AuthenticationManager,
                            "Korvel.Hushling.Authentication.AuthenticationManager")

namespace Korvel::Hushling::Authentication {

using ::Korvel::Utilities::SharedContext;
using Generic::NetworkBackend::BackendAccessSettings;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;

// The manager holds no copy of its own: this reads the same store that CreateToken's answer
// handler writes.
const std::string& AuthenticationManager::Token() {
    return BackendAccessSettings::Token();
}

void AuthenticationManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<AuthenticationManager>(this);
    remoteConfigController.Reset(SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>());
    if (auto* remote = remoteConfigController.Get()) {
        Engine::Ref<AuthenticationManager> self(this);
        // The subscription is keyed by `this`, which OnDestroy passes again to remove it.
        remote->AddOnGameConfigGenerateSuccessCallback(
            this, [self](std::shared_ptr<const GameEnvironment::GameEnvironmentConfig> config) {
                if (auto* alive = self.Get())
                    alive->OnGameConfigGenerated(config.get());
            });
    } else {
        DebugLogHelper::LogError("AuthenticationManager: no RemoteConfigController is registered; no token is asked",
                                 LogChannel::StagingAndDevelopment);
    }
}

void AuthenticationManager::OnDestroy() {
    // Null when Awake found no controller; there is then no subscription to remove.
    if (auto* remote = remoteConfigController.Get())
        remote->RemoveOnGameConfigGenerateSuccessCallback(this);
    registration.Release();
}

void AuthenticationManager::OnGameConfigGenerated(const GameEnvironment::GameEnvironmentConfig* config) {
    // A missing record or an unsupported version leaves the stored address and the current token
    // as they were.
    if (config == nullptr || !config->IsVersionSupported)
        return;
    // Replaces the address of any earlier record before CreateToken reads it.
    backendAuthAPIUri = config->GetBackendAPIUri().value_or("");
    CreateToken();
}

void AuthenticationManager::CreateToken() {
    using Request = NetworkBackend::CreateTokenBackendRequest;
    Engine::Ref<AuthenticationManager> self(this);
    std::make_shared<Request>(backendAuthAPIUri, [self](bool success, const Request::Answer* response) {
        // Checked before the answer is looked at, so once the manager is gone a late answer
        // changes no token and raises no event.
        auto* manager = self.Get();
        if (manager == nullptr)
            return;
        const bool accepted = success && response != nullptr && response->IsSuccess;
        // An answer that says success but carries no token is a failure: the previous token stays.
        if (accepted && response->Data && response->Data->Token && !response->Data->Token->empty()) {
            // Stored before the event is raised, so a listener that sends a request from its
            // handler already works with the new token.
            BackendAccessSettings::SetToken(*response->Data->Token);
            manager->RequestTokenCreated.Invoke(true, BackendAccessSettings::Token());
            return;
        }
        // Each kind of failure has its own log line: accepted without a token, refused by the
        // backend with its code and text, or no usable answer at all.
        if (accepted)
            DebugLogHelper::LogError("CreateTokenResponsed's request from the backend has failed. Error Code:  Error: "
                                     "the answer carries no token.",
                                     LogChannel::StagingAndDevelopment);
        else if (success && response != nullptr)
            DebugLogHelper::LogError("CreateTokenResponsed's request from the backend has failed. Error Code: " +
                                         response->ErrorCode.value_or("") + " Error: " + response->Error.value_or(""),
                                     LogChannel::StagingAndDevelopment);
        else
            DebugLogHelper::LogError("Network request to CreateToken has failed.", LogChannel::StagingAndDevelopment);
        manager->RequestTokenCreated.Invoke(false, std::string());
    })->RequestToBackend();
}

}  // namespace Korvel::Hushling::Authentication
