/*
 * Connects the backend manager's events to two jobs: adding headers to outgoing HTTP requests and
 * reporting push connection ids to the backend. Awake subscribes to the manager and, if there is
 * one, to its hub controller; OnDestroy undoes the same subscriptions. The report is itself a
 * backend request, sent through the same manager.
 */
#include "game/backend/network/NetworkRequestCustomizeController.h"

#include "game/backend/environment/ApplicationVersion.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/BackendParameters.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Generic::NetworkBackend::NetworkRequestCustomizeController,
                            "Korvel.Generic.NetworkBackend.NetworkRequestCustomizeController")

namespace Korvel::Generic::NetworkBackend {

void NetworkRequestCustomizeController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    // Read once and kept for the life of the component, unlike the token, which is asked for at
    // each send.
    clientVersion = Hushling::GameEnvironment::ApplicationVersion::Get();
    networkBackendManager.Reset(::Korvel::Utilities::SharedContext::Get<NetworkBackendManager>());
    // Set even when no manager was found: it records that Awake ran, and OnDestroy tests the
    // manager again for itself.
    isSubscribed = true;
    if (auto* manager = networkBackendManager.Get()) {
        manager->OnHTTPRequestCreatedBeforeSending.Subscribe(
            this, &NetworkRequestCustomizeController::OnHTTPRequestCreatedBeforeSending);
        // The hub controller is looked up only now. One that the manager gains later would not be
        // subscribed to.
        if (auto* hub = manager->SignalRController()) {
            // Connecting and reconnecting share one handler, because either can bring an id the
            // backend does not know yet.
            hub->OnSignalRConnected.Subscribe(this, &NetworkRequestCustomizeController::OnSignalRConnectedOrReconnected);
            hub->OnSignalRReconnected.Subscribe(this,
                                                &NetworkRequestCustomizeController::OnSignalRConnectedOrReconnected);
        }
    }
}

void NetworkRequestCustomizeController::OnDestroy() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (auto* manager = networkBackendManager.Get()) {
        // The object and method must match those given to Subscribe in Awake, so a change to one
        // list needs the same change in the other.
        manager->OnHTTPRequestCreatedBeforeSending.Unsubscribe(
            this, &NetworkRequestCustomizeController::OnHTTPRequestCreatedBeforeSending);
        if (auto* hub = manager->SignalRController()) {
            hub->OnSignalRConnected.Unsubscribe(this,
                                                &NetworkRequestCustomizeController::OnSignalRConnectedOrReconnected);
            hub->OnSignalRReconnected.Unsubscribe(
                this, &NetworkRequestCustomizeController::OnSignalRConnectedOrReconnected);
        }
    }
}

void NetworkRequestCustomizeController::OnSignalRConnectedOrReconnected(const std::string& connectionId) {
    using ::Korvel::Utilities::SharedContext;
    auto* userData = SharedContext::Get<Hushling::UserData::UserDataManager>();
    auto* signIn = SharedContext::Get<Hushling::Authentication::UserSignInManager>();
    // The sign-in manager only has to exist here; whether there is a player to report for is
    // decided by the user data.
    if (signIn == nullptr || userData == nullptr || !userData->VeriftyPlayerData())
        return;
    const auto& player = userData->UserData()->PlayerData;
    if (player == nullptr || player->Id.empty())
        return;
    // RequestToBackend refuses a request without a callback, so an empty lambda is passed although
    // the result is ignored.
    std::make_shared<Hushling::NetworkBackend::UpdateSignalRBackendRequest>(
        player->Id, connectionId, [](bool, const auto*) {})
        ->RequestToBackend();
}

void NetworkRequestCustomizeController::OnHTTPRequestCreatedBeforeSending(NetworkBackendRequestBase&,
                                                                          Platform::Http::HttpRequest& http) {
    // Headers are appended, not replaced, so a header of the same name set earlier stays in the
    // list beside this one.
    http.headers.push_back({std::string(clientVersionKey), clientVersion});
    http.headers.push_back({std::string(BackendParameters::AUTHENTICATION_HEADER),
                            std::string(BackendParameters::AUTHENTICATION_BEARER) + BackendAccessSettings::Token()});
}

}  // namespace Korvel::Generic::NetworkBackend
