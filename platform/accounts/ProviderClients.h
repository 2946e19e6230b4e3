#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/accounts/IHostedAuth.h"

namespace Korvel::Platform::Accounts {

// Facebook login. Answers on the main thread.
class IFacebookClient {
public:
    virtual ~IFacebookClient() = default;
    // `initialised` runs once the client is ready (IsInitialized tells whether it could start); `hidden(isShown)`
    // whenever the client's own screens cover the game or leave it.
    virtual void Init(std::function<void()> initialised, std::function<void(bool isGameShown)> hidden) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    virtual bool IsLoggedIn() const = 0;
    // Ends with IsLoggedIn true (success), or not (cancelled or failed, `result` says which).
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, TaskDone done) = 0;
    // The current access token's text; empty when not logged in.
    virtual std::string CurrentAccessToken() const = 0;
    virtual void RefreshCurrentAccessToken(TaskDone done) = 0;
    virtual void LogOut() = 0;
};

struct GoogleConfiguration {
    std::string webClientId;
    bool requestEmail = false;
    bool requestIdToken = false;
};

struct GoogleSignInResult {
    TaskOutcome outcome = TaskOutcome::Completed;
    // A failure's sign-in error: its status name and message; both empty for a failure without one.
    std::string statusName;
    std::string error;
    std::string idToken;
    std::string userId;
    std::string email;
};

// Google sign-in. Answers on the main thread.
class IGoogleClient {
public:
    virtual ~IGoogleClient() = default;
    virtual bool HasConfiguration() const = 0;
    virtual void Configure(const GoogleConfiguration& configuration) = 0;
    virtual void SignIn(std::function<void(const GoogleSignInResult&)> done) = 0;
    virtual void SignInSilently(std::function<void(const GoogleSignInResult&)> done) = 0;
    virtual void SignOut() = 0;
};

enum class AppleCredentialState { Revoked, Authorized, NotFound, Transferred };
std::string_view Name(AppleCredentialState state);

struct AppleIdCredential {
    // False for another kind of credential (a stored password), which carries no Apple id.
    bool isAppleIdCredential = true;
    std::string userId;
    std::string identityToken;  // the token's bytes
    std::string email;
};

struct AppleError {
    std::string authorizationErrorCode;  // the name of the authorisation error's code ("Canceled", "Failed", ...)
    std::string message;
};

// Sign in with Apple. Its login answers wait in the client until Update() delivers them (the manager pumps it
// every frame). The credential-state query answers inside the call when the client knows the state already, and
// from Update() otherwise.
class IAppleClient {
public:
    virtual ~IAppleClient() = default;
    // Whether the platform offers Sign in with Apple at all.
    virtual bool IsSupported() const = 0;
    virtual void SetCredentialsRevokedCallback(std::function<void(const std::string&)> revoked) = 0;
    virtual void GetCredentialState(const std::string& appleUserId, std::function<void(AppleCredentialState)> done,
                                    std::function<void(const AppleError&)> failed) = 0;
    virtual void QuickLogin(std::function<void(const AppleIdCredential&)> done,
                            std::function<void(const AppleError&)> failed) = 0;
    // `nonce` is the hashed nonce the identity token will carry.
    virtual void LoginWithAppleId(const std::string& nonce, bool requestEmail,
                                  std::function<void(const AppleIdCredential&)> done,
                                  std::function<void(const AppleError&)> failed) = 0;
    virtual void Update() = 0;
};

}  // namespace Korvel::Platform::Accounts
