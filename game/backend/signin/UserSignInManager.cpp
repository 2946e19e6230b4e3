/*
 * Decides who the player is and runs one provider at a time to change that. StartAuthenticate
 * builds the providers and checks the stored identity, with the hosted user ahead of the guest.
 * SignIn starts a provider; a social one comes back through SignInToFirebase, which links,
 * upgrades a guest or signs in, and the end is reported through OnProcessSuccess, OnProcessFailed
 * or BindProviderResult. These three clear `isSigningIn` and the loading circle before raising
 * their events. Asynchronous answers are dropped once the weak copy of `alive` has expired.
 */
#include "game/backend/signin/UserSignInManager.h"

#include <cctype>

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/signin/AppleProvider.h"
#include "game/backend/signin/FacebookProvider.h"
#include "game/backend/signin/FirebaseProvider.h"
#include "game/backend/signin/GoogleProvider.h"
#include "game/backend/signin/GuestProvider.h"
#include "game/backend/signin/ProtectedPrefs.h"
#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/accounts/LocalAccountsClients.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpPump.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Authentication::UserSignInManager,
                            "Korvel.Hushling.Authentication.UserSignInManager")

namespace Korvel::Hushling::Authentication {

namespace Accounts = Platform::Accounts;
using ::Korvel::Utilities::SharedContext;
using Settings::PlayerPrefs;
using Utilities::DebugLogHelper;

namespace {
// Lives on the runtime rather than on a manager, so a factory can be set before the component
// exists.
struct ClientFactorySlot {
    std::function<UserSignInManager::Clients()> factory;
};
}  // namespace

// The factory is read once, in MakeProviders; a manager that has already built its providers keeps
// the clients it has.
void UserSignInManager::UseClients(Engine::Runtime& runtime, std::function<Clients()> factory) {
    runtime.Extension<ClientFactorySlot>().factory = std::move(factory);
}

// Constructor and destructor are defined here because the header only forward-declares the
// providers, and unique_ptr needs the complete types to delete them.
UserSignInManager::UserSignInManager() = default;
UserSignInManager::~UserSignInManager() = default;

void UserSignInManager::Fields(Engine::FieldVisitor& v) {
    v("facebookTestIdentity", facebookTestIdentity);
    v("googleTestIdentity", googleTestIdentity);
    v("appleTestIdentity", appleTestIdentity);
    v("appleSignInSupported", appleSignInSupported);
    v("googleWebClientId", googleWebClientId);
}

// The length limit includes 64: 64 letters pass and 65 fail. A UUID in its usual 36-character form
// passes, while "ab c" fails on the space. The cast matters because isalnum is undefined for
// negative char values.
bool UserSignInManager::IsUsableGuestId(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return false;
    return true;
}

// The log line gives the length and not the text. The unreadable preference is left in place, so
// each later call, including those made through HasGuestUser, logs it again.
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

// Until MakeProviders has run there is no hosted provider, so this and the queries below answer
// false, "" or 0 even for a player with a stored social session. Ask them after StartAuthenticate.
bool UserSignInManager::HasFirebaseUser() const {
    return firebaseProvider && firebaseProvider->HasUser();
}

std::string UserSignInManager::GetUserId() const {
    return firebaseProvider ? firebaseProvider->GetUserId() : std::string();
}

bool UserSignInManager::UserHasProvider(std::string_view providerId) const {
    return firebaseProvider && firebaseProvider->UserHasProvider(providerId);
}

int UserSignInManager::GetNumberOfProvidersFromCurrentUser() const {
    return firebaseProvider ? firebaseProvider->GetNumberOfProvidersFromCurrentUser() : 0;
}

bool UserSignInManager::IsExistingFirebaseUserOnBackend() const {
    return firebaseProvider && firebaseProvider->IsExistingFirebaseUserOnBackend();
}

void UserSignInManager::SetExistingOnBackend(bool value) {
    if (firebaseProvider)
        firebaseProvider->SetExistingOnBackend(value);
}

// An empty preference is the ordinary signed-out case and is not logged. "firebase" is not in the
// list: it names the hosted service itself, not a way to sign in, so a stored "firebase" also
// reads as "".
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
    return ProtectedPrefs::GetString(CurrentTokenKey);
}

std::string UserSignInManager::GetUserCurrentRawNonce() const {
    return PlayerPrefs::GetString(CurrentRawNonceKey);
}

// The manager outlives scene changes, and the registration lets other code find it through
// SharedContext until OnDestroy releases it.
void UserSignInManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<UserSignInManager>(this);
}

void UserSignInManager::Start() {
    signInErrorHandler = std::make_unique<ErrorMessage::SignInErrorHandler>(*this);
}

// Apple's provider is driven once a frame; it is null until the providers have been made.
void UserSignInManager::Update() {
    if (appleProvider)
        appleProvider->Update();
}

void UserSignInManager::OnDestroy() {
    *alive = false;
    isStartAuthenticating = false;
    // The list holds plain pointers to providers owned by the unique_ptr members, so it is emptied
    // before they are reset.
    allProvidersList.clear();
    // Subscriptions are keyed by `this` and must be removed while the providers still exist.
    if (firebaseProvider) {
        firebaseProvider->OnUserSignedIn.Unsubscribe(this);
        firebaseProvider->OnUserRegisterSuccess.Unsubscribe(this);
        firebaseProvider->OnDestroy();
    }
    if (guestProvider) {
        guestProvider->OnUserSignedIn.Unsubscribe(this);
        guestProvider->OnUserRegisterSuccess.Unsubscribe(this);
    }
    // The handler was built with a reference to this manager, so it is disposed of and deleted
    // before the manager goes.
    if (signInErrorHandler)
        signInErrorHandler->Dispose();
    signInErrorHandler.reset();
    firebaseProvider.reset();
    facebookProvider.reset();
    googleProvider.reset();
    appleProvider.reset();
    guestProvider.reset();
    pump.reset();
    registration.Release();
}

// Without a registered GameController both loading methods do nothing, so sign-in also works where
// no loading screen exists.
void UserSignInManager::EnableLoading() {
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Enable(MainGame::LoadingType::Circle);
}

void UserSignInManager::DisableLoading() {
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Disable();
}

// Builds the clients, then the providers on top of them, then connects the events. It must run
// once per manager, which callers ensure by testing `isInitialized` or `firebaseProvider` first.
void UserSignInManager::MakeProviders() {
    auto& slot = GetRuntime()->Extension<ClientFactorySlot>();
    // With a factory neither `http` nor `pump` is created, so both stay null for that manager.
    if (slot.factory) {
        clients = slot.factory();
    } else {
        http = std::make_shared<Platform::Http::HttpClient>(Platform::Http::MakeRuntimeHttpLogger(GetRuntime()->Logs()));
        pump = std::make_unique<Platform::Http::HttpPump>(*GetRuntime(), *http);
        const std::string services = FireBaseRemoteConfig::RemoteConfigController::ServicesAddress();
        clients.hostedAuth = std::make_shared<Accounts::LocalHostedAuth>(http, services, ProtectedPrefs::Store());
        clients.facebook = std::make_shared<Accounts::LocalFacebookClient>(http, services, facebookTestIdentity);
        clients.google = std::make_shared<Accounts::LocalGoogleClient>(http, services, googleTestIdentity);
        clients.apple =
            std::make_shared<Accounts::LocalAppleClient>(http, services, appleTestIdentity, appleSignInSupported);
    }
    // The callbacks hold a plain `this`. That relies on the providers being owned by this manager
    // and not outliving it.
    auto success = [this] { OnProcessSuccess(); };
    auto failure = [this](const std::string& code, bool restart, std::function<void()> after) {
        OnProcessFailed(code, restart, std::move(after));
    };
    firebaseProvider = std::make_unique<FirebaseProvider>(*this, success, failure, clients.hostedAuth);
    facebookProvider = std::make_unique<FacebookProvider>(*this, success, failure, clients.facebook);
    googleProvider = std::make_unique<GoogleProvider>(*this, success, failure, clients.google, googleWebClientId);
    appleProvider = std::make_unique<AppleProvider>(*this, success, failure, clients.apple);
    guestProvider = std::make_unique<GuestProvider>(*this, success, failure);
    // Hosted and guest players leave through the same two events, so a listener needs only the
    // manager and not the provider behind the sign-in.
    auto relaySignedIn = [this](const UserData::PlayerModel& player) { OnUserSignedIn.Invoke(player); };
    auto relayRegistered = [this] { OnUserRegisterSuccess.Invoke(); };
    firebaseProvider->OnUserSignedIn.Subscribe(this, relaySignedIn);
    firebaseProvider->OnUserRegisterSuccess.Subscribe(this, relayRegistered);
    guestProvider->OnUserSignedIn.Subscribe(this, relaySignedIn);
    guestProvider->OnUserRegisterSuccess.Subscribe(this, relayRegistered);
    allProvidersList = {firebaseProvider.get(), facebookProvider.get(), googleProvider.get(), appleProvider.get(),
                        guestProvider.get()};
    // Says only that the providers exist. Google's and Apple's own Init is the separate step in
    // InitProviders, which StartAuthenticate delays until the stored identity has been checked.
    isInitialized = true;
}

void UserSignInManager::InitProviders() {
    if (!googleProvider->IsInitialized())
        googleProvider->Init();
    if (!appleProvider->IsInitialized())
        appleProvider->Init();
}

// With `successFirst` the success event precedes `done`, otherwise it follows; without a user only
// `done(false)` is called. `isStartAuthenticating` stays true during both, so handlers can tell
// that they run inside the start-up check.
void UserSignInManager::EndCheck(const std::function<void(bool)>& done, bool hasUser, bool successFirst) {
    if (successFirst && hasUser)
        OnAuthenticationSuccess.Invoke(true);
    if (done)
        done(hasUser);
    if (!successFirst && hasUser)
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
    // An unreadable provider preference is logged and counts as absent.
    GetUserCurrentProviderId();
    std::weak_ptr<bool> guard = alive;
    // The hosted user wins when a guest id is stored as well. HasUser is asked again after
    // validation, so the result reflects the state the check left behind.
    if (firebaseProvider->HasUser()) {
        firebaseProvider->ValidateUserStatus([this, guard, onAuthenticateFinished] {
            if (guard.expired())
                return;
            InitProviders();
            EndCheck(onAuthenticateFinished, firebaseProvider->HasUser(), true);
        });
        return;
    }
    // When the backend refuses the guest, this callback comes only after the failure's follow-up
    // has run. Until then InitProviders has not been called and the check counts as running.
    if (HasGuestUser()) {
        guestProvider->ValidateUserStatus([this, guard, onAuthenticateFinished](bool valid) {
            if (guard.expired())
                return;
            InitProviders();
            EndCheck(onAuthenticateFinished, valid, false);
        });
        return;
    }
    InitProviders();
    EndCheck(onAuthenticateFinished, false, false);
}

// Only one sign-in runs at a time; a second request is dropped with a warning and raises no event.
// The flag is cleared when the provider reports its end or a link finishes, so a provider that
// never reports would block later sign-ins.
void UserSignInManager::SignIn(std::string_view providerId) {
    if (isSigningIn) {
        DebugLogHelper::LogWarning("User is signing in, cannot proceed another sign in");
        return;
    }
    if (!isInitialized) {
        MakeProviders();
        InitProviders();
    }
    isSigningIn = true;
    EnableLoading();
    // The hosted provider is left out on purpose of this list: it is reached through
    // SignInToFirebase, so SignIn("firebase") ends as an unknown provider.
    for (BaseProvider* provider : {static_cast<BaseProvider*>(facebookProvider.get()),
                                   static_cast<BaseProvider*>(googleProvider.get()),
                                   static_cast<BaseProvider*>(appleProvider.get()),
                                   static_cast<BaseProvider*>(guestProvider.get())})
        if (provider->providerId() == providerId) {
            provider->SignIn();
            return;
        }
    // No provider of that id: the sign-in ends at once, so the player can choose another.
    DebugLogHelper::LogError("UserSignInManager: no implemention for provider: " + std::string(providerId));
    // The empty code resets the state and the loading circle without raising
    // OnAuthenticationFailure, so no popup appears.
    OnProcessFailed({}, false, {});
}

// The order of the tests picks the outcome. A player with a hosted session who chooses Google gets
// Google linked to that session; a guest without one signs in and has the guest bound with the
// backend; a player with neither simply signs in.
void UserSignInManager::SignInToFirebase(const Accounts::Credential& credential, const std::string& token) {
    if (firebaseProvider->HasUser())
        BindProvider(credential);
    else if (HasGuestUser())
        firebaseProvider->SignInToFirebaseAndBindWithBackend(credential, token);
    else
        firebaseProvider->SignInToFirebase(credential, token);
}

void UserSignInManager::BindProvider(const Accounts::Credential& credential) {
    std::weak_ptr<bool> guard = alive;
    firebaseProvider->BindProviderToCurrentUser(credential, [this, guard](bool isSuccess, const std::string& id) {
        if (!guard.expired())
            BindProviderResult(isSuccess, id);
    });
}

// Ends the sign-in in place of OnProcessSuccess, so a link raises OnBindProviderResult and not
// OnAuthenticationSuccess. On failure the provider is signed out with `hasError` true, and
// listeners receive the failure before the result.
void UserSignInManager::BindProviderResult(bool isSuccess, const std::string& providerId) {
    DisableLoading();
    isSigningIn = false;
    if (!isSuccess) {
        SignOutFromProvider(providerId, true);
        OnAuthenticationFailure.Invoke("4000406", false, {});
    }
    OnBindProviderResult.Invoke(isSuccess);
}

// `isUnBinding` is separate from `isSigningIn`, so it blocks only a second unlink. On success the
// provider's own sign-out runs before the result event; on failure the provider is left as it was.
void UserSignInManager::UnBind(std::string_view providerId) {
    if (isUnBinding) {
        DebugLogHelper::LogWarning("UnBinding, cannot proceed another");
        return;
    }
    isUnBinding = true;
    EnableLoading();
    if (!firebaseProvider) {
        MakeProviders();
        InitProviders();
    }
    std::weak_ptr<bool> guard = alive;
    firebaseProvider->UnBindProviderFromCurrentUser(
        std::string(providerId), [this, guard](bool isSuccess, const std::string& id) {
            if (guard.expired())
                return;
            isUnBinding = false;
            DisableLoading();
            if (isSuccess)
                SignOutFromProvider(id, false);
            else
                OnAuthenticationFailure.Invoke("4000407", false, {});
            OnUnBindProviderResult.Invoke(isSuccess);
        });
}

void UserSignInManager::UnBindFacebookProvider() {
    UnBind(FacebookProviderId);
}
void UserSignInManager::UnBindGoogleProvider() {
    UnBind(GoogleProviderId);
}
void UserSignInManager::UnBindAppleProvider() {
    UnBind(AppleProviderId);
}

// An unknown id matches nothing and is ignored, and before MakeProviders the list is empty, so the
// call has no effect.
void UserSignInManager::SignOutFromProvider(std::string_view providerId, bool hasError) {
    for (BaseProvider* provider : allProvidersList)
        if (provider->providerId() == providerId)
            provider->SignOut(hasError);
}

void UserSignInManager::SignOutAll(bool hasError) {
    for (BaseProvider* provider : allProvidersList)
        provider->SignOut(hasError);
}

void UserSignInManager::DeleteUser() {
    EnableLoading();
    if (!firebaseProvider) {
        MakeProviders();
        InitProviders();
    }
    std::weak_ptr<bool> guard = alive;
    firebaseProvider->DeleteUser([this, guard](bool isSuccess) {
        if (guard.expired())
            return;
        DisableLoading();
        OnDeleteUserResult.Invoke(isSuccess);
        // A handler of the event just raised may destroy the manager, so the guard is tested again
        // before members are used.
        if (guard.expired())
            return;
        if (!isSuccess) {
            OnAuthenticationFailure.Invoke("4000405", false, {});
            return;
        }
        // Runs over the guest provider too, which deletes the stored guest id and provider id, so
        // the restarted game does not find the old guest.
        SignOutAll(false);
        if (auto* root = SharedContext::Get<MainGame::GameController>())
            root->RestartGame(true);
    });
}

// Forgets the id on this device only: no backend request is made, and the stored provider id
// stays, unlike in GuestProvider::SignOut.
void UserSignInManager::DeleteGuestAccount() {
    PlayerPrefs::DeleteKey(CurrentGuestPlayerIdKey);
}

// Does not build the providers on demand as UnBind and DeleteUser do. A failed request is only
// logged, so a caller waiting for OnUserSignedIn hears nothing.
void UserSignInManager::LoadPlayerData() {
    if (!firebaseProvider) {
        Engine::Log::Error("UserSignInManager: no hosted user to load the player of");
        return;
    }
    std::weak_ptr<bool> guard = alive;
    firebaseProvider->GetPlayerFromBackend([this, guard](bool success, const UserData::PlayerModel* player) {
        if (guard.expired())
            return;
        if (!success || player == nullptr) {
            DebugLogHelper::LogError("Get player by social request from the backend has failed.");
            return;
        }
        OnUserSignedIn.Invoke(*player);
    });
}

// The false tells listeners that the player has just signed in, as opposed to the true EndCheck
// sends for a stored identity.
void UserSignInManager::OnProcessSuccess() {
    isSigningIn = false;
    DisableLoading();
    OnAuthenticationSuccess.Invoke(false);
}

// With an empty code the follow-up runs at once. With a code such as "4000504" it is handed to the
// listeners of OnAuthenticationFailure and waits for the popup to be closed, which is how a failed
// guest check reaches `done(false)`.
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
