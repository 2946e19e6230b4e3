/*
 * Sends one backend request through the manager and carries the answer back to the callback.
 * RequestToBackend first checks that the request can be sent, then gives the manager the request
 * itself and three delegates: one builds the HTTP request, one parses the response and one reports
 * the result. Whether a request is in progress is asked of the manager each time, so no flag for
 * it is kept here.
 */
#include "game/backend/network/NetworkBackendRequestBase.h"

#include "game/backend/network/NetworkBackendManager.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Generic::NetworkBackend {

NetworkBackendManager* NetworkBackendRequestBase::Manager() {
    // A failed lookup is not remembered. The next call tries again, so a request built before the
    // manager was registered can still find it.
    if (!manager)
        manager.Reset(::Korvel::Utilities::SharedContext::Get<NetworkBackendManager>());
    return manager.Get();
}

bool NetworkBackendRequestBase::IsRequesting() {
    NetworkBackendManager* current = Manager();
    return current != nullptr && current->IsRequesting(this);
}

void NetworkBackendRequestBase::ReportResponseResult(bool success, const BaseResponseModel* answer) {
    if (responseResultCallback)
        responseResultCallback(success, answer);
}

void NetworkBackendRequestBase::RequestToBackend() {
    const std::string name = RequestName();
    // Each refusal below logs and returns without calling the callback, so a caller waiting for a
    // result gets none.
    if (uri.empty()) {
        Engine::Log::Error(
            "NetworkBackendRequestBase: uri is null or empty. Cannot call RequestToBackend(). "
            "RequestName: " +
            name);
        return;
    }
    if (!responseResultCallback) {
        Engine::Log::Error(
            "NetworkBackendRequestBase: responseResultCallback is null. Cannot call "
            "RequestToBackend(). RequestName: " +
            name);
        return;
    }
    if (IsRequesting()) {
        Engine::Log::Error(
            "NetworkBackendRequestBase: already requesting! Cannot call RequestToBackend() again. "
            "RequestName: " +
            name);
        return;
    }
    std::shared_ptr<NetworkBackendRequestBase> self = weak_from_this().lock();
    // weak_from_this gives an empty pointer when no shared_ptr owns the object, where
    // shared_from_this would throw.
    if (self == nullptr) {
        Engine::Log::Error(
            "NetworkBackendRequestBase: a request must be owned by a shared_ptr to be sent. "
            "RequestName: " +
            name);
        return;
    }
    NetworkBackendManager* current = Manager();
    if (current == nullptr) {
        Engine::Log::Error("NetworkBackendRequestBase: no NetworkBackendManager is registered. RequestName: " + name);
        return;
    }
    // The delegates hold the request weakly: the details hold it strongly, and a cycle would outlive a clear.
    std::weak_ptr<NetworkBackendRequestBase> weak = self;
    current->RequestToBackend(
        self,
        [weak]() {
            auto request = weak.lock();
            // This delegate returns its HTTP request by value and has no failure result, so a
            // vanished request is reported by throwing.
            if (request == nullptr)
                throw std::logic_error("the request is gone");
            return request->CreateRequest();
        },
        [weak](const Platform::Http::HttpResponse& response, std::unique_ptr<BaseResponseModel>& answer) {
            auto request = weak.lock();
            return request != nullptr && request->TryCreateResponse(response, answer);
        },
        [weak](bool success, const BaseResponseModel* answer) {
            if (auto request = weak.lock())
                request->ReportResponseResult(success, answer);
        });
}

void NetworkBackendRequestBase::CancelTheRequest() {
    if (IsRequesting()) {
        // IsRequesting was true, which requires a manager, so the pointer is used without another
        // test.
        Manager()->CancelTheRequest(this);
        return;
    }
    Engine::Log::Warning(
        "NetworkBackendRequestBase: cannot CancelTheRequest() because it is not requesting. "
        "RequestName: " +
        RequestName());
}

}  // namespace Korvel::Generic::NetworkBackend
