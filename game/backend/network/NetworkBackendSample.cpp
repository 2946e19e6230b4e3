/*
 * Shows the steps of a backend call: build the request with its callback, send it, then withdraw
 * it. The POST and GET variants differ in the request class and its arguments, and both callbacks
 * reduce an answer that may be null to plain values for one shared logger.
 */
#include "game/backend/network/NetworkBackendSample.h"

#include "game/backend/network/requests/BackendRequests.h"
#include "game/core/utilities/Guid.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::NetworkBackend {

void NetworkBackendSample::OnSampleAnswer(bool success, bool isSuccess, const std::string& error) {
    // Separates two failures: without a usable answer the network is blamed, while an answer with
    // IsSuccess false logs the backend's own error text.
    if (!success) {
        Engine::Log::Error("Network error, fail to register a player to the backend because of the network error.");
        return;
    }
    if (!isSuccess)
        Engine::Log::Error("Backend error, the backend has failed to process the request. Error message: " + error);
}

void NetworkBackendSample::HowToMake_POST_Request_To_Backend() {
    registerRequest = std::make_shared<RegisterPlayerBackendRequest>(
        Utilities::Guid::NewGuid().ToString(), kSamplePlayerName,
        [](bool success, const RegisterPlayerBackendRequest::Answer* answer) {
            // A null answer becomes isSuccess false with an empty error, so the logger never
            // touches the model.
            OnSampleAnswer(success, answer != nullptr && answer->IsSuccess,
                           answer != nullptr ? answer->Error.value_or("") : "");
        });
    registerRequest->RequestToBackend();
    registerRequest->CancelTheRequest();
}

void NetworkBackendSample::HowToMake_GET_Request_To_Backend() {
    getRequest = std::make_shared<GetPlayerInfoBackendRequest>(
        kSamplePlayerId, [](bool success, const GetPlayerInfoBackendRequest::Answer* answer) {
            OnSampleAnswer(success, answer != nullptr && answer->IsSuccess,
                           answer != nullptr ? answer->Error.value_or("") : "");
        });
    getRequest->RequestToBackend();
    getRequest->CancelTheRequest();
}

}  // namespace Korvel::Hushling::NetworkBackend
