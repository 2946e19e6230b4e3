/*
 * Requests an API token by posting the game's credentials as a form and parsing the answer as a
 * TokenModel. Both constructors only store address and callback; the form is filled in
 * CreateRequest.
 */
#include "game/backend/network/requests/CreateTokenBackendRequest.h"

#include "game/backend/network/BackendParameters.h"
#include "game/backend/network/NetworkBackendManager.h"

namespace Korvel::Hushling::NetworkBackend {

using Generic::NetworkBackend::BackendParameters;

CreateTokenBackendRequest::CreateTokenBackendRequest(const std::string& baseUri, Callback callback) {
    SetUri(baseUri + kPath);
    SetReponseCallback<TokenModel>(std::move(callback));
}

// Without a manager the address is just "/api/auth/create-token", with no host in it.
CreateTokenBackendRequest::CreateTokenBackendRequest(Callback callback) {
    auto* manager = Manager();
    SetUri((manager != nullptr ? manager->BaseBackendAPIUri() : std::string{}) + kPath);
    SetReponseCallback<TokenModel>(std::move(callback));
}

// The credentials are read on each call, not at construction, so the request object itself does
// not hold them.
Platform::Http::HttpRequest CreateTokenBackendRequest::CreateRequest() {
    Platform::Http::HttpRequest request;
    request.method = Platform::Http::HttpMethod::Post;
    request.url = Uri();
    request.form = {
        {std::string(BackendParameters::TOKEN_CREDENTIAL), std::string(BackendParameters::GAME_CREDENTIAL)},
        {std::string(BackendParameters::TOKEN_USERNAME), std::string(BackendParameters::GAME_USERNAME)},
        {std::string(BackendParameters::TOKEN_PASSWORD), BackendParameters::GAME_PASSWORD()},
    };
    return request;
}

bool CreateTokenBackendRequest::TryCreateResponse(const Platform::Http::HttpResponse& response,
                                                  std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) {
    // Uses the same type as SetReponseCallback above, so the parsed answer fits the callback.
    return TryCreateTypedResponse<TokenModel>(response, answer);
}

}  // namespace Korvel::Hushling::NetworkBackend
