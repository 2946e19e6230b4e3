#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/signin/BaseProvider.h"
#include "game/backend/userdata/UserDataModel.h"
#include "platform/accounts/IHostedAuth.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::UserData {
class UserDataManager;
}

namespace Korvel::Hushling::Authentication {

// The provider over the hosted authentication service: every social account is a user of that service, whose
// user id is the social id of the backend player ("firebase" the social kind). It keeps the service's current
// user, validates a stored one at start-up against the service and the backend, signs in with a credential and
// settles the backend player (an existing one, a new registration, or the guest's player bound to the account),
// links and unlinks further providers, signs out and deletes the user. After a failed registration or binding
// the hosted user is deleted again, so that no hosted user stays without a backend player.
class FirebaseProvider final : public BaseProvider {
public:
    FirebaseProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure,
                     std::shared_ptr<Platform::Accounts::IHostedAuth> auth);
    ~FirebaseProvider() override;

    Engine::Event<const UserData::PlayerModel&> OnUserSignedIn;
    Engine::Event<> OnUserRegisterSuccess;

    std::string providerId() const override;
    void Init() override;
    // Not offered: a hosted sign-in starts from a social provider's credential (SignInToFirebase).
    void SignIn() override;
    void SignOut(bool hasError) override;

    void ValidateUserStatus(std::function<void()> onUpdateUserStatusFinished);
    void SignInToFirebase(const Platform::Accounts::Credential& credential, const std::string& token);
    void SignInToFirebaseAndBindWithBackend(const Platform::Accounts::Credential& credential,
                                            const std::string& token);
    void BindProviderToCurrentUser(const Platform::Accounts::Credential& credential,
                                   std::function<void(bool, const std::string&)> onBindProviderResult);
    void UnBindProviderFromCurrentUser(const std::string& providerId,
                                       std::function<void(bool, const std::string&)> onUnBindProviderResult);
    void GetPlayerFromBackend(std::function<void(bool success, const UserData::PlayerModel*)> done);
    void DeleteUser(std::function<void(bool)> onDeleteUserFinished);

    bool HasUser() const { return user.has_value(); }
    std::string GetUserId() const { return user ? user->uid : std::string(); }
    bool UserHasProvider(std::string_view providerId) const;
    int GetNumberOfProvidersFromCurrentUser() const;
    bool IsExistingFirebaseUserOnBackend() const { return isExistingFirebaseUserOnBackend; }
    void SetExistingOnBackend(bool value) { isExistingFirebaseUserOnBackend = value; }
    // Stops following the service's user changes and drops the client (the manager's destruction).
    void OnDestroy();

private:
    // Steps 1 to 3 of both sign-ins; `signedIn` runs once the service signed the user in.
    void SignInWithCredential(const Platform::Accounts::Credential& credential, const std::string& token,
                              std::function<void()> signedIn);
    void RegisterNewPlayer();
    // Deletes the hosted user after a failed registration or binding, then fails with `code` (or "4000405").
    void UndoHostedUser(const std::string& code);
    void FollowUser();

    std::shared_ptr<Platform::Accounts::IHostedAuth> auth;
    std::optional<Platform::Accounts::HostedUser> user;
    UserData::UserDataManager* userDataManager = nullptr;
    bool isExistingFirebaseUserOnBackend = false;
    bool isInitialized = false;
    int userChangedSubscription = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Authentication
