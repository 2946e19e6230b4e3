/*
 * Reads a request's name through the object it holds, and returns the record to its empty state.
 */
#include "game/backend/network/RequestDetails.h"

#include "game/backend/network/NetworkBackendRequestBase.h"

namespace Korvel::Generic::NetworkBackend {

std::string RequestDetails::RequestName() const {
    return BackendRequestBase != nullptr ? BackendRequestBase->RequestName() : std::string{};
}

// Releasing the request object here destroys it if this was its last holder.
void RequestDetails::Clear() {
    BackendRequestBase.reset();
    DelCreateRequest = nullptr;
    DelTryCreateResponse = nullptr;
    DelReportResponseResult = nullptr;
    Request.reset();
    RequestId = {};
    IsResponseReceived = false;
    RequestGUID = {};
}

}  // namespace Korvel::Generic::NetworkBackend
