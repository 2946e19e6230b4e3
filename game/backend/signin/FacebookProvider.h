#pragma once

#include <memory>
#include <string>

#include "game/backend/signin/BaseProvider.h"
#include "platform/accounts/ProviderClients.h"

namespace Korvel::Hushling::Authentication {

// Facebook login, turned into the hosted service's Facebook credential. Its client starts when the provider is
// made; a login still held from an earlier run is kept only while the hosted user has Facebook linked.
class FacebookProvider final : public BaseProvider {
public:
    FacebookProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                     std::shared_ptr<Platform::Accounts::IFacebookClient> client);
    ~FacebookProvider() override;

    std::string providerId() const override;
    void Init() override;
    void SignIn() override;
    void SignOut(bool hasError) override;

private:
    void OnInitComplete();
    void OnHideUnity(bool isGameShown);

    std::shared_ptr<Platform::Accounts::IFacebookClient> client;
    bool isInitialized = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Authentication
