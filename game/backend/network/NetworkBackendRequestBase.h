#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/backend/network/BaseResponseModel.h"
#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendManager;

// Base of every backend request (one class per endpoint). Requests are shared objects: make them with
// std::make_shared; from RequestToBackend until their completion ends (or they are cancelled or cleared) the
// manager holds them too, so `std::make_shared<XRequest>(..., callback)->RequestToBackend()` is a complete call.
// The typed callback is called exactly once, later, on the main thread, unless the request is cancelled or all
// requests are cleared (then never). A request may be sent again once it is no longer requesting; its address
// stays the one it was built with. Main thread only.
class NetworkBackendRequestBase : public std::enable_shared_from_this<NetworkBackendRequestBase> {
public:
    // The model is valid only during the call.
    using ResponseResultCallback = std::function<void(bool success, const BaseResponseModel* answer)>;

    virtual ~NetworkBackendRequestBase() = default;
    NetworkBackendRequestBase(const NetworkBackendRequestBase&) = delete;
    NetworkBackendRequestBase& operator=(const NetworkBackendRequestBase&) = delete;

    // The endpoint's name: the last segment of its path.
    virtual std::string RequestName() const = 0;
    // The HTTP request with its method, address and fields.
    virtual Platform::Http::HttpRequest CreateRequest() = 0;
    // Parses an answer; concrete classes call TryCreateTypedResponse with their payload type.
    virtual bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                                   std::unique_ptr<BaseResponseModel>& answer) = 0;
    // Calls the response callback when one is set.
    virtual void ReportResponseResult(bool success, const BaseResponseModel* answer);
    // Queues the request. Refused, with an error line naming the request, when the address is missing, the
    // callback is missing, it is already requesting, or it is not owned by a shared_ptr.
    virtual void RequestToBackend();
    // Withdraws a queued or in-flight request: its callback is never called.
    virtual void CancelTheRequest();

    // The registered manager (looked up again whenever the held one is gone); nullptr when there is none.
    NetworkBackendManager* Manager();
    const std::string& Uri() const { return uri; }
    bool IsRequesting();

protected:
    NetworkBackendRequestBase() = default;

    void SetUri(std::string value) { uri = std::move(value); }

    // Wraps a typed callback: it receives (success and a typed answer exists, the typed answer or nullptr), so it
    // never sees success without an answer.
    template <class T>
    void SetReponseCallback(std::function<void(bool success, const EventResponseModel<T>* answer)> callback) {
        if (!callback) {
            responseResultCallback = nullptr;
            return;
        }
        responseResultCallback = [callback = std::move(callback)](bool success, const BaseResponseModel* answer) {
            const auto* typed = dynamic_cast<const EventResponseModel<T>*>(answer);
            callback(success && typed != nullptr, typed);
        };
    }

    // The shared parser: a success status and a body that reads as EventResponseModel<T>.
    template <class T>
    bool TryCreateTypedResponse(const Platform::Http::HttpResponse& response,
                                std::unique_ptr<BaseResponseModel>& answer) {
        answer.reset();
        if (!response.IsSuccess()) {
            Engine::Log::Error("NetworkBackendRequestBase: httpResponse is not success, message" + response.statusText);
            return false;
        }
        auto typed = std::make_unique<EventResponseModel<T>>();
        if (!TryDeserializeObject(response.body, *typed)) {
            Engine::Log::Error("NetworkBackendRequestBase: fail to deserialize EventResponseModel.");
            return false;
        }
        answer = std::move(typed);
        return true;
    }

    // Reads a JSON object with the backend codec; `out` is replaced only on success. Anything but an object at the
    // top (null, a list, a string, broken text) is refused.
    template <class T>
    static bool TryDeserializeObject(std::string_view json, T& out) {
        std::string error;
        nlohmann::ordered_json document;
        if (Hushling::Json::TryParse(json, document, error)) {
            if (!document.is_object())
                error = "the answer is no JSON object";
            else if (Hushling::Json::BackendJson::TryRead(document, out, error))
                return true;
        }
        Engine::Log::Error("NetworkBackendRequestBase: fail to TryDeserializeObject of type: " +
                           ::Korvel::Utilities::FullTypeName<T>() + " Exception: " + error);
        return false;
    }

private:
    Engine::Ref<NetworkBackendManager> manager;
    std::string uri;
    ResponseResultCallback responseResultCallback;
};

}  // namespace Korvel::Generic::NetworkBackend
