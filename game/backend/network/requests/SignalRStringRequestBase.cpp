/*
 * Runs requests that are answered twice: first over HTTP, then by a named push-hub event carrying
 * a string. RequestToBackend sends the request and attaches the listener; a failed answer, a
 * cancel, the first event or destruction detaches it. The listener reaches the request only
 * through weak pointers, so it never keeps the request alive. Requests must be owned by a
 * shared_ptr.
 */
#include "game/backend/network/requests/SignalRStringRequestBase.h"

#include <exception>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Generic::NetworkBackend {

SignalRStringRequestBase::SignalRStringRequestBase(const Hushling::NetworkBackend::EndpointSpec& spec, Fields fields,
                                                   std::string eventName, SignalRCallback signalRCallback)
    : EndpointRequestCore(spec, Address(ManagerBase(), spec), std::move(fields)),
      eventName(std::move(eventName)),
      signalRCallback(std::move(signalRCallback)),
      self(std::make_shared<std::weak_ptr<SignalRStringRequestBase>>()) {
    // Two weak steps: the cell vanishes with the request, and its content is empty until
    // AttachListener fills it, because weak_from_this yields nothing during construction.
    // Capturing a shared_ptr would form a cycle of request, listener and callback.
    std::weak_ptr<std::weak_ptr<SignalRStringRequestBase>> cell = self;
    listener = std::make_shared<SignalRListenerString>(
        this->eventName, [cell](bool success, const std::string& clientId, const std::string& data) {
            const auto held = cell.lock();
            if (auto request = held ? held->lock() : nullptr) {
                request->OnSignalRCallbackReceived(success, clientId, data);
            }
        });
}

SignalRStringRequestBase::~SignalRStringRequestBase() {
    // Dropping the cell first means an event arriving from here on finds no request to call.
    self.reset();
    DetachListener();
}

void SignalRStringRequestBase::RequestToBackend() {
    EndpointRequestCore::RequestToBackend();
    AttachListener();
}

void SignalRStringRequestBase::ReportResponseResult(bool success, const BaseResponseModel* answer) {
    // A successful answer keeps the listener, since the event is still to come. On failure it is
    // removed before the callback hears of it.
    if (!success || answer == nullptr || !answer->IsSuccess) {
        DetachListener();
    }
    EndpointRequestCore::ReportResponseResult(success, answer);
}

void SignalRStringRequestBase::CancelTheRequest() {
    EndpointRequestCore::CancelTheRequest();
    DetachListener();
}

void SignalRStringRequestBase::OnSignalRCallbackReceived(bool success, const std::string& clientId,
                                                         const std::string& data) {
    const auto keep = shared_from_this();  // the callback may drop the caller's last reference
    // Detaching first limits a request to one event, and a listener attached again from inside the
    // callback stays in place.
    DetachListener();
    if (!signalRCallback) {
        return;
    }
    try {
        // Exceptions are logged here so that they do not travel into the code delivering the
        // event.
        signalRCallback(success, clientId, data);
    } catch (const std::exception& error) {
        Engine::Log::Error(
            std::string("SignalRStringRequestBase: exception has happened during OnSignalRCallbackReceived, message: ") +
            error.what());
    } catch (...) {
        Engine::Log::Error(
            "SignalRStringRequestBase: exception has happened during OnSignalRCallbackReceived, message: unknown");
    }
}

bool SignalRStringRequestBase::IsListeningSignalR() {
    // A request may outlive its runtime (a caller's field torn down later): there is no controller then.
    if (Engine::Runtime::Current() == nullptr) {
        return false;
    }
    NetworkBackendManager* owner = Manager();
    return owner != nullptr && owner->SignalRController() != nullptr &&
           owner->SignalRController()->IsListenerAdded(listener);
}

void SignalRStringRequestBase::AttachListener() {
    // The cast is needed because weak_from_this belongs to the base class. The check below
    // prevents adding the listener twice when a request is sent again.
    if (self != nullptr) {
        *self = std::static_pointer_cast<SignalRStringRequestBase>(weak_from_this().lock());
    }
    if (!IsListeningSignalR()) {
        listener->StartListening();
    }
}

void SignalRStringRequestBase::DetachListener() {
    // Makes detaching repeatable: without a runtime, controller or registered listener it does
    // nothing.
    if (IsListeningSignalR()) {
        listener->StopListening();
    }
}

}  // namespace Korvel::Generic::NetworkBackend

namespace Korvel::Hushling::NetworkBackend {

namespace {
constexpr EndpointSpec kQueueMatch{"Room", "queue", Platform::Http::HttpMethod::Get};
}

// The HTTP answer is an int, while the later result comes through signalRCallback under the
// MATCH_MAKING event.
QueueMatchBackendRequest::QueueMatchBackendRequest(const std::string& playerId, const std::string& mapId,
                                                   Callback callback, SignalRCallback signalRCallback)
    : SignalRStringRequestBase(kQueueMatch, {{"PlayerId", playerId}, {"MapId", mapId}},
                               std::string(Generic::NetworkBackend::SignalREventNames::MATCH_MAKING),
                               std::move(signalRCallback)) {
    SetReponseCallback<int>(std::move(callback));
}

bool QueueMatchBackendRequest::TryCreateResponse(const Platform::Http::HttpResponse& response,
                                                 std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) {
    return TryCreateTypedResponse<int>(response, answer);
}

}  // namespace Korvel::Hushling::NetworkBackend
