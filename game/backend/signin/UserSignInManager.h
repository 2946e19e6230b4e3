#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/errors/SignInErrorHandler.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/accounts/IHostedAuth.h"
#include "platform/accounts/ProviderClients.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Engine {
class Runtime;
}
namespace Korvel::Platform::Http {
class HttpClient;
class HttpPump;
}  // namespace Korvel::Platform::Http

namespace Korvel::Hushling::Authentication {

class BaseProvider;
class FirebaseProvider;
class FacebookProvider;
class GoogleProvider;
class AppleProvider;
class GuestProvider;

// The one entry to the player's identity: checks the stored identity at start-up, signs in through the hosted
// service (Facebook, Google, Apple) or as a guest, links and unlinks further social providers, signs out and
// deletes the account. A guest is the backend player whose id "currentGuestPlayerId" keeps; a social player is
// the hosted service's current user, whose backend player the service's user id names. Stored preferences that
// no longer read (a guest id that is no id, an unknown provider id) count as absent, with a log line. The social
// token of the current sign-in is kept in protected storage. Failures go out through OnAuthenticationFailure,
// which its SignInErrorHandler shows as error popups. A boot-scene component registered when created. Main
// thread only.
//
// The clients are the local service stack's (at the services address; the test identities and Apple's platform
// support are this component's settings) unless the runtime was given a factory (UseClients), which tests use
// to hand in fakes. A client the factory leaves empty is none: that provider has no client (Apple: no platform
// support).
class UserSignInManager final : public Engine::Component {
public:
    static constexpr std::string_view FacebookProviderId = Platform::Accounts::kFacebookProviderId;
    static constexpr std::string_view GoogleProviderId = Platform::Accounts::kGoogleProviderId;
    static constexpr std::string_view AppleProviderId = Platform::Accounts::kAppleProviderId;
    static constexpr std::string_view GuestProviderId = "guest";
    static constexpr std::string_view FirebaseProviderId = "firebase";

    static constexpr std::string_view CurrentGuestPlayerIdKey = "currentGuestPlayerId";
    static constexpr std::string_view CurrentProviderIdKey = "currentProviderId";
    static constexpr std::string_view CurrentTokenKey = "currentToken";
    static constexpr std::string_view CurrentRawNonceKey = "currentRawNonce";
    static constexpr std::string_view AppleUserIdKey = "appleUserId";

    struct Clients {
        std::shared_ptr<Platform::Accounts::IHostedAuth> hostedAuth;
        std::shared_ptr<Platform::Accounts::IFacebookClient> facebook;
        std::shared_ptr<Platform::Accounts::IGoogleClient> google;
        std::shared_ptr<Platform::Accounts::IAppleClient> apple;
    };
    // Makes the clients of every manager of `runtime` from now on; empty: the local stack's.
    static void UseClients(Engine::Runtime& runtime, std::function<Clients()> factory);

    UserSignInManager();
    ~UserSignInManager() override;

    Engine::Event<const UserData::PlayerModel&> OnUserSignedIn;
    Engine::Event<> OnUserRegisterSuccess;
    Engine::Event<bool> OnAuthenticationSuccess;  // true: the stored identity was validated at start-up
    // A process failed with `errorCode`; `afterPopupConfirmation` runs once the player has closed its popup.
    Engine::Event<const std::string&, bool, std::function<void()>> OnAuthenticationFailure;
    Engine::Event<bool> OnBindProviderResult;
    Engine::Event<bool> OnUnBindProviderResult;
    Engine::Event<bool> OnDeleteUserResult;

    // The start-up check; `onAuthenticateFinished` learns whether a valid identity exists.
    void StartAuthenticate(std::function<void(bool)> onAuthenticateFinished);
    void SignIn(std::string_view providerId);
    // The social providers hand the hosted service's credential here once their own sign-in succeeded.
    void SignInToFirebase(const Platform::Accounts::Credential& credential, const std::string& token);
    void BindProvider(const Platform::Accounts::Credential& credential);
    void BindProviderResult(bool isSuccess, const std::string& providerId);
    void UnBindFacebookProvider();
    void UnBindGoogleProvider();
    void UnBindAppleProvider();
    void SignOutFromProvider(std::string_view providerId, bool hasError);
    void SignOutAll(bool hasError);
    void DeleteUser();
    void DeleteGuestAccount();
    void LoadPlayerData();

    bool IsInitialized() const { return isInitialized; }
    bool IsStartAuthenticating() const { return isStartAuthenticating; }
    bool IsSigningIn() const { return isSigningIn; }
    bool IsUnBinding() const { return isUnBinding; }
    bool HasUser() const { return HasFirebaseUser() || HasGuestUser(); }
    bool HasFirebaseUser() const;
    // Whether a usable guest id is stored.
    bool HasGuestUser() const;
    std::string GetUserId() const;
    bool UserHasProvider(std::string_view providerId) const;
    bool IsAlreadyBindedFacebookProvider() const { return UserHasProvider(FacebookProviderId); }
    bool IsAlreadyBindedGoogleProvider() const { return UserHasProvider(GoogleProviderId); }
    bool IsAlreadyBindedAppleProvider() const { return UserHasProvider(AppleProviderId); }
    int GetNumberOfProvidersFromCurrentUser() const;
    bool IsExistingFirebaseUserOnBackend() const;
    // Sets what the last sign-in learned about the social player's existence (the analytics rules read it).
    void SetExistingOnBackend(bool value);
    std::string GetUserCurrentProviderId() const;
    std::string GetUserCurrentToken() const;
    std::string GetUserCurrentRawNonce() const;
    // The stored guest id; "" when none or when the stored text is no usable id.
    std::string StoredGuestPlayerId() const;
    // A player id the game accepts from the preferences or the backend: 1 to 64 letters, digits, "-" or "_".
    static bool IsUsableGuestId(std::string_view id);

    GuestProvider* Guest() const { return guestProvider.get(); }
    FirebaseProvider* Firebase() const { return firebaseProvider.get(); }
    AppleProvider* Apple() const { return appleProvider.get(); }

    // Settings: the local test identities the provider clients sign in as ("" is a player who cancels), whether
    // the platform offers Sign in with Apple, and the game's Google web client id.
    std::string facebookTestIdentity = "local-facebook-player";
    std::string googleTestIdentity = "local-google-player";
    std::string appleTestIdentity = "local-apple-player";
    bool appleSignInSupported = false;
    std::string googleWebClientId = "hushling-local.apps.example";

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void MakeProviders();
    void InitProviders();
    void EndCheck(const std::function<void(bool)>& done, bool hasUser, bool raiseFalse);
    void OnProcessSuccess();
    void OnProcessFailed(const std::string& errorCode, bool isNeededToRestart,
                         std::function<void()> afterPopupConfirmation);
    void UnBind(std::string_view providerId);
    void EnableLoading();
    void DisableLoading();

    std::unique_ptr<FirebaseProvider> firebaseProvider;
    std::unique_ptr<FacebookProvider> facebookProvider;
    std::unique_ptr<GoogleProvider> googleProvider;
    std::unique_ptr<AppleProvider> appleProvider;
    std::unique_ptr<GuestProvider> guestProvider;
    std::vector<BaseProvider*> allProvidersList;
    bool isSigningIn = false;
    bool isUnBinding = false;
    bool isInitialized = false;
    bool isStartAuthenticating = false;
    std::unique_ptr<ErrorMessage::SignInErrorHandler> signInErrorHandler;
    Clients clients;
    std::shared_ptr<Platform::Http::HttpClient> http;
    std::unique_ptr<Platform::Http::HttpPump> pump;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Authentication
