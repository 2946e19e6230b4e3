/*
 * Signs a player in with Apple and passes the resulting credential on to Firebase through the
 * manager. Init comes first: it drops an unsupported client and, for a returning Apple player,
 * checks the stored user id and tries a quick sign-in. SignIn runs the full login, and OnLogin
 * stores the user id and raw nonce before it calls the manager. Those PlayerPrefs entries link one
 * run to the next, while isSignedInApple covers the current one. Client callbacks that touch the
 * provider first test a weak reference to `alive`, since they may run after it is destroyed.
 */
#include "game/backend/signin/AppleProvider.h"

#include <stdexcept>

#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/accounts/Crypto.h"

namespace Korvel::Hushling::Authentication {

namespace Accounts = Platform::Accounts;
using Settings::PlayerPrefs;
using Utilities::DebugLogHelper;

AppleProvider::AppleProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                             std::shared_ptr<Accounts::IAppleClient> client)
    : BaseProvider(manager, std::move(onSuccess), std::move(onFailure)), client(std::move(client)) {}

AppleProvider::~AppleProvider() {
    *alive = false;
}

std::string AppleProvider::providerId() const {
    return std::string(UserSignInManager::AppleProviderId);
}

std::string AppleProvider::GenerateRandomStringForRawNonce(int length, const RandomBytes& random) {
    if (length <= 0)
        throw std::invalid_argument("Expected nonce to have positive length");
    // An empty std::function tests false, which selects the platform source. The conditional
    // yields a temporary, and binding it to a const reference keeps it alive until the function
    // returns.
    const RandomBytes& source = random ? random : RandomBytes(Accounts::SecureRandomBytes);
    std::string result;
    result.reserve(static_cast<size_t>(length));
    // With uniform bytes about one in four is below 64, so a batch gives about 4 characters and a
    // nonce of 32 takes about 8 batches. A supplied source must keep yielding such bytes, or the
    // loop does not end.
    while (result.size() < static_cast<size_t>(length)) {
        unsigned char batch[16];
        if (!source(batch, sizeof batch))
            throw std::runtime_error("the random source failed");
        for (unsigned char byte : batch) {
            // The last batch usually holds more usable bytes than are needed; the rest are dropped
            // so the length is exact.
            if (result.size() == static_cast<size_t>(length))
                break;
            // The byte is the index itself, so each character is equally likely: 10 gives 'A', 63
            // gives '_', and 200 is skipped.
            if (byte < kNonceAlphabet.size())
                result.push_back(kNonceAlphabet[byte]);
        }
    }
    return result;
}

std::string AppleProvider::GenerateSHA256NonceFromRawNonce(const std::string& rawNonce) {
    return Accounts::Sha256Hex(rawNonce);
}

void AppleProvider::Init() {
    if (isInitialized) {
        DebugLogHelper::LogError("AppleProvider has already been initialized.");
        return;
    }
    // Set before the support check, so an unsupported platform counts as initialized too and a
    // second call only logs an error.
    isInitialized = true;
    if (!client || !client->IsSupported()) {
        DebugLogHelper::LogWarning("Apple: Unsupported platform");
        // From here on a null client is the sign of an unsupported platform, which SignIn, Update
        // and HasClient rely on.
        client.reset();
        return;
    }
    // Registered before the early return below, so revocation is handled for players of other
    // providers too. The lambda captures nothing and therefore needs no guard.
    client->SetCredentialsRevokedCallback([](const std::string& what) {
        DebugLogHelper::Log("Apple: Received revoked callback " + what);
        PlayerPrefs::DeleteKey(UserSignInManager::AppleUserIdKey);
    });
    if (PlayerPrefs::GetString(UserSignInManager::CurrentProviderIdKey) != UserSignInManager::AppleProviderId ||
        !userSignInManager.HasFirebaseUser())
        return;
    // The credential query stands last because it has side effects: a bad answer can delete the
    // raw nonce or sign everything out. It runs only when an Apple binding and a stored user id
    // exist.
    if (userSignInManager.IsAlreadyBindedAppleProvider() && PlayerPrefs::HasKey(UserSignInManager::AppleUserIdKey) &&
        CheckCredentialStatus(PlayerPrefs::GetString(UserSignInManager::AppleUserIdKey))) {
        DebugLogHelper::Log("Apple: Quick sign in");
        QuickSignIn();
    }
}

bool AppleProvider::CheckCredentialStatus(const std::string& appleUserId) {
    // Both flags live on the heap because the client may answer after this function has returned,
    // when locals would be gone.
    auto valid = std::make_shared<bool>(false);
    auto returned = std::make_shared<bool>(false);
    // The provider holds the one strong reference, so the weak one expires when the provider is
    // destroyed.
    std::weak_ptr<bool> guard = alive;
    client->GetCredentialState(
        appleUserId,
        [this, guard, valid, returned](Accounts::AppleCredentialState state) {
            if (guard.expired())
                return;
            switch (state) {
                case Accounts::AppleCredentialState::Revoked:
                    DebugLogHelper::LogError("Apple: User ID was revoked.");
                    PlayerPrefs::DeleteKey(UserSignInManager::CurrentRawNonceKey);
                    break;
                case Accounts::AppleCredentialState::NotFound:
                    DebugLogHelper::LogError("Apple: User ID was not found.");
                    PlayerPrefs::DeleteKey(UserSignInManager::CurrentRawNonceKey);
                    break;
                case Accounts::AppleCredentialState::Authorized:
                    DebugLogHelper::Log("Apple: User ID is still valid.");
                    // Valid only when known as the query returns; a later answer is logged, nothing more.
                    if (!*returned)
                        *valid = true;
                    break;
                // Revoked and NotFound merely make the check fail, while an unexpected state also
                // reports a failed process.
                default:
                    DebugLogHelper::LogError("Apple: No credential state: " + std::string(Accounts::Name(state)));
                    OnProcessFailed();
                    break;
            }
        },
        [this, guard](const Accounts::AppleError& error) {
            if (guard.expired())
                return;
            DebugLogHelper::LogError("Apple: Error while trying to get credential state " +
                                     error.authorizationErrorCode + " " + error.message);
            userSignInManager.SignOutAll(true);
            OnProcessFailed("4000304", false, {});
        });
    *returned = true;
    return *valid;
}

void AppleProvider::QuickSignIn() {
    std::weak_ptr<bool> guard = alive;
    // Success sets only the flag and ignores the credential: Init gets here only with a Firebase
    // user present, so no new Firebase sign-in is started.
    client->QuickLogin(
        [this, guard](const Accounts::AppleIdCredential&) {
            if (guard.expired())
                return;
            DebugLogHelper::Log("Apple: Quick sign in successful with appleId: " +
                                PlayerPrefs::GetString(UserSignInManager::AppleUserIdKey));
            isSignedInApple = true;
        },
        [this, guard](const Accounts::AppleError&) {
            if (guard.expired())
                return;
            DebugLogHelper::LogError("Apple: Quick sign in with apple has failed");
            userSignInManager.SignOutAll(true);
            OnProcessFailed("4000303", false, {});
        });
}

void AppleProvider::Update() {
    if (client)
        client->Update();
}

void AppleProvider::SignIn() {
    DebugLogHelper::Log("Apple: Clicked sign in");
    if (!client) {
        DebugLogHelper::LogWarning("Apple: Unsupported platform");
        OnProcessFailed("4000302", false, {});
        return;
    }
    // The flag is set by a quick sign-in as well as a full one, so SignIn after either ends here
    // until SignOut clears it.
    if (isSignedInApple) {
        DebugLogHelper::LogError("Apple: Sign in should not be called when user already signed in");
        userSignInManager.SignOutAll(true);
        OnProcessFailed("4000301", true, {});
        return;
    }
    std::string rawNonce;
    // A failing random source becomes an ordinary failed sign-in instead of an exception leaving
    // SignIn.
    try {
        rawNonce = GenerateRandomStringForRawNonce(32);
    } catch (const std::exception& error) {
        DebugLogHelper::LogError(std::string("Apple: no nonce: ") + error.what());
        OnProcessFailed("4000302", false, {});
        return;
    }
    std::weak_ptr<bool> guard = alive;
    // The raw nonce is captured by value, so the answer is paired with the nonce of its own
    // attempt even if another has started since.
    client->LoginWithAppleId(
        GenerateSHA256NonceFromRawNonce(rawNonce), true,
        [this, guard, rawNonce](const Accounts::AppleIdCredential& credential) {
            if (!guard.expired())
                OnLogin(credential, rawNonce);
        },
        [this, guard](const Accounts::AppleError& error) {
            if (guard.expired())
                return;
            DebugLogHelper::LogError("Apple: Login failed with error - " + error.authorizationErrorCode);
            OnProcessFailed("4000302", false, {});
        });
}

void AppleProvider::OnLogin(const Accounts::AppleIdCredential& credential, const std::string& rawNonce) {
    // Checked before any state changes, so a rejected answer leaves the flag and the stored keys
    // as they were.
    if (!credential.isAppleIdCredential || credential.userId.empty() || credential.identityToken.empty()) {
        // Nothing to sign in with: the sign-in ends as a failed one, so the player may try again.
        DebugLogHelper::LogError("Apple: the answer is no Apple-id credential");
        OnProcessFailed("4000302", false, {});
        return;
    }
    DebugLogHelper::Log("Apple: signed in");
    isSignedInApple = true;
    // Init looks for this id on a later run to decide whether a quick sign-in can be tried.
    PlayerPrefs::SetString(UserSignInManager::AppleUserIdKey, credential.userId);
    PlayerPrefs::SetString(UserSignInManager::CurrentRawNonceKey, rawNonce);
    userSignInManager.SignInToFirebase(Accounts::AppleCredential(credential.identityToken, rawNonce),
                                       credential.identityToken);
}

// Clears local state only, the same with or without an error; the client is not called. Resetting
// the flag lets SignIn start a new login.
void AppleProvider::SignOut(bool) {
    PlayerPrefs::DeleteKey(UserSignInManager::AppleUserIdKey);
    PlayerPrefs::DeleteKey(UserSignInManager::CurrentRawNonceKey);
    isSignedInApple = false;
}

}  // namespace Korvel::Hushling::Authentication
