#pragma once

#include <functional>
#include <string>

#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/network/models/TokenModel.h"

namespace Korvel::Hushling::NetworkBackend {

// POST <base>/api/auth/create-token with the fields "Credential" and "Username" (the game's title) and
// "Password" (the deployment's access password, a secret setting). Answers the API token. Make with
// std::make_shared.
class CreateTokenBackendRequest final : public Generic::NetworkBackend::NetworkBackendRequestBase {
public:
    using Answer = Generic::NetworkBackend::EventResponseModel<TokenModel>;
    using Callback = std::function<void(bool success, const Answer* answer)>;

    static constexpr const char* kPath = "/api/auth/create-token";

    // Against `baseUri` (the token base address, which ignores the local-server switch).
    CreateTokenBackendRequest(const std::string& baseUri, Callback callback);
    // Against the manager's base address of this moment.
    explicit CreateTokenBackendRequest(Callback callback);

    std::string RequestName() const override { return "create-token"; }
    Platform::Http::HttpRequest CreateRequest() override;
    bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                           std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) override;
};

}  // namespace Korvel::Hushling::NetworkBackend
