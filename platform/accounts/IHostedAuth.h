#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Accounts {

// The ids the hosted service gives the identity providers' sign-ins.
inline constexpr std::string_view kFacebookProviderId = "facebook.com";
inline constexpr std::string_view kGoogleProviderId = "google.com";
inline constexpr std::string_view kAppleProviderId = "apple.com";

// How an asynchronous call ended; `error` is the service's text for a cancel or a failure.
enum class TaskOutcome { Completed, Cancelled, Faulted };
struct TaskResult {
    TaskOutcome outcome = TaskOutcome::Completed;
    std::string error;
    bool Ok() const { return outcome == TaskOutcome::Completed; }
};
using TaskDone = std::function<void(const TaskResult&)>;

// One provider account linked to a hosted user.
struct ProviderEntry {
    std::string providerId;
    std::string uid;
    std::string email;
    bool operator==(const ProviderEntry&) const = default;
};

struct HostedUser {
    std::string uid;
    std::string email;
    std::string displayName;
    std::vector<ProviderEntry> providers;  // the linked entries, in the order they were linked
    bool operator==(const HostedUser&) const = default;
};

// What signs in to the hosted service: an identity provider's token (and, for Apple, the raw nonce whose hash
// the token carries). Built by the credential builders below.
struct Credential {
    std::string providerId;
    std::string idToken;
    std::string accessToken;
    std::string rawNonce;
};

Credential FacebookCredential(std::string accessToken);
Credential GoogleCredential(std::string idToken, std::string accessToken = {});
Credential AppleCredential(std::string idToken, std::string rawNonce);

// The hosted authentication service as the game uses it: one current user (kept across runs), changed by a
// sign-in, a deletion or a sign-out, each change announced to the subscribers. Every callback runs on the main
// thread, at most once; a client destroyed first calls none. A failed or cancelled call changes nothing.
class IHostedAuth {
public:
    virtual ~IHostedAuth() = default;

    // The current user; null when none is signed in.
    virtual const HostedUser* CurrentUser() const = 0;
    // `changed` runs after every change of the current user (a new user, a reloaded one, none). The id unsubscribes.
    virtual int SubscribeUserChanged(std::function<void()> changed) = 0;
    virtual void UnsubscribeUserChanged(int id) = 0;

    virtual void SignInWithCredential(const Credential& credential, TaskDone done) = 0;
    // Asks the service for the current user's record anew.
    virtual void Reload(TaskDone done) = 0;
    virtual void Link(const Credential& credential, TaskDone done) = 0;
    virtual void Unlink(const std::string& providerId, TaskDone done) = 0;
    virtual void UpdateEmail(const std::string& email, TaskDone done) = 0;
    virtual void Delete(TaskDone done) = 0;
    virtual void SignOut() = 0;
};

}  // namespace Korvel::Platform::Accounts
