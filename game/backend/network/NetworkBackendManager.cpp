/*
 * Sends backend requests one at a time and routes each outcome back to its caller.
 * RequestToBackend queues the request with its callbacks, TryToSendQueuingRequest moves the front
 * entry into currentRequest, builds and sends it, and OnRequestFinished reports, raises an event,
 * frees the slot and sends the next. The queue, currentRequest and requestingRequests must agree:
 * an object's address stays in the set while it is queued or current. Callbacks may queue, clear
 * or destroy in the middle of a step, so the code copies what it needs first and checks the state
 * again afterwards.
 */
#include "game/backend/network/NetworkBackendManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpPump.h"
#include "platform/hub/HubConnection.h"
#include "platform/hub/HubPump.h"
#include "platform/engine/Time.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Generic::NetworkBackend::NetworkBackendManager,
                            "Korvel.Generic.NetworkBackend.NetworkBackendManager")

namespace Korvel::Generic::NetworkBackend {

using Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Hushling::Utilities::ClassLogger;
using Hushling::Utilities::Guid;
using Hushling::Utilities::LogChannel;
using ::Korvel::Utilities::SharedContext;
using Platform::Http::HttpMethod;
using Platform::Http::HttpOutcome;

namespace {
constexpr ClassLogger kLog{"NetworkBackendManager", LogChannel::StagingAndDevelopment};

// The HTTP client would refuse a relative address only on its next poll, as a transport exception; a request
// built before the base address was known is a failed send instead, reported at once and without an event.
void CheckAddress(const std::string& url) {
    const bool absolute =
        (url.rfind("http://", 0) == 0 && url.size() > 7) || (url.rfind("https://", 0) == 0 && url.size() > 8);
    if (!absolute)
        throw std::invalid_argument("the address \"" + url + "\" is not an absolute http(s) address");
}
}  // namespace

// Defined here because the header only forward-declares the pump and network types held by
// unique_ptr; destroying them needs the complete types.
NetworkBackendManager::NetworkBackendManager() = default;
NetworkBackendManager::~NetworkBackendManager() = default;

namespace {
// Stored with the runtime rather than in the manager, so it can be set before a manager exists.
struct HubSwitch {
    bool disabled = false;
};
}  // namespace

void NetworkBackendManager::SetHubDisabled(Engine::Runtime& runtime, bool disabled) {
    runtime.Extension<HubSwitch>().disabled = disabled;
}

bool NetworkBackendManager::IsAlive() {
    return SharedContext::Get<NetworkBackendManager>() != nullptr;
}

void NetworkBackendManager::Fields(Engine::FieldVisitor& v) {
    v("useLocalServer", useLocalServer);
    v("localServerUri", localServerUri);
    v("localSignalRUri", localSignalRUri);
}

void NetworkBackendManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    // The registration is held as a member, which lets OnDestroy decide when other code stops
    // finding this manager.
    registration = SharedContext::Register<NetworkBackendManager>(this);

    Engine::Runtime* runtime = GetRuntime();
    client = std::make_shared<Platform::Http::HttpClient>(Platform::Http::MakeRuntimeHttpLogger(runtime->Logs()));
    // Each pump is built on a reference to the client or network made just before it, so creation
    // order matters here and OnDestroy releases the pump first.
    pump = std::make_unique<Platform::Http::HttpPump>(*runtime, *client);

    hubNetwork = std::make_unique<Platform::Hub::HubNetwork>(Platform::Hub::MakeRuntimeHubLogger(runtime->Logs()));
    hubPump = std::make_unique<Platform::Hub::HubPump>(*runtime, *hubNetwork);
    // The factory captures the network as a raw pointer, so the network must outlive the
    // controller; OnDestroy keeps that order when it hands both to the next frame. The switch is
    // read on every call, and nullptr means that no connection is made.
    signalRController = std::make_shared<NetworkSignalRController>(
        this, [network = hubNetwork.get(), runtime](const std::string& url)
                  -> std::unique_ptr<Platform::Hub::IHubConnection> {
            if (runtime->Extension<HubSwitch>().disabled)
                return nullptr;
            Platform::Hub::HubConnectionOptions options;
            options.url = url;
            return std::make_unique<Platform::Hub::HubConnection>(*network, std::move(options));
        });
    connectionIdSource = signalRController;

    // Done last because subscribing can deliver an existing configuration at once: the controller
    // must already exist for OnGameConfigGenerateSuccessCallback to pass it on.
    remoteConfigController.Reset(SharedContext::Get<RemoteConfigController>());
    if (auto* remote = remoteConfigController.Get()) {
        remote->OnFetchConfigStarted.Subscribe(this, &NetworkBackendManager::OnFetchConfigStarted);
        remote->AddOnGameConfigGenerateSuccessCallback(
            this, [this](std::shared_ptr<const GameEnvironmentConfig> config) {
                OnGameConfigGenerateSuccessCallback(std::move(config));
            });
    } else
        kLog.DebugLogWarning(
            "NetworkBackendManager: no RemoteConfigController is registered; configurations come "
            "only through OnGameConfigGenerateSuccessCallback.");
}

void NetworkBackendManager::Update() {
    // The hub client ticks even while sending is paused; only the queue below waits for a
    // configuration.
    if (signalRController != nullptr)
        signalRController->UpdateLogic(Engine::Time::DeltaTime());
    // Picks up requests that no completion will send: those queued before a configuration arrived,
    // or left waiting after a cancel, a clear or a failed send.
    if (gameConfig != nullptr && gameConfig->IsVersionSupported && !waitToRequestQueue.empty() && !currentRequest)
        TryToSendQueuingRequest();
}

void NetworkBackendManager::OnDestroy() {
    // The pump works on the network, so it goes before the network is moved out below.
    hubPump.reset();
    if (signalRController != nullptr) {
        signalRController->Dispose();
        // The destruction may come from inside a hub message's handler: the controller and the network go on
        // the next frame, after their call stacks have unwound.
        std::shared_ptr<Platform::Hub::HubNetwork> network(std::move(hubNetwork));
        GetRuntime()->Post([controller = std::move(signalRController), network = std::move(network)]() mutable {
            controller.reset();
            network.reset();
        });
    }
    // Queued requests are dropped without a report to their callers. The current one is aborted
    // before its details are reset, since the abort needs the RequestId stored there.
    waitToRequestQueue.clear();
    requestingRequests.clear();
    AbortCurrentRequest();
    currentRequest.reset();
    if (auto* remote = remoteConfigController.Get()) {
        remote->OnFetchConfigStarted.Unsubscribe(this, &NetworkBackendManager::OnFetchConfigStarted);
        remote->RemoveOnGameConfigGenerateSuccessCallback(this);
    }
    remoteConfigController.Reset();
    gameConfig.reset();
    registration.Release();
    // Set before AbortAll, so a completion arriving from here on returns at the top of
    // OnRequestFinished, and new requests are ignored.
    isDestroyed = true;

    pump.reset();
    if (client != nullptr) {
        client->AbortAll();
        // A client must not be destroyed from inside its own completion: let the next frame drop it.
        if (completionDepth > 0)
            GetRuntime()->Post([keep = std::move(client)] {});
        client.reset();
    }
}

void NetworkBackendManager::OnGameConfigGenerateSuccessCallback(std::shared_ptr<const GameEnvironmentConfig> config) {
    // An unsupported configuration changes nothing: if a fetch has paused sending, it stays
    // paused, and the old base address remains.
    if (config == nullptr || !config->IsVersionSupported)
        return;
    gameConfig = std::move(config);
    baseBackendAPIUri = gameConfig->GetBackendAPIUri().value_or(std::string{});
    // Applied after the configured address so that the local one wins; time-outs and retries still
    // come from the configuration.
    if (useLocalServer) {
        kLog.DebugLogWarning("NetworkBackendManager: force using localServerUri which is " + localServerUri);
        baseBackendAPIUri = localServerUri;
    }
    if (signalRController != nullptr)
        signalRController->SetGameEnvironmentConfig(gameConfig);
}

void NetworkBackendManager::OnFetchConfigStarted() {
    // A null configuration is what pauses sending. A request already on the wire is not aborted
    // and still reports normally, but the send attempted after it stops at the null check.
    gameConfig.reset();
}

void NetworkBackendManager::RequestToBackend(std::shared_ptr<NetworkBackendRequestBase> request,
                                             DelegateCreateRequest createRequest,
                                             DelegateTryCreateResponse tryCreateResponse,
                                             DelegateReportResponseResult reportResult) {
    if (request == nullptr || isDestroyed)
        return;
    // Identity is the object's address. After a completed exchange the address leaves the set only
    // once the callbacks have run, so a report callback that requests the same object again is
    // refused here; after a failed send it has already left.
    if (requestingRequests.contains(request.get())) {
        kLog.DebugLogError("NetworkBackendManager: cannot request a request that has already been requested.");
        return;
    }
    RequestDetails details;
    details.BackendRequestBase = std::move(request);
    details.DelCreateRequest = std::move(createRequest);
    details.DelTryCreateResponse = std::move(tryCreateResponse);
    details.DelReportResponseResult = std::move(reportResult);
    // The raw address stays valid because the queued details hold the shared pointer.
    requestingRequests.insert(details.BackendRequestBase.get());
    waitToRequestQueue.push_back(std::move(details));
    // With the slot free and a configuration in force this sends at once, so a failing builder can
    // call reportResult before RequestToBackend returns.
    TryToSendQueuingRequest();
}

bool NetworkBackendManager::IsRequesting(const NetworkBackendRequestBase* request) const {
    return request != nullptr && requestingRequests.contains(request);
}

bool NetworkBackendManager::TryToSendQueuingRequest() {
    // Version support needs no test here, because only supported configurations are ever stored in
    // gameConfig.
    if (currentRequest || gameConfig == nullptr || waitToRequestQueue.empty() || isDestroyed || client == nullptr)
        return false;
    try {
        // Moved into the slot before anything can throw in the builder, so the catch block knows
        // which request failed and whom to tell.
        currentRequest.emplace(std::move(waitToRequestQueue.front()));
        waitToRequestQueue.pop_front();
        RequestDetails& details = *currentRequest;
        kLog.DebugLog("NetworkBackendManager: start requesting to backend with request name: " + details.RequestName());

        details.RequestGUID = Guid::NewGuid();
        HttpRequest built =
            details.DelCreateRequest ? details.DelCreateRequest() : throw std::logic_error("no builder");
        details.Request = std::move(built);
        HttpRequest& http = *details.Request;

        // Time-outs and retries of the configuration in force; only a GET is retried.
        http.timeoutSeconds = gameConfig->RequestTimeOutSec;
        http.connectTimeoutSeconds = gameConfig->ConnectionTimeOutSec;
        // A negative setting counts as zero: -1 gives no retries and 3 gives three for a GET,
        // while other methods get 0 whatever the setting.
        http.maxRetries = http.method == HttpMethod::Get ? std::max(0, gameConfig->MaxRetriesGetRequest) : 0;

        // Copied before the event because `details` and `http` refer into currentRequest and
        // dangle if a handler clears it. The shared pointer also keeps the request object alive
        // through the event.
        const Guid guid = details.RequestGUID;
        const std::shared_ptr<NetworkBackendRequestBase> request = details.BackendRequestBase;
        OnHTTPRequestCreatedBeforeSending.Invoke(*request, http);
        // A handler may have cleared or cancelled the request (and even sent another): nothing left to send here.
        if (!currentRequest || currentRequest->RequestGUID != guid)
            return false;
        // Checked after the handlers, so an address they changed is covered too.
        CheckAddress(currentRequest->Request->url);

        // The completion carries only the GUID, not the details, so one that arrives after the
        // slot was emptied or reused finds no match.
        currentRequest->RequestId = client->Send(*currentRequest->Request, [this, guid](const HttpResponse& response) {
            OnRequestFinished(guid, response);
        });
        return true;
    } catch (const std::exception& e) {
        kLog.DebugLogError(std::string("NetworkBackendManager: exception during TryToSendQueuingRequest(), message: ") +
                           e.what());
        // The slot and the set are emptied before the report, so the callback can queue the same
        // object again and have it sent immediately. The local `failed` keeps the request alive
        // until then.
        if (currentRequest) {
            RequestDetails failed = std::move(*currentRequest);
            currentRequest.reset();
            if (failed.RequestId)
                client->Abort(failed.RequestId);
            requestingRequests.erase(failed.BackendRequestBase.get());
            InvokeRequestReportResponseResult(failed.DelReportResponseResult, false, nullptr);
        }
        return false;
    }
}

void NetworkBackendManager::OnRequestFinished(const Guid& guid, const HttpResponse& response) {
    if (isDestroyed)
        return;
    if (!currentRequest || currentRequest->RequestGUID != guid) {
        kLog.DebugLogError(
            "NetworkBackendManager: currentRequest cannot be null when there is a callback or finished RequestGUID "
            "is not the sameone as currentRequest.RequestGUID.");
        return;
    }
    // Tells OnDestroy that the client is further up the call stack: at 1 or more it postpones the
    // client's destruction to the next frame.
    ++completionDepth;
    // From here CancelTheRequest refuses this request and AbortCurrentRequest leaves it alone.
    currentRequest->IsResponseReceived = true;
    currentRequest->RequestId = {};  // the client is done with it

    // What the completion needs, held here whatever the callbacks do to the queue.
    const std::shared_ptr<NetworkBackendRequestBase> request = currentRequest->BackendRequestBase;
    const DelegateTryCreateResponse tryCreate = currentRequest->DelTryCreateResponse;
    const DelegateReportResponseResult report = currentRequest->DelReportResponseResult;
    const HttpRequest http = currentRequest->Request.value_or(HttpRequest{});
    // Compared again after the callbacks: if it was 4 here and a callback calls ClearAllRequests,
    // it is 5 afterwards and this completion leaves the new state untouched.
    const unsigned epoch = clearEpoch;
    const std::string name = request->RequestName();
    const std::string where = "Request name: " + name + ", uri: " + request->Uri();

    // In every case the caller's own report comes first and the shared event second, so event
    // handlers see the state the caller has already updated.
    switch (response.outcome) {
        case HttpOutcome::TimeOut:
            kLog.DebugLogError("NetworkBackendManager: network request time out has occured. " + where);
            InvokeRequestReportResponseResult(report, false, nullptr);
            OnNetworkRequestTimeOutOccured.Invoke(*request, http);
            break;
        case HttpOutcome::ConnectTimeOut:
            kLog.DebugLogError("NetworkBackendManager: network connection time out has occured. " + where);
            InvokeRequestReportResponseResult(report, false, nullptr);
            OnNetworkConnectionTimeOutOccured.Invoke(*request, http);
            break;
        // Both outcomes share one event; the client's error message appears only in the log line.
        case HttpOutcome::ConnectionFailed:
        case HttpOutcome::Exception:
            kLog.DebugLogError(
                "NetworkBackendManager: there is an exception while making a request with Request name: " + name +
                ", uri: " + request->Uri() + ". Message: " + response.errorMessage);
            InvokeRequestReportResponseResult(report, false, nullptr);
            OnNetworkExceptionOccured.Invoke(*request, http);
            break;
        case HttpOutcome::Success: {
            std::unique_ptr<BaseResponseModel> model;
            bool parsed = false;
            try {
                parsed = tryCreate && tryCreate(response, model);
            } catch (const std::exception& e) {
                kLog.DebugLogError(std::string("NetworkBackendManager: exception while parsing a response. Message: ") +
                                   e.what());
                parsed = false;
            }
            // The parser may have filled the model before failing; dropping it makes sure that a
            // failure is reported with nullptr.
            if (!parsed)
                model.reset();
            if (parsed)
                kLog.DebugLog("NetworkBackendManager: successfully receive a response from a request name: " + name +
                              ", uri: " + request->Uri());
            else
                kLog.DebugLogError("NetworkBackendManager: fail to deserialize a response from a request name: " +
                                   name + ", uri: " + request->Uri());
            // The model belongs to this block and is destroyed at its end, so a callback must copy
            // what it wants to keep.
            InvokeRequestReportResponseResult(report, parsed, model.get());
            if (!OnHTTPResponseReceivedAndDeserialized.Empty())
                OnHTTPResponseReceivedAndDeserialized.Invoke(*request, response, model.get());
            break;
        }
        // The server did answer here, so the event passes the response with its status code
        // instead of the HTTP request.
        case HttpOutcome::HttpError:
            kLog.DebugLogError(
                "NetworkBackendManager: httpResponse is not success while making a request with : " + name +
                ", uri: " + request->Uri() + ". StatusCode: " + std::to_string(response.statusCode));
            InvokeRequestReportResponseResult(report, false, nullptr);
            OnNetworkResponseFailureOccured.Invoke(*request, response);
            break;
    }
    // Lowered before the early return below, so the count stays balanced on that path too.
    --completionDepth;

    // A callback or handler that cleared the queue (a restart) or destroyed the manager owns the state now: the
    // completion neither disposes nor sends; requests queued after the clear go out from the next frame.
    if (isDestroyed || epoch != clearEpoch)
        return;
    // Frees the slot only if it still holds this exchange, then tries the next request without
    // waiting for Update.
    if (currentRequest && currentRequest->RequestGUID == guid)
        DisposeAndClearCurrentRequest();
    TryToSendQueuingRequest();
}

void NetworkBackendManager::DisposeAndClearCurrentRequest() {
    if (!currentRequest)
        return;
    // The address is read through currentRequest, so it has to leave the set before the reset.
    requestingRequests.erase(currentRequest->BackendRequestBase.get());
    currentRequest.reset();
}

void NetworkBackendManager::AbortCurrentRequest() {
    // Does nothing once an answer is being handled or when no send took place. It leaves the slot
    // filled; callers empty it themselves.
    if (currentRequest && !currentRequest->IsResponseReceived && currentRequest->RequestId && client != nullptr)
        client->Abort(currentRequest->RequestId);
}

void NetworkBackendManager::CancelTheRequest(const NetworkBackendRequestBase* request) {
    if (!IsRequesting(request)) {
        kLog.DebugLogError("NetworkBackendManager: cannot cancel a request that because it is not requesting.");
        return;
    }
    // An in-flight request must also be aborted at the client, while a queued one only has to
    // leave the set and the queue.
    if (currentRequest && currentRequest->BackendRequestBase.get() == request) {
        if (currentRequest->IsResponseReceived) {
            kLog.DebugLogWarning("NetworkBackendManager: cannot cancel that has already received the callback.");
            return;
        }
        AbortCurrentRequest();
        // Drop the details only after the set no longer names the request: resetting may destroy it.
        requestingRequests.erase(request);
        currentRequest.reset();
        return;
    }
    requestingRequests.erase(request);
    RemoveFromWaitingQueue(request);
}

void NetworkBackendManager::RemoveFromWaitingQueue(const NetworkBackendRequestBase* request) {
    std::deque<RequestDetails> kept;
    for (auto& details : waitToRequestQueue)
        if (details.BackendRequestBase.get() != request)
            kept.push_back(std::move(details));
    // Order is kept for the remaining requests. The removed entry is released when `kept` goes out
    // of scope, after the queue is already consistent.
    waitToRequestQueue.swap(kept);
}

void NetworkBackendManager::ClearAllRequests() {
    ++clearCount;
    ++clearEpoch;
    AbortCurrentRequest();
    // Move everything out before releasing it: a request object's destructor may run during the release.
    std::optional<RequestDetails> current = std::move(currentRequest);
    // Moving from an optional leaves it engaged, so without this reset the slot would still look
    // occupied and block all sending.
    currentRequest.reset();
    std::deque<RequestDetails> queued;
    queued.swap(waitToRequestQueue);
    requestingRequests.clear();
}

void NetworkBackendManager::InvokeRequestReportResponseResult(const DelegateReportResponseResult& report, bool success,
                                                              const BaseResponseModel* model) {
    if (!report)
        return;
    // Exceptions stop here so that a failing callback cannot prevent the event, the clean-up or
    // the next send.
    try {
        report(success, model);
    } catch (const std::exception& e) {
        kLog.DebugLogError(
            std::string("NetworkBackendManager: exception happens during InvokeCurrentRequestReportResponseResult(). "
                        "Message: ") +
            e.what());
    } catch (...) {
        kLog.DebugLogError(
            "NetworkBackendManager: exception happens during InvokeCurrentRequestReportResponseResult(). Message: "
            "unknown error");
    }
}

}  // namespace Korvel::Generic::NetworkBackend
