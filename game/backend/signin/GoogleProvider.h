#pragma once

#include <memory>
#include <string>

#include "game/backend/signin/BaseProvider.h"
#include "platform/accounts/ProviderClients.h"

namespace Korvel::Hushling::Authentication {

// Google sign-in, turned into the hosted service's Google credential (the ID token alone). A player whose last
// sign-in was Google's is signed in quietly at start-up, refreshing the stored token.
class GoogleProvider final : public BaseProvider {
public:
    GoogleProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                   std::shared_ptr<Platform::Accounts::IGoogleClient> client, std::string googleWebClientId);
    ~GoogleProvider() override;

    std::string providerId() const override;
    void Init() override;
    void SignIn() override;
    void SignOut(bool hasError) override;
    bool IsInitialized() const { return isInitialized; }
    bool IsSignedInGoogle() const { return isSignedInGoogle; }

private:
    void Configure();
    void LogSignInError(const Platform::Accounts::GoogleSignInResult& result) const;

    std::shared_ptr<Platform::Accounts::IGoogleClient> client;
    const std::string googleWebClientId;
    bool isSignedInGoogle = false;
    bool isInitialized = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Authentication
