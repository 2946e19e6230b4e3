#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/network/NetworkBackendRequestBase.h"
#include "platform/http/HttpRequest.h"

namespace Korvel::Hushling::NetworkBackend {

// What tells one endpoint from another: where it is, how it is called and whether it waits for the push hub's
// connection id, which then goes last ("ConnectionId").
struct EndpointSpec {
    std::string_view controller;  // "Player", "Room", ...
    std::string_view name;        // the last segment of the path
    Platform::Http::HttpMethod method = Platform::Http::HttpMethod::Post;
    bool withConnectionId = false;
};

// An answer whose payload the callers do not look at: any JSON value.
using UntypedPayload = nlohmann::ordered_json;

// The form values of the requests, as the backend reads them.
namespace Encode {
inline std::string Bool(bool value) {
    return value ? "True" : "False";
}
inline std::string Int(long long value) {
    return std::to_string(value);
}
std::string Join(const std::vector<std::string>& ids);
// The strings as one JSON array text.
std::string JsonArray(const std::vector<std::string>& ids);
}  // namespace Encode

// The part every endpoint class shares. Fields are sent in the order given: as the form of a POST, or as the
// query of a GET with each value percent-encoded (ids come from outside). A form with a value over 256 characters
// goes out as multipart.
class EndpointRequestCore : public Generic::NetworkBackend::NetworkBackendRequestBase {
public:
    using Fields = std::vector<Platform::Http::FormField>;

    ~EndpointRequestCore() override;

    std::string RequestName() const override { return std::string(spec.name); }
    Platform::Http::HttpRequest CreateRequest() override;
    // A connection-id request asks the manager's connection-id source first and is queued once the id arrives;
    // without a source it logs an error and is not sent.
    void RequestToBackend() override;
    // Also withdraws a waiting connection-id listener.
    void CancelTheRequest() override;

    const EndpointSpec& Spec() const { return spec; }
    const Fields& FieldsInOrder() const { return fields; }
    bool IsWaitingForConnectionId() const { return waitingForConnectionId; }

    // <base>/api/<controller>/<name>
    static std::string Address(const std::string& base, const EndpointSpec& spec);
    // The manager's base address of this moment; "" without a manager.
    static std::string ManagerBase();
    // `address` followed by the fields as a query ("?" first, then "&"), values percent-encoded.
    static std::string WithQuery(std::string address, const Fields& query);

protected:
    EndpointRequestCore(EndpointSpec spec, std::string address, Fields fields);

private:
    void OnGetConnectionId(const std::string& id);
    void WithdrawConnectionIdListener();

    EndpointSpec spec;
    // The address without the connection id.
    std::string prefixUri;
    Fields fields;
    std::string connectionId;
    bool waitingForConnectionId = false;
};

// An endpoint whose answer's Data reads as T.
template <class T>
class EndpointRequest : public EndpointRequestCore {
public:
    using Payload = T;
    using Answer = Generic::NetworkBackend::EventResponseModel<T>;
    using Callback = std::function<void(bool success, const Answer* answer)>;

    bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                           std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) override {
        return TryCreateTypedResponse<T>(response, answer);
    }

protected:
    EndpointRequest(const EndpointSpec& spec, Fields fields, Callback callback)
        : EndpointRequest(spec, Address(ManagerBase(), spec), std::move(fields), std::move(callback)) {}
    EndpointRequest(const EndpointSpec& spec, std::string address, Fields fields, Callback callback)
        : EndpointRequestCore(spec, std::move(address), std::move(fields)) {
        SetReponseCallback<T>(std::move(callback));
    }
};

}  // namespace Korvel::Hushling::NetworkBackend
