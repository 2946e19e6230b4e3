#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/ConnectionIdSource.h"
#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/network/RequestDetails.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Platform::Http {
class HttpClient;
class HttpPump;
}  // namespace Korvel::Platform::Http

namespace Korvel::Platform::Hub {
class HubNetwork;
class HubPump;
}  // namespace Korvel::Platform::Hub

namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendRequestBase;
class NetworkSignalRController;

// The single road to the backend: a first-in-first-out queue of requests with at most one on the wire. Requests
// go out in the order queued, only while a supported environment configuration is in force (none before the first
// one, and none from the moment a new configuration fetch starts until the next one). Each completion is matched
// to the request in flight by the GUID drawn when it was sent, so a late completion of a cancelled or cleared
// request changes nothing. Every request that completes reports to its caller exactly once and raises exactly one
// event; a cancelled or cleared one reports nothing. After a completion the next request is sent at once; after a
// cancel or a failed send, on the next frame.
//
// HTTP goes through a client of its own, polled in the runtime's Network phase: completions, callbacks and events
// all run on the main thread, inside the frame. A component kept across scene loads, registered in SharedContext
// while it exists. Log lines name requests and addresses only: never a header value, a form value or a token.
class NetworkBackendManager final : public Engine::Component {
public:
    using GameEnvironmentConfig = Hushling::GameEnvironment::GameEnvironmentConfig;
    using HttpRequest = Platform::Http::HttpRequest;
    using HttpResponse = Platform::Http::HttpResponse;

    NetworkBackendManager();
    ~NetworkBackendManager() override;

    // True when SharedContext holds a live manager.
    static bool IsAlive();

    // The backend's base address; "" until the first supported configuration.
    const std::string& BaseBackendAPIUri() const { return baseBackendAPIUri; }
    // The configuration in force; nullptr while sending is paused.
    const GameEnvironmentConfig* GameConfig() const { return gameConfig.get(); }
    bool UseLocalServer() const { return useLocalServer; }
    const std::string& LocalServerUri() const { return localServerUri; }
    const std::string& LocalSignalRUri() const { return localSignalRUri; }

    // Transport failures of the request in flight (the request object, then the HTTP request or answer).
    Engine::Event<NetworkBackendRequestBase&, const HttpRequest&> OnNetworkRequestTimeOutOccured;
    Engine::Event<NetworkBackendRequestBase&, const HttpRequest&> OnNetworkConnectionTimeOutOccured;
    Engine::Event<NetworkBackendRequestBase&, const HttpRequest&> OnNetworkExceptionOccured;
    Engine::Event<NetworkBackendRequestBase&, const HttpResponse&> OnNetworkResponseFailureOccured;
    // Just before sending: handlers may change the HTTP request (the header stamp runs here).
    Engine::Event<NetworkBackendRequestBase&, HttpRequest&> OnHTTPRequestCreatedBeforeSending;
    // After a success status, with the parsed envelope or nullptr when the answer did not read. The model is valid
    // only during the call.
    Engine::Event<NetworkBackendRequestBase&, const HttpResponse&, const BaseResponseModel*>
        OnHTTPResponseReceivedAndDeserialized;

    // Queues a request; called by NetworkBackendRequestBase::RequestToBackend. A request object already queued or
    // in flight is refused with an error line.
    void RequestToBackend(std::shared_ptr<NetworkBackendRequestBase> request, DelegateCreateRequest createRequest,
                          DelegateTryCreateResponse tryCreateResponse, DelegateReportResponseResult reportResult);
    bool IsRequesting(const NetworkBackendRequestBase* request) const;
    // Withdraws a queued or in-flight request (no callback). Refused when it is not requesting, or when its
    // completion has already started.
    void CancelTheRequest(const NetworkBackendRequestBase* request);
    // Drops every queued request and aborts the one in flight; no callback is called. The restart calls it.
    void ClearAllRequests();
    // How many times ClearAllRequests ran (the restart's tests count them).
    int ClearCount() const { return clearCount; }

    // A configuration was generated: a supported one comes into force and sets the base address; others are
    // ignored. The remote configuration calls it (also for late subscribers, at once).
    void OnGameConfigGenerateSuccessCallback(std::shared_ptr<const GameEnvironmentConfig> config);
    // A configuration fetch started: sending pauses until the next supported configuration; the base address
    // stays.
    void OnFetchConfigStarted();

    // The push-hub client, made in Awake and disposed in OnDestroy; ticked every frame before the queue.
    NetworkSignalRController* SignalRController() const { return signalRController.get(); }
    // For a runtime whose game runs with no backend at all (a headless harness that boots the game without a
    // service stack): its hub client makes no connections, so it neither fails into "1000004" nor touches the
    // network. Set before the manager starts its first connection.
    static void SetHubDisabled(Engine::Runtime& runtime, bool disabled);

    // The connection-id source of the requests that identify the client: the hub client unless a test hands
    // over another (held weakly: a source that is gone is none).
    void SetConnectionIdSource(std::weak_ptr<IConnectionIdSource> source) { connectionIdSource = std::move(source); }
    std::shared_ptr<IConnectionIdSource> ConnectionIdSource() const { return connectionIdSource.lock(); }

    size_t QueuedCount() const { return waitToRequestQueue.size(); }
    bool HasRequestInFlight() const { return currentRequest.has_value(); }

    void Fields(Engine::FieldVisitor& visitor) override;

    // Development switch (editor values of the start-up scene): send every request to localServerUri.
    bool useLocalServer = false;
    std::string localServerUri = "http://127.0.0.1:44345";
    std::string localSignalRUri = "http://127.0.0.1:44345/LiveHub";

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool TryToSendQueuingRequest();
    void OnRequestFinished(const Hushling::Utilities::Guid& guid, const HttpResponse& response);
    void DisposeAndClearCurrentRequest();
    void AbortCurrentRequest();
    void RemoveFromWaitingQueue(const NetworkBackendRequestBase* request);
    void InvokeRequestReportResponseResult(const DelegateReportResponseResult& report, bool success,
                                           const BaseResponseModel* model);

    Engine::Ref<Hushling::FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;
    std::shared_ptr<const GameEnvironmentConfig> gameConfig;
    std::string baseBackendAPIUri;
    std::unordered_set<const NetworkBackendRequestBase*> requestingRequests;
    std::deque<RequestDetails> waitToRequestQueue;
    std::optional<RequestDetails> currentRequest;
    bool isDestroyed = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    int clearCount = 0;
    // Moves on with every clear, so a completion can tell that a callback cleared the queue under it.
    unsigned clearEpoch = 0;
    int completionDepth = 0;

    std::weak_ptr<IConnectionIdSource> connectionIdSource;
    // The hub client's I/O thread and its pump into the Network phase; the controller's connections use it.
    std::unique_ptr<Platform::Hub::HubNetwork> hubNetwork;
    std::unique_ptr<Platform::Hub::HubPump> hubPump;
    std::shared_ptr<NetworkSignalRController> signalRController;
    std::shared_ptr<Platform::Http::HttpClient> client;
    std::unique_ptr<Platform::Http::HttpPump> pump;
};

}  // namespace Korvel::Generic::NetworkBackend
