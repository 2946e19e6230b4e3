#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/network/BaseResponseModel.h"
#include "game/core/utilities/Guid.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpRequestId.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendRequestBase;

// Builds the HTTP request of a backend request.
using DelegateCreateRequest = std::function<Platform::Http::HttpRequest()>;
// Parses an answer into the envelope; false when it does not read.
using DelegateTryCreateResponse =
    std::function<bool(const Platform::Http::HttpResponse&, std::unique_ptr<BaseResponseModel>&)>;
// Reports the outcome to the caller; the model is valid only during the call.
using DelegateReportResponseResult = std::function<void(bool, const BaseResponseModel*)>;

// One queued or in-flight request of the manager. Holds the request object, so it lives while it is requesting.
struct RequestDetails {
    std::shared_ptr<NetworkBackendRequestBase> BackendRequestBase;
    DelegateCreateRequest DelCreateRequest;
    DelegateTryCreateResponse DelTryCreateResponse;
    DelegateReportResponseResult DelReportResponseResult;
    // The HTTP request once built, and the client's id of it once sent.
    std::optional<Platform::Http::HttpRequest> Request;
    Platform::Http::HttpRequestId RequestId;
    // True from the moment this request's completion started.
    bool IsResponseReceived = false;
    // Drawn fresh when the request is sent; the completion carries it.
    Hushling::Utilities::Guid RequestGUID;

    // The request object's name; "" without one.
    std::string RequestName() const;
    void Clear();
};

}  // namespace Korvel::Generic::NetworkBackend
