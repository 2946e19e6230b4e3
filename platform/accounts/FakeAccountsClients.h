#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/accounts/IHostedAuth.h"
#include "platform/accounts/ProviderClients.h"

namespace Korvel::Platform::Accounts {

// Scriptable hosted service for tests: every call is recorded by name in `calls` and answered inside the call
// with the result scripted for its name ("signin", "reload", "link", "unlink", "email", "delete"; success when
// none is). A successful call changes the user as the service would: a sign-in makes `signInUser` current (or a
// user of the credential's provider when it has no uid), a link adds an entry, an unlink removes one, an e-mail
// update sets the e-mail, a deletion leaves no user.
class FakeHostedAuth final : public IHostedAuth {
public:
    const HostedUser* CurrentUser() const override { return user ? &*user : nullptr; }
    int SubscribeUserChanged(std::function<void()> changed) override;
    void UnsubscribeUserChanged(int id) override { listeners.erase(id); }
    void SignInWithCredential(const Credential& credential, TaskDone done) override;
    void Reload(TaskDone done) override;
    void Link(const Credential& credential, TaskDone done) override;
    void Unlink(const std::string& providerId, TaskDone done) override;
    void UpdateEmail(const std::string& email, TaskDone done) override;
    void Delete(TaskDone done) override;
    void SignOut() override;

    // Makes `next` the current user and tells the subscribers.
    void SetUser(std::optional<HostedUser> next);
    // Whether the call of that name was made (count of calls so named).
    size_t Calls(std::string_view name) const;

    std::optional<HostedUser> user;
    HostedUser signInUser;
    std::map<std::string, TaskResult, std::less<>> results;
    std::vector<std::string> calls;
    std::vector<Credential> credentials;  // of every sign-in and link, in order
    std::vector<std::string> emails;      // of every e-mail update

private:
    TaskResult Take(const std::string& name);
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

// Facebook login for tests: initialises inside Init (`initialiseOk` decides how), logs in inside the call with
// `loginResult`; the token is `token`.
class FakeFacebookClient final : public IFacebookClient {
public:
    void Init(std::function<void()> initialised, std::function<void(bool)> hidden) override;
    bool IsInitialized() const override { return initialised; }
    void ActivateApp() override { calls.push_back("activate"); }
    bool IsLoggedIn() const override { return loggedIn; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, TaskDone done) override;
    std::string CurrentAccessToken() const override { return loggedIn ? token : ""; }
    void RefreshCurrentAccessToken(TaskDone done) override;
    void LogOut() override;

    bool initialiseOk = true;
    bool initialised = false;
    bool loggedIn = false;
    std::string token = "facebook-access-token";
    TaskResult loginResult;
    std::vector<std::string> permissions;
    std::vector<std::string> calls;
    std::function<void(bool)> hideHandler;
};

// Google sign-in for tests: answers inside the call with the scripted results.
class FakeGoogleClient final : public IGoogleClient {
public:
    bool HasConfiguration() const override { return configuration.has_value(); }
    void Configure(const GoogleConfiguration& value) override {
        configuration = value;
        ++configureCount;
    }
    void SignIn(std::function<void(const GoogleSignInResult&)> done) override;
    void SignInSilently(std::function<void(const GoogleSignInResult&)> done) override;
    void SignOut() override { calls.push_back("signout"); }

    std::optional<GoogleConfiguration> configuration;
    int configureCount = 0;
    GoogleSignInResult signInResult{TaskOutcome::Completed, "", "", "google-id-token", "google-user", "g@local"};
    GoogleSignInResult silentResult{TaskOutcome::Completed, "", "", "google-id-token-2", "google-user", "g@local"};
    std::vector<std::string> calls;
};

// Sign in with Apple for tests. The credential state answers inside the call when `stateAtOnce`, otherwise from
// Update(); logins always from Update(). `stateError`, `quickError`, `loginError` script failures;
// `loginCredential` the login's answer. `nonces` records the hashed nonce of every login.
class FakeAppleClient final : public IAppleClient {
public:
    bool IsSupported() const override { return supported; }
    void SetCredentialsRevokedCallback(std::function<void(const std::string&)> revoked) override {
        onRevoked = std::move(revoked);
    }
    void GetCredentialState(const std::string& appleUserId, std::function<void(AppleCredentialState)> done,
                            std::function<void(const AppleError&)> failed) override;
    void QuickLogin(std::function<void(const AppleIdCredential&)> done,
                    std::function<void(const AppleError&)> failed) override;
    void LoginWithAppleId(const std::string& nonce, bool requestEmail, std::function<void(const AppleIdCredential&)> done,
                          std::function<void(const AppleError&)> failed) override;
    void Update() override;
    // Raises the revocation notice as the platform would.
    void Revoke(const std::string& what) {
        if (onRevoked)
            onRevoked(what);
    }

    bool supported = true;
    bool stateAtOnce = true;
    AppleCredentialState state = AppleCredentialState::Authorized;
    std::optional<AppleError> stateError, quickError, loginError;
    AppleIdCredential loginCredential{true, "apple-user", "apple-identity-token", "a@local"};
    std::vector<std::string> nonces;
    std::vector<std::string> calls;

private:
    std::function<void(const std::string&)> onRevoked;
    std::deque<std::function<void()>> pending;
};

}  // namespace Korvel::Platform::Accounts
