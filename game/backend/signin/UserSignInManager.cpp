#include "game/backend/signin/UserSignInManager.h"

#include <cctype>

#include "game/backend/signin/GuestProvider.h"
#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Authentication::UserSignInManager,
                            "Korvel.Hushling.Authentication.UserSignInManager")

namespace Korvel::Hushling::Authentication {

using ::Korvel::Utilities::SharedContext;
using Settings::PlayerPrefs;
using Utilities::DebugLogHelper;

UserSignInManager::UserSignInManager() = default;
UserSignInManager::~UserSignInManager() = default;

bool UserSignInManager::IsUsableGuestId(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return false;
    return true;
}

std::string UserSignInManager::StoredGuestPlayerId() const {
    if (!PlayerPrefs::HasKey(CurrentGuestPlayerIdKey))
        return {};
    std::string id = PlayerPrefs::GetString(CurrentGuestPlayerIdKey);
    if (!IsUsableGuestId(id)) {
        DebugLogHelper::LogError("UserSignInManager: the stored guest id is no player id (" +
                                 std::to_string(id.size()) + " characters); it counts as absent");
        return {};
    }
    return id;
}

bool UserSignInManager::HasGuestUser() const {
    return !StoredGuestPlayerId().empty();
}

std::string UserSignInManager::GetUserCurrentProviderId() const {
    std::string id = PlayerPrefs::GetString(CurrentProviderIdKey);
    if (id.empty())
        return id;
    for (std::string_view known : {GuestProviderId, FacebookProviderId, GoogleProviderId, AppleProviderId})
        if (id == known)
            return id;
    DebugLogHelper::LogError("UserSignInManager: the stored provider id names no provider; it counts as absent");
    return {};
}

std::string UserSignInManager::GetUserCurrentToken() const {
    // The social token of a hosted sign-in is kept in protected storage, never among the preferences.
    return {};
}

std::string UserSignInManager::GetUserCurrentRawNonce() const {
    return PlayerPrefs::GetString(CurrentRawNonceKey);
}

void UserSignInManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<UserSignInManager>(this);
}

void UserSignInManager::Start() {
    signInErrorHandler = std::make_unique<ErrorMessage::SignInErrorHandler>(*this);
}

void UserSignInManager::OnDestroy() {
    *alive = false;
    if (signInErrorHandler)
        signInErrorHandler->Dispose();
    signInErrorHandler.reset();
    allProvidersList.clear();
    guestProvider.reset();
    registration.Release();
}

void UserSignInManager::EnableLoading() {
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Enable(MainGame::LoadingType::Circle);
}

void UserSignInManager::DisableLoading() {
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Disable();
}

void UserSignInManager::MakeProviders() {
    auto success = [this] { OnProcessSuccess(); };
    auto failure = [this](const std::string& code, bool restart, std::function<void()> after) {
        OnProcessFailed(code, restart, std::move(after));
    };
    guestProvider = std::make_unique<GuestProvider>(*this, success, failure);
    guestProvider->OnUserSignedIn.Subscribe(this, [this](const UserData::PlayerModel& player) {
        OnUserSignedIn.Invoke(player);
    });
    guestProvider->OnUserRegisterSuccess.Subscribe(this, [this] { OnUserRegisterSuccess.Invoke(); });
    allProvidersList = {guestProvider.get()};
    isInitialized = true;
}

void UserSignInManager::EndCheck(const std::function<void(bool)>& done, bool hasUser) {
    if (done)
        done(hasUser);
    if (hasUser)
        OnAuthenticationSuccess.Invoke(true);
    isStartAuthenticating = false;
    DisableLoading();
}

void UserSignInManager::StartAuthenticate(std::function<void(bool)> onAuthenticateFinished) {
    if (isStartAuthenticating)
        DebugLogHelper::LogError("UserSignInManager: isAuthenticating is true, do not call Authenticate() again!");
    isStartAuthenticating = true;
    EnableLoading();
    if (!isInitialized)
        MakeProviders();
    // An unreadable provider preference is logged and counts as absent; the guest id alone decides.
    GetUserCurrentProviderId();
    if (HasGuestUser()) {
        std::weak_ptr<bool> guard = alive;
        guestProvider->ValidateUserStatus([this, guard, onAuthenticateFinished](bool valid) {
            if (!guard.expired())
                EndCheck(onAuthenticateFinished, valid);
        });
        return;
    }
    EndCheck(onAuthenticateFinished, false);
}

void UserSignInManager::SignIn(std::string_view providerId) {
    if (isSigningIn) {
        DebugLogHelper::LogWarning("User is signing in, cannot proceed another sign in");
        return;
    }
    if (!isInitialized)
        MakeProviders();
    isSigningIn = true;
    EnableLoading();
    for (BaseProvider* provider : allProvidersList)
        if (provider->providerId() == providerId) {
            provider->SignIn();
            return;
        }
    // No provider of that id here: the sign-in ends at once, so the player can choose another.
    if (providerId == AppleProviderId) {
        DebugLogHelper::LogWarning("Apple: Unsupported platform");
        OnProcessFailed(std::string(ErrorAppleSignIn), false, {});
        return;
    }
    if (providerId == GoogleProviderId) {
        DebugLogHelper::LogError("Google: no sign-in client on this platform");
        OnProcessFailed(std::string(ErrorGoogleSignIn), false, {});
        return;
    }
    DebugLogHelper::LogError("UserSignInManager: no implemention for provider: " + std::string(providerId));
    OnProcessFailed({}, false, {});
}

void UserSignInManager::SignOutFromProvider(std::string_view providerId, bool hasError) {
    for (BaseProvider* provider : allProvidersList)
        if (provider->providerId() == providerId)
            provider->SignOut(hasError);
}

void UserSignInManager::SignOutAll(bool hasError) {
    for (BaseProvider* provider : allProvidersList)
        provider->SignOut(hasError);
}

void UserSignInManager::DeleteGuestAccount() {
    PlayerPrefs::DeleteKey(CurrentGuestPlayerIdKey);
}

void UserSignInManager::OnProcessSuccess() {
    isSigningIn = false;
    DisableLoading();
    OnAuthenticationSuccess.Invoke(false);
}

void UserSignInManager::OnProcessFailed(const std::string& errorCode, bool isNeededToRestart,
                                        std::function<void()> afterPopupConfirmation) {
    isSigningIn = false;
    DisableLoading();
    if (errorCode.empty()) {
        if (afterPopupConfirmation)
            afterPopupConfirmation();
        return;
    }
    Engine::Log::Error("UserSignInManager: Process failed with code: " + errorCode);
    OnAuthenticationFailure.Invoke(errorCode, isNeededToRestart, std::move(afterPopupConfirmation));
}

}  // namespace Korvel::Hushling::Authentication
