#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/errors/SignInErrorHandler.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Authentication {

class BaseProvider;
class GuestProvider;

// The one entry to the player's identity: checks the stored identity at start-up, signs in, signs out. A guest is
// the backend player whose id the preference "currentGuestPlayerId" keeps; the start-up check asks the backend for
// it. Stored preferences that no longer read (a guest id that is no id, an unknown provider id) count as absent,
// with a log line. Failures go out through OnAuthenticationFailure, which its SignInErrorHandler shows as error
// popups. A boot-scene component registered when created (so the application root always finds it). Main thread
// only.
class UserSignInManager final : public Engine::Component {
public:
    static constexpr std::string_view FacebookProviderId = "facebook.com";
    static constexpr std::string_view GoogleProviderId = "google.com";
    static constexpr std::string_view AppleProviderId = "apple.com";
    static constexpr std::string_view GuestProviderId = "guest";
    static constexpr std::string_view FirebaseProviderId = "firebase";

    static constexpr std::string_view CurrentGuestPlayerIdKey = "currentGuestPlayerId";
    static constexpr std::string_view CurrentProviderIdKey = "currentProviderId";
    static constexpr std::string_view CurrentTokenKey = "currentToken";
    static constexpr std::string_view CurrentRawNonceKey = "currentRawNonce";
    static constexpr std::string_view AppleUserIdKey = "appleUserId";

    static constexpr std::string_view ErrorGoogleSignIn = "4000201";
    static constexpr std::string_view ErrorAppleSignIn = "4000302";
    static constexpr std::string_view ErrorGuestPlayerQuery = "4000504";
    static constexpr std::string_view ErrorGuestRegistration = "4000701";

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
    void SignOutFromProvider(std::string_view providerId, bool hasError);
    void SignOutAll(bool hasError);
    void DeleteGuestAccount();

    bool IsInitialized() const { return isInitialized; }
    bool IsStartAuthenticating() const { return isStartAuthenticating; }
    bool IsSigningIn() const { return isSigningIn; }
    bool HasUser() const { return HasGuestUser(); }
    bool HasFirebaseUser() const { return false; }
    // Whether a usable guest id is stored.
    bool HasGuestUser() const;
    bool IsExistingFirebaseUserOnBackend() const { return isExistingOnBackend; }
    // Set by the sign-in once the backend has answered whether the account already had a player.
    void SetExistingOnBackend(bool value) { isExistingOnBackend = value; }
    std::string GetUserCurrentProviderId() const;
    std::string GetUserCurrentToken() const;
    std::string GetUserCurrentRawNonce() const;
    // The stored guest id; "" when none or when the stored text is no usable id.
    std::string StoredGuestPlayerId() const;
    // A player id the game accepts from the preferences or the backend: 1 to 64 letters, digits, "-" or "_".
    static bool IsUsableGuestId(std::string_view id);

    GuestProvider* Guest() const { return guestProvider.get(); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void MakeProviders();
    void EndCheck(const std::function<void(bool)>& done, bool hasUser);
    void OnProcessSuccess();
    void OnProcessFailed(const std::string& errorCode, bool isNeededToRestart,
                         std::function<void()> afterPopupConfirmation);
    void EnableLoading();
    void DisableLoading();

    std::unique_ptr<GuestProvider> guestProvider;
    std::vector<BaseProvider*> allProvidersList;
    bool isSigningIn = false;
    bool isUnBinding = false;
    bool isInitialized = false;
    bool isStartAuthenticating = false;
    bool isExistingOnBackend = true;
    std::unique_ptr<ErrorMessage::SignInErrorHandler> signInErrorHandler;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Authentication
