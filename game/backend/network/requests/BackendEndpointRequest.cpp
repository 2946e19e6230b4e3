/*
 * Builds and sends the requests to the backend's endpoints, with or without the hub connection id.
 * A request without it has its address from construction and goes straight to the base class. One
 * that needs it first waits as a listener at the id source, completes its address when the id
 * comes, and only then starts the base request. Cancelling, destruction and an arriving id all
 * consult the waiting flag to tell whether that first phase is still open.
 */
#include "game/backend/network/requests/BackendEndpointRequest.h"

#include "game/backend/network/BackendParameters.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::NetworkBackend {

using Generic::NetworkBackend::BackendParameters;
using Platform::Http::HttpMethod;
using Utilities::DebugLogHelper;

// "a" and "b" give "a,b", and an empty list gives "". Ids are not escaped, so they must hold no
// comma.
std::string Encode::Join(const std::vector<std::string>& ids) {
    std::string joined;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += ids[i];
    }
    return joined;
}

std::string Encode::JsonArray(const std::vector<std::string>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& id : ids)
        array.push_back(id);
    // Replacement instead of a throw: a checkpoint id that is no UTF-8 must not stop the upload.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EndpointRequestCore::EndpointRequestCore(EndpointSpec spec, std::string address, Fields fields)
    : spec(spec), prefixUri(std::move(address)), fields(std::move(fields)) {
    // Read through this-> because the parameter of the same name has already been moved from.
    if (this->spec.method == HttpMethod::Get)
        prefixUri = WithQuery(std::move(prefixUri), this->fields);
    // A request that needs the connection id gets its address in OnGetConnectionId instead.
    if (!this->spec.withConnectionId)
        SetUri(prefixUri);
}

EndpointRequestCore::~EndpointRequestCore() {
    WithdrawConnectionIdListener();
}

std::string EndpointRequestCore::Address(const std::string& base, const EndpointSpec& spec) {
    return base + "/api/" + std::string(spec.controller) + "/" + std::string(spec.name);
}

std::string EndpointRequestCore::ManagerBase() {
    auto* manager = ::Korvel::Utilities::SharedContext::Get<Generic::NetworkBackend::NetworkBackendManager>();
    return manager != nullptr ? manager->BaseBackendAPIUri() : std::string{};
}

std::string EndpointRequestCore::WithQuery(std::string address, const Fields& query) {
    for (const auto& field : query) {
        // The first field opens the query and later ones extend it: "/x" with a=1 and b=2 becomes
        // "/x?a=1&b=2". An address that already has a query is extended the same way.
        address += address.find('?') == std::string::npos ? '?' : '&';
        address += field.name + "=" + Platform::Http::PercentEncode(field.value);
    }
    return address;
}

Platform::Http::HttpRequest EndpointRequestCore::CreateRequest() {
    Platform::Http::HttpRequest request;
    request.method = spec.method;
    request.url = Uri();
    if (spec.method == HttpMethod::Post) {
        // The form is a copy, so adding the id below leaves the stored fields unchanged and
        // building again does not add it twice.
        request.form = fields;
        if (spec.withConnectionId)
            request.form.push_back({std::string(BackendParameters::SIGNALR_CONNECTION_ID), connectionId});
    }
    return request;
}

void EndpointRequestCore::RequestToBackend() {
    if (!spec.withConnectionId) {
        NetworkBackendRequestBase::RequestToBackend();
        return;
    }
    if (waitingForConnectionId || IsRequesting()) {
        DebugLogHelper::LogError("EndpointRequestCore: already requesting! Cannot call RequestToBackend() again. "
                                 "RequestName: " +
                                 RequestName());
        return;
    }
    auto* manager = Manager();
    auto source = manager != nullptr ? manager->ConnectionIdSource() : nullptr;
    if (source == nullptr) {
        DebugLogHelper::LogError("EndpointRequestCore: no connection-id source to wait for. RequestName: " +
                                 RequestName());
        return;
    }
    // Set before asking, because a connected source answers inside GetConnectionId and
    // OnGetConnectionId ignores an id while the flag is off.
    waitingForConnectionId = true;
    std::weak_ptr<NetworkBackendRequestBase> weak = weak_from_this();
    source->GetConnectionId(this, [weak](const std::string& id) {
        if (auto self = std::static_pointer_cast<EndpointRequestCore>(weak.lock()))
            self->OnGetConnectionId(id);
    });
}

void EndpointRequestCore::OnGetConnectionId(const std::string& id) {
    // Drops an id that arrives after the wait was cancelled.
    if (!waitingForConnectionId)
        return;
    waitingForConnectionId = false;
    if (spec.method == HttpMethod::Get) {
        // Starts from the unchanged prefixUri, so a repeated send carries the new id alone, not
        // the old one as well.
        SetUri(WithQuery(prefixUri, {{std::string(BackendParameters::SIGNALR_CONNECTION_ID), id}}));
    } else {
        connectionId = id;
        SetUri(prefixUri);
    }
    NetworkBackendRequestBase::RequestToBackend();
}

void EndpointRequestCore::WithdrawConnectionIdListener() {
    if (!waitingForConnectionId)
        return;
    waitingForConnectionId = false;
    auto* manager = ::Korvel::Utilities::SharedContext::Get<Generic::NetworkBackend::NetworkBackendManager>();
    if (auto source = manager != nullptr ? manager->ConnectionIdSource() : nullptr)
        source->CancelGetConnectionId(this);
}

void EndpointRequestCore::CancelTheRequest() {
    // While waiting, the base class has not been started, so withdrawing the listener is the whole
    // cancellation.
    if (waitingForConnectionId) {
        WithdrawConnectionIdListener();
        return;
    }
    NetworkBackendRequestBase::CancelTheRequest();
}

}  // namespace Korvel::Hushling::NetworkBackend
