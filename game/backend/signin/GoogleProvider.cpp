/*
 * Obtains a Google id token, either silently for a returning user or through an interactive
 * sign-in, and keeps its own flag for whether Google is signed in. The interactive path passes the
 * token to the manager as a credential, while the silent one just renews the stored token. The
 * flag controls the rest: a second sign-in is refused while it is set, and a sign-out does nothing
 * while it is clear.
 */
#include "game/backend/signin/GoogleProvider.h"

#include "game/backend/signin/ProtectedPrefs.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::Authentication {

namespace Accounts = Platform::Accounts;
using Settings::PlayerPrefs;
using Utilities::DebugLogHelper;

// Unlike the Facebook and Firebase providers, this one does not call Init while being constructed,
// so the silent sign-in waits until Init is called from outside.
GoogleProvider::GoogleProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                               std::shared_ptr<Accounts::IGoogleClient> client, std::string googleWebClientId)
    : BaseProvider(manager, std::move(onSuccess), std::move(onFailure)),
      client(std::move(client)),
      googleWebClientId(std::move(googleWebClientId)) {}

GoogleProvider::~GoogleProvider() {
    *alive = false;
}

std::string GoogleProvider::providerId() const {
    return std::string(UserSignInManager::GoogleProviderId);
}

// A configuration the client already has is kept, so both sign-in paths can call this first.
void GoogleProvider::Configure() {
    if (client && !client->HasConfiguration())
        client->Configure({googleWebClientId, true, true});
}

void GoogleProvider::LogSignInError(const Accounts::GoogleSignInResult& result) const {
    if (result.statusName.empty() && result.error.empty())
        DebugLogHelper::LogError("Google: Got Unexpected Exception?!?");
    else
        DebugLogHelper::LogError("Google: Got Error: " + result.statusName + " " + result.error);
}

void GoogleProvider::Init() {
    if (isInitialized) {
        DebugLogHelper::LogError("GoogleProvider has already been initialized.");
        return;
    }
    isInitialized = true;
    if (!client)
        return;
    // The silent attempt needs all three: Google as the stored provider, a hosted user, and Google
    // linked to that user. Otherwise Init ends without contacting Google.
    if (PlayerPrefs::GetString(UserSignInManager::CurrentProviderIdKey) != UserSignInManager::GoogleProviderId ||
        !userSignInManager.HasFirebaseUser() || !userSignInManager.IsAlreadyBindedGoogleProvider())
        return;
    DebugLogHelper::Log("Google: User previously signed in with google, try sign in silently");
    Configure();
    std::weak_ptr<bool> guard = alive;
    client->SignInSilently([this, guard](const Accounts::GoogleSignInResult& result) {
        if (guard.expired())
            return;
        if (result.outcome != Accounts::TaskOutcome::Completed) {
            if (result.outcome == Accounts::TaskOutcome::Cancelled)
                DebugLogHelper::LogWarning("Google: Canceled sign in silently");
            else
                LogSignInError(result);
            // Even a cancelled silent attempt ends here: without a renewed Google session the
            // whole stored sign-in is given up.
            userSignInManager.SignOutAll(true);
            OnProcessFailed("4000202", false, {});
            return;
        }
        DebugLogHelper::Log("Google: signed in silently");
        // The stored provider is read again because it can change while the request runs; another
        // provider's token must not be overwritten with Google's.
        if (PlayerPrefs::GetString(UserSignInManager::CurrentProviderIdKey) == UserSignInManager::GoogleProviderId)
            ProtectedPrefs::SetString(UserSignInManager::CurrentTokenKey, result.idToken);
        isSignedInGoogle = true;
    });
}

void GoogleProvider::SignIn() {
    DebugLogHelper::Log("Google: Clicked sign in");
    if (!client) {
        DebugLogHelper::LogError("Google: no sign-in client on this platform");
        OnProcessFailed("4000201", false, {});
        return;
    }
    if (isSignedInGoogle) {
        DebugLogHelper::LogError("Google: Sign in should not be called when user already signed in");
        userSignInManager.SignOutAll(true);
        OnProcessFailed("4000203", true, {});
        return;
    }
    Configure();
    std::weak_ptr<bool> guard = alive;
    client->SignIn([this, guard](const Accounts::GoogleSignInResult& result) {
        if (guard.expired())
            return;
        if (result.outcome == Accounts::TaskOutcome::Cancelled) {
            DebugLogHelper::LogWarning("Google: Canceled log in");
            OnProcessFailed();
            return;
        }
        // A completed result without an id token is a failure too, as no credential can be built
        // from it.
        if (result.outcome == Accounts::TaskOutcome::Faulted || result.idToken.empty()) {
            LogSignInError(result);
            OnProcessFailed("4000201", false, {});
            return;
        }
        DebugLogHelper::Log("Google: signed in");
        // Set before the hand-over, because a failing hosted sign-in asks for this provider to be
        // signed out, and SignOut returns early while the flag is clear.
        isSignedInGoogle = true;
        userSignInManager.SignInToFirebase(Accounts::GoogleCredential(result.idToken), result.idToken);
    });
}

void GoogleProvider::SignOut(bool) {
    if (!isSignedInGoogle)
        return;
    if (client)
        client->SignOut();
    isSignedInGoogle = false;
}

}  // namespace Korvel::Hushling::Authentication
