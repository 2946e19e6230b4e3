/*
 * Plays the hosted service and the three identity providers from scripted results, without any
 * network. Each call is logged first, then its scripted outcome is applied to the fake's state,
 * and the caller's callback comes last, so the callback already sees the new state. FakeHostedAuth
 * routes its user changes through SetUser, which runs the subscribers before the call's own
 * callback. FakeAppleClient can instead queue its answers, and these stay pending until a test
 * calls Update.
 */
#include "platform/accounts/FakeAccountsClients.h"

#include <algorithm>

namespace Korvel::Platform::Accounts {

// Ids count up from 1 and are not reused, so an old id cannot remove a later subscriber.
int FakeHostedAuth::SubscribeUserChanged(std::function<void()> changed) {
    listeners[nextListener] = std::move(changed);
    return nextListener++;
}

void FakeHostedAuth::SetUser(std::optional<HostedUser> next) {
    user = std::move(next);
    // A listener may subscribe or unsubscribe while running, so the loop walks a copy. The count
    // check skips one that an earlier listener has just removed, and one added meanwhile waits for
    // the next change.
    auto copy = listeners;
    for (auto& [id, listener] : copy)
        if (listeners.count(id) != 0 && listener)
            listener();
}

size_t FakeHostedAuth::Calls(std::string_view name) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
}

TaskResult FakeHostedAuth::Take(const std::string& name) {
    calls.push_back(name);
    // The scripted result stays in the map, so it answers further calls of that name until the
    // test changes it.
    auto found = results.find(name);
    return found != results.end() ? found->second : TaskResult{};
}

void FakeHostedAuth::SignInWithCredential(const Credential& credential, TaskDone done) {
    credentials.push_back(credential);
    const TaskResult result = Take("signin");
    if (result.Ok()) {
        HostedUser next = signInUser;
        // With no scripted uid, a "google.com" credential yields user "hosted-user" with one
        // entry: "google.com", "subject", "player@local".
        if (next.uid.empty())
            next = {"hosted-user", "player@local", "Player", {{credential.providerId, "subject", "player@local"}}};
        SetUser(next);
    }
    if (done)
        done(result);
}

void FakeHostedAuth::Reload(TaskDone done) {
    const TaskResult result = Take("reload");
    if (done)
        done(result);
}

void FakeHostedAuth::Link(const Credential& credential, TaskDone done) {
    credentials.push_back(credential);
    const TaskResult result = Take("link");
    // Without a user nothing is linked, yet `done` still gets the scripted result.
    if (result.Ok() && user) {
        HostedUser next = *user;
        // Linking "apple.com" adds an entry with uid "linked-subject" and e-mail
        // "apple.com@local".
        next.providers.push_back({credential.providerId, "linked-subject", credential.providerId + "@local"});
        SetUser(next);
    }
    if (done)
        done(result);
}

void FakeHostedAuth::Unlink(const std::string& providerId, TaskDone done) {
    const TaskResult result = Take("unlink");
    if (result.Ok() && user) {
        HostedUser next = *user;
        // Removes each entry of that provider; an id that is not linked leaves the list as it was,
        // but subscribers are still told.
        std::erase_if(next.providers, [&](const ProviderEntry& e) { return e.providerId == providerId; });
        SetUser(next);
    }
    if (done)
        done(result);
}

void FakeHostedAuth::UpdateEmail(const std::string& email, TaskDone done) {
    emails.push_back(email);
    const TaskResult result = Take("email");
    if (result.Ok() && user) {
        HostedUser next = *user;
        next.email = email;
        SetUser(next);
    }
    if (done)
        done(result);
}

void FakeHostedAuth::Delete(TaskDone done) {
    const TaskResult result = Take("delete");
    if (result.Ok())
        SetUser(std::nullopt);
    if (done)
        done(result);
}

void FakeHostedAuth::SignOut() {
    calls.push_back("signout");
    // Signing out with no user is logged but announces no change.
    if (user)
        SetUser(std::nullopt);
}

void FakeFacebookClient::Init(std::function<void()> onInitialised, std::function<void(bool)> hidden) {
    calls.push_back("init");
    hideHandler = std::move(hidden);
    // Set before the callback, which can then read IsInitialized. The callback runs even when
    // `initialiseOk` is false.
    initialised = initialiseOk;
    if (onInitialised)
        onInitialised();
}

void FakeFacebookClient::LogInWithReadPermissions(const std::vector<std::string>& asked, TaskDone done) {
    calls.push_back("login");
    permissions = asked;
    // A failed login also ends an earlier one, after which CurrentAccessToken returns an empty
    // string.
    loggedIn = loginResult.Ok();
    if (done)
        done(loginResult);
}

void FakeFacebookClient::RefreshCurrentAccessToken(TaskDone done) {
    calls.push_back("refresh");
    // Reports success whether or not anyone is logged in.
    if (done)
        done({});
}

void FakeFacebookClient::LogOut() {
    calls.push_back("logout");
    loggedIn = false;
}

void FakeGoogleClient::SignIn(std::function<void(const GoogleSignInResult&)> done) {
    calls.push_back("signin");
    if (done)
        done(signInResult);
}

void FakeGoogleClient::SignInSilently(std::function<void(const GoogleSignInResult&)> done) {
    calls.push_back("silent");
    if (done)
        done(silentResult);
}

void FakeAppleClient::GetCredentialState(const std::string& appleUserId,
                                         std::function<void(AppleCredentialState)> done,
                                         std::function<void(const AppleError&)> failed) {
    calls.push_back("state:" + appleUserId);
    // The script is read when the answer runs, not when the call is made, so a test can still
    // change `state` or `stateError` before Update. An error takes precedence over the state.
    auto answer = [this, done, failed] {
        if (stateError) {
            if (failed)
                failed(*stateError);
        } else if (done) {
            done(state);
        }
    };
    if (stateAtOnce)
        answer();
    else
        pending.push_back(answer);
}

void FakeAppleClient::QuickLogin(std::function<void(const AppleIdCredential&)> done,
                                 std::function<void(const AppleError&)> failed) {
    calls.push_back("quick");
    // Shares `loginCredential` with LoginWithAppleId, but fails through its own `quickError`.
    pending.push_back([this, done, failed] {
        if (quickError) {
            if (failed)
                failed(*quickError);
        } else if (done) {
            done(loginCredential);
        }
    });
}

void FakeAppleClient::LoginWithAppleId(const std::string& nonce, bool, std::function<void(const AppleIdCredential&)> done,
                                       std::function<void(const AppleError&)> failed) {
    calls.push_back("login");
    nonces.push_back(nonce);
    pending.push_back([this, done, failed] {
        if (loginError) {
            if (failed)
                failed(*loginError);
        } else if (done) {
            done(loginCredential);
        }
    });
}

void FakeAppleClient::Update() {
    // The queue is emptied before any answer runs, so a call made from inside an answer waits for
    // the next Update instead of extending this loop.
    auto due = std::move(pending);
    pending.clear();
    for (auto& answer : due)
        answer();
}

}  // namespace Korvel::Platform::Accounts
