/*
 * Drives the Facebook client through its callbacks and passes a fresh login on to the manager as a
 * credential. Construction starts the client, and its completion callback decides whether a login
 * it still holds is refreshed or dropped. A later sign-in runs only when no login is held, and its
 * outcome comes from the client's state. Callbacks hold a weak pointer to a member, so they do
 * nothing once the provider is gone.
 */
#include "game/backend/signin/FacebookProvider.h"

#include "game/backend/signin/UserSignInManager.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Authentication {

using Utilities::DebugLogHelper;

FacebookProvider::FacebookProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                                   std::shared_ptr<Platform::Accounts::IFacebookClient> client)
    : BaseProvider(manager, std::move(onSuccess), std::move(onFailure)), client(std::move(client)) {
    Init();
}

FacebookProvider::~FacebookProvider() {
    *alive = false;
}

std::string FacebookProvider::providerId() const {
    return std::string(UserSignInManager::FacebookProviderId);
}

void FacebookProvider::Init() {
    if (isInitialized) {
        DebugLogHelper::LogError("FacebookProvider has already been initialized.");
        return;
    }
    isInitialized = true;
    if (!client)
        return;
    // The client is shared and may outlive this provider; the weak pointer expires with the
    // member, so a late callback does not touch a destroyed object.
    std::weak_ptr<bool> guard = alive;
    client->Init(
        [this, guard] {
            if (!guard.expired())
                OnInitComplete();
        },
        [this, guard](bool isGameShown) {
            if (!guard.expired())
                OnHideUnity(isGameShown);
        });
}

void FacebookProvider::OnInitComplete() {
    // Completion alone does not prove success, so the client's state is asked before it is used.
    if (!client->IsInitialized()) {
        DebugLogHelper::LogError("Facebook: Failed to Initialize the SDK");
        return;
    }
    client->ActivateApp();
    if (!client->IsLoggedIn())
        return;
    if (userSignInManager.HasFirebaseUser() && userSignInManager.IsAlreadyBindedFacebookProvider()) {
        DebugLogHelper::Log("Facebook: Has signed in account");
        client->RefreshCurrentAccessToken({});
        return;
    }
    DebugLogHelper::Log("Facebook: the held login belongs to no linked account; it is dropped");
    userSignInManager.SignOutFromProvider(UserSignInManager::FacebookProviderId, false);
}

void FacebookProvider::OnHideUnity(bool isGameShown) {
    Engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FacebookProvider::SignIn() {
    DebugLogHelper::Log("Facebook: clicked sign in");
    if (!client) {
        DebugLogHelper::LogError("Facebook: no login client on this platform");
        OnProcessFailed();
        return;
    }
    if (client->IsLoggedIn()) {
        DebugLogHelper::LogError("Facebook: Sign in should not be called when user already signed in");
        // Everything is signed out before the failure is reported, so the restart it asks for does
        // not begin with the same login.
        userSignInManager.SignOutAll(true);
        OnProcessFailed("4000101", true, {});
        return;
    }
    std::weak_ptr<bool> guard = alive;
    client->LogInWithReadPermissions({"public_profile", "email"}, [this, guard](const Platform::Accounts::TaskResult&) {
        if (guard.expired())
            return;
        // The task result is ignored: no login afterwards counts as a cancel, and a faulted
        // attempt ends just as quietly.
        if (!client->IsLoggedIn()) {
            DebugLogHelper::LogWarning("Facebook: Canceled sign in");
            OnProcessFailed();
            return;
        }
        DebugLogHelper::Log("Facebook: signed in");
        const std::string token = client->CurrentAccessToken();
        // No success is reported here; the process goes on with the manager.
        userSignInManager.SignInToFirebase(Platform::Accounts::FacebookCredential(token), token);
    });
}

void FacebookProvider::SignOut(bool) {
    if (client && client->IsLoggedIn())
        client->LogOut();
}

}  // namespace Korvel::Hushling::Authentication
