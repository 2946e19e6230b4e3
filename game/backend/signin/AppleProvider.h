#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/signin/BaseProvider.h"
#include "platform/accounts/ProviderClients.h"

namespace Korvel::Hushling::Authentication {

// Sign in with Apple with a nonce: a 32-character raw nonce drawn from cryptographic random bytes, whose SHA-256
// hex goes to Apple while the raw one goes with the identity token to the hosted service, which checks that they
// match. On a platform without Sign in with Apple the provider has no client and every sign-in ends with
// "4000302". The client's answers arrive through Update(), which the manager calls every frame.
class AppleProvider final : public BaseProvider {
public:
    // The 64 URL-safe characters a raw nonce is drawn from.
    static constexpr std::string_view kNonceAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
    static_assert(kNonceAlphabet.size() == 64);

    using RandomBytes = std::function<bool(unsigned char* out, size_t count)>;

    AppleProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                  std::shared_ptr<Platform::Accounts::IAppleClient> client);
    ~AppleProvider() override;

    std::string providerId() const override;
    void Init() override;
    void SignIn() override;
    void SignOut(bool hasError) override;
    void Update();
    bool IsInitialized() const { return isInitialized; }
    bool IsSignedInApple() const { return isSignedInApple; }
    bool HasClient() const { return client != nullptr; }

    // `length` characters of the alphabet, each picked by a random byte below 64 (bytes of 64 or more are
    // skipped), in batches of 16 bytes. Throws std::invalid_argument for a length of 0 or less, and
    // std::runtime_error when the random source fails. `random` defaults to the platform's cryptographic source.
    static std::string GenerateRandomStringForRawNonce(int length, const RandomBytes& random = {});
    // SHA-256 of the raw nonce's UTF-8 bytes, 64 lower-case hex digits.
    static std::string GenerateSHA256NonceFromRawNonce(const std::string& rawNonce);

private:
    // Whether the stored Apple user id is authorised, as the client knows it when the query returns.
    bool CheckCredentialStatus(const std::string& appleUserId);
    void QuickSignIn();
    void OnLogin(const Platform::Accounts::AppleIdCredential& credential, const std::string& rawNonce);

    std::shared_ptr<Platform::Accounts::IAppleClient> client;
    bool isSignedInApple = false;
    bool isInitialized = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Authentication
