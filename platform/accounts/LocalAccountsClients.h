#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/accounts/IHostedAuth.h"
#include "platform/accounts/ProviderClients.h"
#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"

namespace Korvel::Platform::Accounts {

class SealedStore;

// POST forms to the local stack's account service (<base>/accounts/...) and reads its envelope. One request of
// each client in flight at a time is enough for the sign-in; a new one does not cancel the old.
class AccountsHttp {
public:
    struct Answer {
        bool ok = false;           // IsSuccess true with a Data object
        std::string errorCode;     // the service's refusal reason; "network" without an answer, "malformed"
        nlohmann::json data;
    };
    AccountsHttp(std::shared_ptr<Http::HttpClient> http, std::string baseUrl);
    ~AccountsHttp();
    void Post(const std::string& path, std::vector<Http::FormField> form, std::function<void(const Answer&)> done);

private:
    std::shared_ptr<Http::HttpClient> http;
    std::string baseUrl;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The hosted service of the local stack. The current user and its session are kept sealed in protected storage
// ("hostedAuth.user", "hostedAuth.session"), so a signed-in user is there again on the next run; the session is a
// secret and never logged. An answer that does not read as the service's (a user without a usable id, a session
// that is no session) fails the call and stores nothing.
class LocalHostedAuth final : public IHostedAuth {
public:
    LocalHostedAuth(std::shared_ptr<Http::HttpClient> http, std::string baseUrl,
                    std::shared_ptr<SealedStore> storage);
    ~LocalHostedAuth() override;

    const HostedUser* CurrentUser() const override { return user ? &*user : nullptr; }
    int SubscribeUserChanged(std::function<void()> changed) override;
    void UnsubscribeUserChanged(int id) override;
    void SignInWithCredential(const Credential& credential, TaskDone done) override;
    void Reload(TaskDone done) override;
    void Link(const Credential& credential, TaskDone done) override;
    void Unlink(const std::string& providerId, TaskDone done) override;
    void UpdateEmail(const std::string& email, TaskDone done) override;
    void Delete(TaskDone done) override;
    void SignOut() override;

    static constexpr std::string_view kUserKey = "hostedAuth.user";
    static constexpr std::string_view kSessionKey = "hostedAuth.session";
    // A user record as the service writes it; none when it does not read.
    static std::optional<HostedUser> ReadUser(const nlohmann::json& json);
    static nlohmann::json WriteUser(const HostedUser& user);

private:
    void UserCall(const std::string& path, std::vector<Http::FormField> form, TaskDone done);
    void SetUser(std::optional<HostedUser> next, std::optional<std::string> session);
    void Notify();

    AccountsHttp http;
    std::shared_ptr<SealedStore> storage;
    std::optional<HostedUser> user;
    std::string session;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// An identity provider's sign-in of the local test identity named by `identity` (a setting). An empty identity
// is a player who cancels every sign-in.
class LocalFacebookClient final : public IFacebookClient {
public:
    LocalFacebookClient(std::shared_ptr<Http::HttpClient> http, std::string baseUrl, std::string identity);
    ~LocalFacebookClient() override;
    void Init(std::function<void()> initialised, std::function<void(bool)> hidden) override;
    bool IsInitialized() const override { return initialised; }
    void ActivateApp() override {}
    bool IsLoggedIn() const override { return !accessToken.empty(); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, TaskDone done) override;
    std::string CurrentAccessToken() const override { return accessToken; }
    void RefreshCurrentAccessToken(TaskDone done) override;
    void LogOut() override { accessToken.clear(); }

private:
    AccountsHttp http;
    std::string identity;
    std::string accessToken;
    bool initialised = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class LocalGoogleClient final : public IGoogleClient {
public:
    LocalGoogleClient(std::shared_ptr<Http::HttpClient> http, std::string baseUrl, std::string identity);
    ~LocalGoogleClient() override;
    bool HasConfiguration() const override { return configuration.has_value(); }
    void Configure(const GoogleConfiguration& value) override { configuration = value; }
    void SignIn(std::function<void(const GoogleSignInResult&)> done) override;
    void SignInSilently(std::function<void(const GoogleSignInResult&)> done) override;
    void SignOut() override {}

private:
    void Ask(std::function<void(const GoogleSignInResult&)> done);
    AccountsHttp http;
    std::string identity;
    std::optional<GoogleConfiguration> configuration;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Sign in with Apple through the local stack; `supported` false is a platform without it.
class LocalAppleClient final : public IAppleClient {
public:
    LocalAppleClient(std::shared_ptr<Http::HttpClient> http, std::string baseUrl, std::string identity,
                     bool supported);
    ~LocalAppleClient() override;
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

private:
    AccountsHttp http;
    std::string identity;
    bool supported;
    std::function<void(const std::string&)> onRevoked;
    std::map<std::string, AppleCredentialState> knownStates;
    std::optional<AppleIdCredential> lastCredential;
    std::deque<std::function<void()>> answers;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Platform::Accounts
