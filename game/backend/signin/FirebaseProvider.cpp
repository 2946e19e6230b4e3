/*
 * Keeps a local copy of the hosted service's current user and runs the multi-step flows that tie
 * this user to a backend player. The service's change event refreshes the copy, and the later
 * steps read the user id from it. Each flow is a chain of asynchronous calls in which a step
 * starts after the previous one has succeeded, while a failure undoes or signs out what was
 * reached before it is reported. Provider id and token are stored after a credential sign-in and
 * checked again by the start-up validation.
 */
#include "game/backend/signin/FirebaseProvider.h"

#include <cctype>
#include <stdexcept>

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/signin/ProtectedPrefs.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Authentication {

namespace Accounts = Platform::Accounts;
namespace NB = NetworkBackend;
using ::Korvel::Utilities::SharedContext;
using Settings::PlayerPrefs;
using Utilities::DebugLogHelper;

namespace {

// Sent beside the hosted user id in the get, check, register and bind requests, so the backend
// looks a player up under the same kind it was registered with.
constexpr const char* kSocial = "firebase";

// A failed transport or a refused envelope.
template <class Answer>
bool Failed(bool success, const Answer* answer) {
    // The order matters: the null test protects the read of IsSuccess. Once this returns false,
    // callers may dereference the answer, though its Data can still be empty.
    return !success || answer == nullptr || !answer->IsSuccess;
}

// An answer names a player when it carries one; one without data names none.
template <class Answer>
bool NamesPlayer(const Answer* answer) {
    // Call this only after Failed returned false, because the answer is dereferenced without a
    // test.
    return answer->Data.has_value();
}

// Returns an empty id when the manager, its data or the player is not there yet.
std::string CurrentPlayerId() {
    auto* users = SharedContext::Get<UserData::UserDataManager>();
    if (users == nullptr || users->UserData() == nullptr || users->UserData()->PlayerData == nullptr)
        return {};
    return users->UserData()->PlayerData->Id;
}

// Meant for results that are not Ok: any outcome other than Cancelled is worded as a failure.
std::string Describe(const Accounts::TaskResult& result) {
    return (result.outcome == Accounts::TaskOutcome::Cancelled ? "cancelled: " : "failed: ") + result.error;
}

}  // namespace

FirebaseProvider::FirebaseProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                                   std::shared_ptr<Accounts::IHostedAuth> auth)
    : BaseProvider(manager, std::move(onSuccess), std::move(onFailure)), auth(std::move(auth)) {
    Init();
}

FirebaseProvider::~FirebaseProvider() {
    *alive = false;
    OnDestroy();
}

std::string FirebaseProvider::providerId() const {
    return std::string(UserSignInManager::FirebaseProviderId);
}

void FirebaseProvider::Init() {
    if (isInitialized) {
        DebugLogHelper::LogWarning("FirebaseProvider has already been initialized.");
        return;
    }
    isInitialized = true;
    userDataManager = SharedContext::Get<UserData::UserDataManager>();
    if (!auth) {
        DebugLogHelper::LogError("FirebaseProvider: no hosted authentication client");
        return;
    }
    std::weak_ptr<bool> guard = alive;
    // Subscribing comes before the first read of the current user, so a change between the two
    // steps is not missed.
    userChangedSubscription = auth->SubscribeUserChanged([this, guard] {
        if (!guard.expired())
            FollowUser();
    });
    if (const Accounts::HostedUser* current = auth->CurrentUser())
        user = *current;
}

// Copies the service's user instead of keeping its pointer, so the other methods can test and read
// `user` without asking the service again.
void FirebaseProvider::FollowUser() {
    const Accounts::HostedUser* current = auth ? auth->CurrentUser() : nullptr;
    if (current == nullptr) {
        if (user)
            DebugLogHelper::Log("Firebase: signed out");
        user.reset();
        return;
    }
    if (user && *user == *current)
        return;
    // Must be worked out before the copy is overwritten. A changed provider list under the same
    // uid updates the copy without logging a new sign-in.
    const bool otherUser = !user || user->uid != current->uid;
    user = *current;
    if (otherUser)
        DebugLogHelper::Log("Firebase: signed in " + current->uid);
}

// Can run twice, once from the manager and again from the destructor: the subscription is zeroed
// and the client released, so the second run finds nothing to do.
void FirebaseProvider::OnDestroy() {
    if (auth && userChangedSubscription != 0)
        auth->UnsubscribeUserChanged(userChangedSubscription);
    userChangedSubscription = 0;
    auth.reset();
}

void FirebaseProvider::SignIn() {
    throw std::logic_error("FirebaseProvider::SignIn is not offered; a hosted sign-in goes through SignInToFirebase");
}

// Removes both stored keys along with the session, because ValidateUserStatus reads them as proof
// of a stored sign-in. The local copy is cleared at once rather than waiting for the service's
// change event.
void FirebaseProvider::SignOut(bool) {
    if (auth)
        auth->SignOut();
    PlayerPrefs::DeleteKey(UserSignInManager::CurrentProviderIdKey);
    ProtectedPrefs::DeleteKey(UserSignInManager::CurrentTokenKey);
    user.reset();
    isExistingFirebaseUserOnBackend = false;
}

bool FirebaseProvider::UserHasProvider(std::string_view id) const {
    if (!user)
        return false;
    for (const auto& entry : user->providers)
        if (entry.providerId == id)
            return true;
    return false;
}

// Counts linked providers without the service's own entry, compared in lower case. A user with
// that entry and two social ones gives 2; no user gives 0.
int FirebaseProvider::GetNumberOfProvidersFromCurrentUser() const {
    if (!user)
        return 0;
    int count = 0;
    for (const auto& entry : user->providers) {
        std::string lower = entry.providerId;
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != UserSignInManager::FirebaseProviderId)
            ++count;
    }
    DebugLogHelper::Log("Firebase: the user has " + std::to_string(count) + " linked providers");
    return count;
}

// Checks in three stages: the stored keys, the service's reload, then the backend player. `done`
// runs directly when there is no user or all stages pass; on a failure it is handed on to run
// after the popup, so start-up waits for the player's confirmation.
void FirebaseProvider::ValidateUserStatus(std::function<void()> done) {
    if (!user) {
        if (done)
            done();
        return;
    }
    // Signs out first, so that no half-valid sign-in is left when the popup appears.
    auto fail = [this, done](const std::string& code) {
        userSignInManager.SignOutAll(true);
        OnProcessFailed(code, false, done);
    };
    const std::string providerInUse = PlayerPrefs::GetString(UserSignInManager::CurrentProviderIdKey);
    std::string missing;
    // The first missing key is the one named in the log. The raw nonce is demanded only when Apple
    // is the provider in use; the other providers pass without it.
    if (!ProtectedPrefs::HasKey(UserSignInManager::CurrentTokenKey))
        missing = std::string(UserSignInManager::CurrentTokenKey);
    else if (!PlayerPrefs::HasKey(UserSignInManager::CurrentProviderIdKey))
        missing = std::string(UserSignInManager::CurrentProviderIdKey);
    else if (providerInUse == UserSignInManager::AppleProviderId &&
             !PlayerPrefs::HasKey(UserSignInManager::CurrentRawNonceKey))
        missing = std::string(UserSignInManager::CurrentRawNonceKey);
    if (!missing.empty()) {
        Engine::Log::Error("FirebaseProvider: the stored sign-in has no \"" + missing + "\"");
        fail("4000601");
        return;
    }
    std::weak_ptr<bool> guard = alive;
    auth->Reload([this, guard, fail, done](const Accounts::TaskResult& result) {
        if (guard.expired())
            return;
        if (!result.Ok()) {
            DebugLogHelper::LogError("Firebase: reloading the user " + Describe(result));
            fail("4000408");
            return;
        }
        // No guard is tested inside this callback, since GetPlayerFromBackend tests its own before
        // calling. A failed request and a successful one without a player arrive as different
        // cases and get different codes.
        GetPlayerFromBackend([this, fail, done](bool success, const UserData::PlayerModel* player) {
            if (!success) {
                DebugLogHelper::LogError("Backend: Get player by social request from the backend has failed.");
                fail("4000502");
                return;
            }
            if (player == nullptr) {
                DebugLogHelper::LogError("Backend: No user in Backend");
                fail("4000501");
                return;
            }
            DebugLogHelper::Log("Backend: Existing user sign in");
            // Set before the event, so listeners that ask for the flag already see the existing
            // player.
            isExistingFirebaseUserOnBackend = true;
            OnUserSignedIn.Invoke(*player);
            if (done)
                done();
        });
    });
}

// Reports (false, null) for a failed request, (true, null) when the backend knows no player, and
// (true, player) otherwise. The pointer refers into the answer, so copy whatever must outlast the
// callback.
void FirebaseProvider::GetPlayerFromBackend(std::function<void(bool, const UserData::PlayerModel*)> done) {
    if (!user) {
        Engine::Log::Error("FirebaseProvider: no hosted user is signed in; no player to ask for");
        return;
    }
    using Request = NB::GetPlayerBySocialBackendRequest;
    std::weak_ptr<bool> guard = alive;
    std::make_shared<Request>(user->uid, kSocial, [guard, done](bool success, const Request::Answer* answer) {
        if (guard.expired() || !done)
            return;
        if (Failed(success, answer))
            done(false, nullptr);
        else
            done(true, NamesPlayer(answer) ? &*answer->Data : nullptr);
    })->RequestToBackend();
}

// Shared first half of both sign-ins. Failures are reported here, so `signedIn` runs only after
// success and with `user` set; the callers rely on this when they read user->uid.
void FirebaseProvider::SignInWithCredential(const Accounts::Credential& credential, const std::string& token,
                                            std::function<void()> signedIn) {
    if (!auth) {
        OnProcessFailed("4000402", false, {});
        return;
    }
    std::weak_ptr<bool> guard = alive;
    auth->SignInWithCredential(credential, [this, guard, credential, token, signedIn](
                                               const Accounts::TaskResult& result) {
        if (guard.expired())
            return;
        if (result.outcome == Accounts::TaskOutcome::Cancelled) {
            DebugLogHelper::LogWarning("Firebase: the sign-in with a credential was cancelled");
            // The social provider is signed out too, because Facebook and Google both refuse a new
            // SignIn while they still hold a login.
            userSignInManager.SignOutFromProvider(credential.providerId, true);
            OnProcessFailed("4000401", false, {});
            return;
        }
        // `user` is filled by FollowUser, not by this callback, so the service's change event must
        // have arrived by now; an Ok result without a user counts as a failure.
        if (!result.Ok() || !user) {
            DebugLogHelper::LogError("Firebase: the sign-in with a credential failed: " + result.error);
            userSignInManager.SignOutFromProvider(credential.providerId, true);
            OnProcessFailed("4000402", false, {});
            return;
        }
        DebugLogHelper::Log("Firebase: signed in " + user->displayName + " (" + user->uid + ")");
        // Stored only once the service has accepted the credential, so a failed attempt leaves no
        // new keys for the next start-up validation.
        PlayerPrefs::SetString(UserSignInManager::CurrentProviderIdKey, credential.providerId);
        ProtectedPrefs::SetString(UserSignInManager::CurrentTokenKey, token);
        signedIn();
    });
}

// After the credential sign-in the backend is asked for a player: a failed check signs out, an
// answer without data leads to registration, and one with data signs that player in.
void FirebaseProvider::SignInToFirebase(const Accounts::Credential& credential, const std::string& token) {
    SignInWithCredential(credential, token, [this, credential] {
        using Request = NB::CheckExistPlayerBackendRequest;
        std::weak_ptr<bool> guard = alive;
        std::make_shared<Request>(user->uid, kSocial, [this, guard, credential](bool success,
                                                                               const Request::Answer* answer) {
            if (guard.expired())
                return;
            if (Failed(success, answer)) {
                DebugLogHelper::LogError("Backend: Check exist player from the backend has failed.");
                userSignInManager.SignOutFromProvider(credential.providerId, true);
                // The hosted user is signed out but not deleted, because a failed check leaves
                // open whether a backend player belongs to it.
                SignOut(true);
                OnProcessFailed("4000501", false, {});
                return;
            }
            if (!NamesPlayer(answer)) {
                DebugLogHelper::Log("Backend: New user sign in");
                RegisterNewPlayer();
                return;
            }
            DebugLogHelper::Log("Backend: Existing user sign in");
            isExistingFirebaseUserOnBackend = true;
            OnUserSignedIn.Invoke(*answer->Data);
            OnProcessSuccess();
        })->RequestToBackend();
    });
}

// Needs `user` set, as its uid is sent with a freshly made GUID. A failure removes the hosted user
// that the sign-in has just left behind.
void FirebaseProvider::RegisterNewPlayer() {
    using Request = NB::RegisterWithSocialBackendRequest;
    std::weak_ptr<bool> guard = alive;
    std::make_shared<Request>(Utilities::Guid::NewGuid().ToString(), user->uid, kSocial,
                              [this, guard](bool success, const Request::Answer* answer) {
                                  if (guard.expired())
                                      return;
                                  if (Failed(success, answer) || !answer->Data) {
                                      DebugLogHelper::LogError(
                                          "Backend: Register with social has failed; deleting the hosted user");
                                      UndoHostedUser("4000503");
                                      return;
                                  }
                                  // Listeners hear of the registration first, then of the
                                  // signed-in player, and the process ends last.
                                  OnUserRegisterSuccess.Invoke();
                                  OnUserSignedIn.Invoke(*answer->Data);
                                  OnProcessSuccess();
                              })
        ->RequestToBackend();
}

void FirebaseProvider::UndoHostedUser(const std::string& code) {
    std::weak_ptr<bool> guard = alive;
    // Shared ending for all paths. With code "4000503", a successful deletion reports "4000503"
    // and a failed one "4000405", which tells that the hosted user may still exist.
    auto finish = [this, guard, code](bool deleted) {
        if (guard.expired())
            return;
        userSignInManager.SignOutAll(true);
        OnProcessFailed(deleted ? code : "4000405", false, {});
    };
    if (!auth || !user) {
        finish(false);
        return;
    }
    // Deletion comes before SignOutAll, as the service deletes the user who is signed in.
    auth->Delete([finish](const Accounts::TaskResult& result) {
        if (!result.Ok())
            DebugLogHelper::LogError("Firebase: deleting the user " + Describe(result));
        finish(result.Ok());
    });
}

// Attaches the current player to the hosted account instead of looking for another one, so
// CurrentPlayerId must still name the guest when the credential sign-in completes.
void FirebaseProvider::SignInToFirebaseAndBindWithBackend(const Accounts::Credential& credential,
                                                          const std::string& token) {
    SignInWithCredential(credential, token, [this] {
        using Request = NB::BindSocialWithBackendRequest;
        std::weak_ptr<bool> guard = alive;
        std::make_shared<Request>(CurrentPlayerId(), user->uid, kSocial,
                                  [this, guard](bool success, const Request::Answer* answer) {
                                      if (guard.expired())
                                          return;
                                      if (Failed(success, answer) || !answer->Data) {
                                          DebugLogHelper::LogError("Backend: Bind social with the guest has failed");
                                          UndoHostedUser("4000505");
                                          return;
                                      }
                                      // The guest account goes only after the backend has
                                      // confirmed the binding; earlier, a failed request would
                                      // cost the player the guest sign-in.
                                      userSignInManager.DeleteGuestAccount();
                                      OnUserSignedIn.Invoke(*answer->Data);
                                      OnProcessSuccess();
                                  })
            ->RequestToBackend();
    });
}

// Failures go to `result` alone and do not end the process through OnProcessFailed. A success
// calls `result` first and then OnProcessSuccess. `result` must be callable, since it is not
// tested.
void FirebaseProvider::BindProviderToCurrentUser(const Accounts::Credential& credential,
                                                 std::function<void(bool, const std::string&)> result) {
    const std::string provider = credential.providerId;
    DebugLogHelper::Log("Firebase: linking " + provider);
    if (UserHasProvider(provider)) {
        DebugLogHelper::LogWarning("Firebase: the user has " + provider + " linked already");
        result(false, provider);
        return;
    }
    if (!auth || !user) {
        result(false, provider);
        return;
    }
    std::weak_ptr<bool> guard = alive;
    auth->Link(credential, [this, guard, provider, result](const Accounts::TaskResult& outcome) {
        if (guard.expired())
            return;
        if (!outcome.Ok()) {
            DebugLogHelper::LogError("Firebase: linking " + provider + " " + Describe(outcome));
            result(false, provider);
            return;
        }
        DebugLogHelper::Log("Firebase: linked " + provider);
        result(true, provider);
        OnProcessSuccess();
    });
}

void FirebaseProvider::UnBindProviderFromCurrentUser(const std::string& id,
                                                     std::function<void(bool, const std::string&)> result) {
    // This also covers a missing user, whose count is 0, so `user` can be dereferenced below.
    if (GetNumberOfProvidersFromCurrentUser() < 2) {
        DebugLogHelper::LogError("Firebase: the last provider of a user cannot be unlinked");
        result(false, id);
        return;
    }
    std::weak_ptr<bool> guard = alive;
    // Kept as a callable because it runs either at once or after the e-mail has moved. It tests
    // the guard itself before using the client.
    auto unlink = [this, guard, id, result] {
        if (guard.expired())
            return;
        auth->Unlink(id, [guard, id, result](const Accounts::TaskResult& outcome) {
            if (guard.expired())
                return;
            if (outcome.Ok())
                DebugLogHelper::Log("Firebase: unlinked " + id);
            else
                DebugLogHelper::LogError("Firebase: unlinking " + id + " " + Describe(outcome));
            result(outcome.Ok(), id);
        });
    };
    // With Google holding address A, Facebook address B and the user on A, unlinking Google first
    // moves the user to B. Unlinking Facebook goes straight to the unlink.
    bool emailFromUnlinked = false;
    for (const auto& entry : user->providers)
        emailFromUnlinked = emailFromUnlinked || (entry.providerId == id && entry.email == user->email);
    if (!emailFromUnlinked) {
        unlink();
        return;
    }
    DebugLogHelper::Log("Firebase: the user's e-mail comes from " + id + "; it moves first");
    const Accounts::ProviderEntry* next = nullptr;
    for (const auto& entry : user->providers)
        if (entry.providerId != UserSignInManager::FirebaseProviderId && entry.providerId != id) {
            next = &entry;
            break;
        }
    // Two counted entries do not guarantee another provider: both may carry the id being unlinked.
    if (next == nullptr) {
        result(false, id);
        return;
    }
    auth->UpdateEmail(next->email, [guard, id, result, unlink](const Accounts::TaskResult& outcome) {
        if (guard.expired())
            return;
        if (!outcome.Ok()) {
            DebugLogHelper::LogError("Firebase: moving the e-mail " + Describe(outcome));
            // Stops before the unlink, so a failed move leaves the provider linked.
            result(false, id);
            return;
        }
        DebugLogHelper::Log("GetEmailAndUpdate Success");
        unlink();
    });
}

// `done` gets false when the hosted user was not deleted and true once it was, whatever became of
// the backend player. It must be callable.
void FirebaseProvider::DeleteUser(std::function<void(bool)> done) {
    if (!auth || !user) {
        Engine::Log::Error("FirebaseProvider: no hosted user is signed in; nothing to delete");
        done(false);
        return;
    }
    // Read before the deletion starts, so the backend request still has the right id if the player
    // data changes meanwhile.
    const std::string playerId = CurrentPlayerId();
    std::weak_ptr<bool> guard = alive;
    auth->Delete([guard, done, playerId](const Accounts::TaskResult& result) {
        if (guard.expired())
            return;
        if (!result.Ok()) {
            DebugLogHelper::LogError("Firebase: deleting the user " + Describe(result));
            done(false);
            return;
        }
        DebugLogHelper::Log("Firebase: the user was deleted");
        // The answer waits for the backend's: a successful deletion restarts the game, and the restart drops every
        // request still in the queue, which would leave the player behind. The backend's answer is not looked at.
        std::make_shared<NB::DeleteUserBackendRequest>(playerId, [guard, done](bool, const auto*) {
            if (!guard.expired())
                done(true);
        })->RequestToBackend();
    });
}

}  // namespace Korvel::Hushling::Authentication
