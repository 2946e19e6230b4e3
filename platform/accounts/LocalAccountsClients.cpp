/*
 * Implements the account clients with HTTP requests to a configured base URL. A provider client
 * obtains a token for its configured identity, the credential builders wrap such a token, and
 * LocalHostedAuth exchanges it for a user record and a session that later calls send along.
 * AccountsHttp::Post reduces each reply to an Answer, whose fields the callers check before they
 * change state. After construction, LocalHostedAuth changes user and session through SetUser,
 * which also updates the optional store and tells the subscribers. Request callbacks test a weak
 * guard before touching their client, and LocalAppleClient queues the answers to its requests
 * until Update.
 */
#include "platform/accounts/LocalAccountsClients.h"

#include <cctype>

#include "platform/accounts/Crypto.h"
#include "platform/accounts/SealedStore.h"

namespace Korvel::Platform::Accounts {

namespace {

// Accepts 1 to 64 characters: "user_1" passes, while "a b" and an empty id do not.
bool IsUsableId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    // The unsigned type matters: passing a negative char to std::isalnum is undefined.
    for (unsigned char c : id)
        if (!(std::isalnum(c) || c == '-' || c == '_'))
            return false;
    return true;
}

// A session is exactly 64 lower-case hexadecimal digits; upper-case ones are refused.
bool IsSession(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Reads one string member, giving nothing when the value is not an object, the member is missing
// or not a string, or the text exceeds `limit` bytes. Text that is too long is refused rather than
// cut. The contains test must come first, because indexing a const json object with a missing key
// is undefined.
std::optional<std::string> TextOf(const nlohmann::json& json, const char* name, size_t limit = 256) {
    if (!json.is_object() || !json.contains(name) || !json[name].is_string())
        return std::nullopt;
    std::string text = json[name].get<std::string>();
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

TaskResult Failed(const std::string& error) {
    return {TaskOutcome::Faulted, error};
}

}  // namespace

Credential FacebookCredential(std::string accessToken) {
    return {std::string(kFacebookProviderId), {}, std::move(accessToken), {}};
}
Credential GoogleCredential(std::string idToken, std::string accessToken) {
    return {std::string(kGoogleProviderId), std::move(idToken), std::move(accessToken), {}};
}
Credential AppleCredential(std::string idToken, std::string rawNonce) {
    return {std::string(kAppleProviderId), std::move(idToken), {}, std::move(rawNonce)};
}

std::string_view Name(AppleCredentialState state) {
    switch (state) {
        case AppleCredentialState::Revoked:
            return "Revoked";
        case AppleCredentialState::Authorized:
            return "Authorized";
        case AppleCredentialState::NotFound:
            return "NotFound";
        case AppleCredentialState::Transferred:
            return "Transferred";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

AccountsHttp::AccountsHttp(std::shared_ptr<Http::HttpClient> http, std::string baseUrl)
    : http(std::move(http)), baseUrl(std::move(baseUrl)) {
    // Paths passed to Post begin with a slash, so trailing ones are dropped here: "host//" and
    // "/accounts/link" join as "host/accounts/link". `this->` is needed because the parameter of
    // the same name has already been moved from.
    while (!this->baseUrl.empty() && this->baseUrl.back() == '/')
        this->baseUrl.pop_back();
}

AccountsHttp::~AccountsHttp() {
    *alive = false;
}

// Sends a form and reduces the reply to an Answer: either `ok` with a Data object, or an
// `errorCode`. If this object is gone when the reply arrives, `done` is not called at all, so
// callers must not count on it for cleanup.
void AccountsHttp::Post(const std::string& path, std::vector<Http::FormField> form,
                        std::function<void(const Answer&)> done) {
    Http::HttpRequest request;
    request.method = Http::HttpMethod::Post;
    request.url = baseUrl + path;
    request.form = std::move(form);
    request.formEncoding = Http::FormEncoding::UrlEncoded;
    request.timeoutSeconds = 30;
    request.connectTimeoutSeconds = 10;
    // Replies are limited to 262,144 bytes.
    request.maxResponseBytes = 256 * 1024;
    std::weak_ptr<bool> guard = alive;
    http->Send(std::move(request), [guard, done](const Http::HttpResponse& response) {
        if (guard.expired() || !done)
            return;
        Answer answer;
        if (!response.HasAnswer()) {
            answer.errorCode = "network";
            done(answer);
            return;
        }
        // With exceptions turned off, text that does not parse gives a discarded value. That is
        // not an object, so it ends as "malformed" below.
        const auto body = nlohmann::json::parse(response.body, nullptr, false);
        if (!body.is_object() || !body.contains("IsSuccess") || !body["IsSuccess"].is_boolean()) {
            answer.errorCode = "malformed";
        } else if (!body["IsSuccess"].get<bool>()) {
            // A refusal is read whatever the HTTP status, so the service's own code reaches the
            // caller. A missing code, or one longer than 64 bytes, becomes "refused".
            answer.errorCode = TextOf(body, "ErrorCode", 64).value_or("refused");
        } else if (!body.contains("Data") || !body["Data"].is_object()) {
            answer.errorCode = "malformed";
        } else {
            // Both the body and the HTTP status must report success; a body claiming success under
            // a failing status counts as "malformed".
            answer.ok = response.IsSuccess();
            answer.errorCode = answer.ok ? "" : "malformed";
            answer.data = body["Data"];
        }
        done(answer);
    });
}

// ---- hosted service

std::optional<HostedUser> LocalHostedAuth::ReadUser(const nlohmann::json& json) {
    HostedUser user;
    const auto uid = TextOf(json, "Uid", 64), email = TextOf(json, "Email"), name = TextOf(json, "DisplayName");
    // E-mail and display name may be empty but must be present. TextOf gives no uid for a value
    // that is not an object, so the Providers lookup is not reached for one.
    if (!uid || !IsUsableId(*uid) || !email || !name || !json.contains("Providers") || !json["Providers"].is_array())
        return std::nullopt;
    user.uid = *uid;
    user.email = *email;
    user.displayName = *name;
    for (const auto& entry : json["Providers"]) {
        const auto provider = TextOf(entry, "ProviderId", 64), subject = TextOf(entry, "Uid", 64),
                   mail = TextOf(entry, "Email");
        // One unreadable entry rejects the whole user, so a record is never taken over with some
        // of its providers silently missing.
        if (!provider || provider->empty() || !subject || !mail)
            return std::nullopt;
        user.providers.push_back({*provider, *subject, *mail});
    }
    return user;
}

// Writes the member names that ReadUser looks for; the two must change together, or stored users
// stop loading at the next start.
nlohmann::json LocalHostedAuth::WriteUser(const HostedUser& user) {
    nlohmann::json json = {{"Uid", user.uid}, {"Email", user.email}, {"DisplayName", user.displayName},
                           {"Providers", nlohmann::json::array()}};
    for (const auto& entry : user.providers)
        json["Providers"].push_back({{"ProviderId", entry.providerId}, {"Uid", entry.uid}, {"Email", entry.email}});
    return json;
}

LocalHostedAuth::LocalHostedAuth(std::shared_ptr<Http::HttpClient> client, std::string baseUrl,
                                 std::shared_ptr<SealedStore> storage)
    : http(std::move(client), std::move(baseUrl)), storage(std::move(storage)) {
    // Without a store the client still works, but a user lasts no longer than this object.
    if (!this->storage)
        return;
    const auto storedSession = this->storage->Get(kSessionKey);
    const auto storedUser = this->storage->Get(kUserKey);
    // A user without a session, or a session without a user, is not restored.
    if (!storedSession || !storedUser)
        return;
    auto read = ReadUser(nlohmann::json::parse(*storedUser, nullptr, false));
    // A record damaged or edited by hand is no user: the player signs in anew.
    if (!read || !IsSession(*storedSession)) {
        this->storage->Delete(kSessionKey);
        this->storage->Delete(kUserKey);
        return;
    }
    user = std::move(read);
    session = *storedSession;
}

LocalHostedAuth::~LocalHostedAuth() {
    *alive = false;
}

int LocalHostedAuth::SubscribeUserChanged(std::function<void()> changed) {
    listeners[nextListener] = std::move(changed);
    return nextListener++;
}

void LocalHostedAuth::UnsubscribeUserChanged(int id) {
    listeners.erase(id);
}

// Runs the listeners present at the start, looking each up again by id because an earlier one may
// have unsubscribed it. Walking the map itself would break if a listener erased its own entry.
void LocalHostedAuth::Notify() {
    std::weak_ptr<bool> guard = alive;
    std::vector<int> ids;
    for (const auto& [id, listener] : listeners)
        ids.push_back(id);
    for (int id : ids) {
        // A listener may destroy this object, after which `listeners` must not be touched.
        if (guard.expired())
            return;
        auto found = listeners.find(id);
        if (found != listeners.end() && found->second) {
            // The copy keeps the function alive while it runs, even if it unsubscribes itself.
            auto listener = found->second;
            listener();
        }
    }
}

// Takes over a user and, if given, a new session; without one the current session stays, as after
// a link or an e-mail change. A null user clears the session too. Store and members are updated
// before Notify, so listeners see the new state. Since a listener may destroy the client, callers
// test their guard before doing anything more.
void LocalHostedAuth::SetUser(std::optional<HostedUser> next, std::optional<std::string> nextSession) {
    if (nextSession)
        session = *nextSession;
    if (!next)
        session.clear();
    if (storage) {
        if (next) {
            storage->Set(kSessionKey, session);
            storage->Set(kUserKey, WriteUser(*next).dump());
        } else {
            storage->Delete(kSessionKey);
            storage->Delete(kUserKey);
        }
    }
    user = std::move(next);
    Notify();
}

// The id token is preferred and the access token is the fallback: a Facebook credential, which has
// no id token, sends its access token, while a Google one holding both sends just the id token.
// RawNonce is added only when there is one.
static std::vector<Http::FormField> CredentialForm(const Credential& credential) {
    std::vector<Http::FormField> form{{"Provider", credential.providerId},
                                      {"Token", credential.idToken.empty() ? credential.accessToken : credential.idToken}};
    if (!credential.rawNonce.empty())
        form.push_back({"RawNonce", credential.rawNonce});
    return form;
}

void LocalHostedAuth::SignInWithCredential(const Credential& credential, TaskDone done) {
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/signin", CredentialForm(credential), [this, guard, done](const AccountsHttp::Answer& answer) {
        if (guard.expired())
            return;
        if (!answer.ok) {
            if (done)
                done(Failed("the sign-in was refused: " + answer.errorCode));
            return;
        }
        auto signedIn = answer.data.contains("User") ? ReadUser(answer.data["User"]) : std::nullopt;
        const auto newSession = TextOf(answer.data, "Session", 64);
        // User and session are both checked before either is kept, so a half-readable answer
        // leaves the current user as it was.
        if (!signedIn || !newSession || !IsSession(*newSession)) {
            if (done)
                done(Failed("the sign-in answer does not read"));
            return;
        }
        SetUser(std::move(signedIn), *newSession);
        // Subscribers have run by now and may have destroyed this client, in which case the caller
        // hears nothing.
        if (done && !guard.expired())
            done({});
    });
}

// Shared path of the calls that change or reload the current user. It adds the session to the form
// and expects the full updated user record back, so Reload, Link, Unlink and UpdateEmail differ
// only in path and fields.
void LocalHostedAuth::UserCall(const std::string& path, std::vector<Http::FormField> form, TaskDone done) {
    if (!user) {
        if (done)
            done(Failed("no user is signed in"));
        return;
    }
    form.insert(form.begin(), Http::FormField{"Session", session});
    std::weak_ptr<bool> guard = alive;
    // Copied now, because `user` may be gone by the time the answer arrives.
    const std::string uid = user->uid;
    http.Post(path, std::move(form), [this, guard, done, uid](const AccountsHttp::Answer& answer) {
        if (guard.expired())
            return;
        if (!answer.ok) {
            if (done)
                done(Failed("the request was refused: " + answer.errorCode));
            return;
        }
        auto updated = answer.data.contains("User") ? ReadUser(answer.data["User"]) : std::nullopt;
        // An answer about another user than the one asked for is no answer to this call.
        if (!updated || !user || updated->uid != uid) {
            if (done)
                done(Failed("the answer does not read"));
            return;
        }
        // An identical record is neither stored again nor announced, so a Reload that finds
        // nothing new calls `done` without waking the subscribers.
        if (*updated != *user)
            SetUser(std::move(updated), std::nullopt);
        if (done && !guard.expired())
            done({});
    });
}

void LocalHostedAuth::Reload(TaskDone done) {
    UserCall("/accounts/reload", {}, std::move(done));
}

void LocalHostedAuth::Link(const Credential& credential, TaskDone done) {
    UserCall("/accounts/link", CredentialForm(credential), std::move(done));
}

void LocalHostedAuth::Unlink(const std::string& providerId, TaskDone done) {
    UserCall("/accounts/unlink", {{"Provider", providerId}}, std::move(done));
}

void LocalHostedAuth::UpdateEmail(const std::string& email, TaskDone done) {
    UserCall("/accounts/email", {{"Email", email}}, std::move(done));
}

// Does not use UserCall, which would fail an answer without a user record. The local user and
// session are dropped only once the service confirms, so a refused deletion leaves the player
// signed in.
void LocalHostedAuth::Delete(TaskDone done) {
    if (!user) {
        if (done)
            done(Failed("no user is signed in"));
        return;
    }
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/delete", {{"Session", session}}, [this, guard, done](const AccountsHttp::Answer& answer) {
        if (guard.expired())
            return;
        if (!answer.ok) {
            if (done)
                done(Failed("the deletion was refused: " + answer.errorCode));
            return;
        }
        SetUser(std::nullopt, std::nullopt);
        if (done && !guard.expired())
            done({});
    });
}

void LocalHostedAuth::SignOut() {
    if (!user && session.empty())
        return;
    // Must come before SetUser, which clears the session this request sends. The reply is not
    // awaited: the player is signed out locally even if the request fails.
    if (!session.empty())
        http.Post("/accounts/signout", {{"Session", session}}, {});
    SetUser(std::nullopt, std::nullopt);
}

// ---- identity providers

namespace {
// The provider's answer: its token and the account it names, or why there is none.
struct ProviderToken {
    bool ok = false;
    std::string error;
    std::string token, subject, email;
};
// Turns an answer into a token or an error text. The token may have up to 2048 bytes and must not
// be empty, and the subject must be a usable id; the e-mail must be present but may be empty. `ok`
// is set only after all the checks.
ProviderToken ReadToken(const AccountsHttp::Answer& answer) {
    ProviderToken token;
    if (!answer.ok) {
        token.error = answer.errorCode;
        return token;
    }
    const auto text = TextOf(answer.data, "Token", 2048), subject = TextOf(answer.data, "Subject", 64),
               email = TextOf(answer.data, "Email");
    if (!text || text->empty() || !subject || !IsUsableId(*subject) || !email) {
        token.error = "malformed";
        return token;
    }
    token.ok = true;
    token.token = *text;
    token.subject = *subject;
    token.email = *email;
    return token;
}
}  // namespace

LocalFacebookClient::LocalFacebookClient(std::shared_ptr<Http::HttpClient> client, std::string baseUrl,
                                         std::string identity)
    : http(std::move(client), std::move(baseUrl)), identity(std::move(identity)) {}

LocalFacebookClient::~LocalFacebookClient() {
    *alive = false;
}

// There is nothing to wait for, so the callback runs inside the call, with `initialised` already
// set. The visibility handler is ignored.
void LocalFacebookClient::Init(std::function<void()> onInitialised, std::function<void(bool)>) {
    initialised = true;
    if (onInitialised)
        onInitialised();
}

void LocalFacebookClient::LogInWithReadPermissions(const std::vector<std::string>&, TaskDone done) {
    // An empty identity stands for a player who closes the login: the call is cancelled at once,
    // with no request sent.
    if (identity.empty()) {
        if (done)
            done({TaskOutcome::Cancelled, "the player closed the login"});
        return;
    }
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/provider/token", {{"Provider", std::string(kFacebookProviderId)}, {"Identity", identity}},
              [this, guard, done](const AccountsHttp::Answer& answer) {
                  if (guard.expired())
                      return;
                  const ProviderToken token = ReadToken(answer);
                  // A failed login leaves an earlier token in place.
                  if (token.ok)
                      accessToken = token.token;
                  if (done)
                      done(token.ok ? TaskResult{} : Failed(token.error));
              });
}

// Makes no request and keeps the token; it just reports whether there is a login.
void LocalFacebookClient::RefreshCurrentAccessToken(TaskDone done) {
    if (done)
        done(IsLoggedIn() ? TaskResult{} : Failed("not logged in"));
}

LocalGoogleClient::LocalGoogleClient(std::shared_ptr<Http::HttpClient> client, std::string baseUrl,
                                     std::string identity)
    : http(std::move(client), std::move(baseUrl)), identity(std::move(identity)) {}

LocalGoogleClient::~LocalGoogleClient() {
    *alive = false;
}

// Serves both SignIn and SignInSilently, so the silent form sends the same request and can fail in
// the same ways. An empty identity is reported as cancelled inside the call.
void LocalGoogleClient::Ask(std::function<void(const GoogleSignInResult&)> done) {
    if (identity.empty()) {
        if (done)
            done({TaskOutcome::Cancelled, "", "", "", "", ""});
        return;
    }
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/provider/token", {{"Provider", std::string(kGoogleProviderId)}, {"Identity", identity}},
              [guard, done](const AccountsHttp::Answer& answer) {
                  if (guard.expired() || !done)
                      return;
                  const ProviderToken token = ReadToken(answer);
                  GoogleSignInResult result;
                  if (!token.ok) {
                      result.outcome = TaskOutcome::Faulted;
                      // Each failure gets this status name, a refusal or a malformed answer
                      // included; `error` holds the actual reason.
                      result.statusName = "NetworkError";
                      result.error = token.error;
                  } else {
                      result.idToken = token.token;
                      result.userId = token.subject;
                      result.email = token.email;
                  }
                  done(result);
              });
}

void LocalGoogleClient::SignIn(std::function<void(const GoogleSignInResult&)> done) {
    Ask(std::move(done));
}

void LocalGoogleClient::SignInSilently(std::function<void(const GoogleSignInResult&)> done) {
    Ask(std::move(done));
}

LocalAppleClient::LocalAppleClient(std::shared_ptr<Http::HttpClient> client, std::string baseUrl,
                                   std::string identity, bool supported)
    : http(std::move(client), std::move(baseUrl)), identity(std::move(identity)), supported(supported) {}

LocalAppleClient::~LocalAppleClient() {
    *alive = false;
}

void LocalAppleClient::GetCredentialState(const std::string& appleUserId,
                                          std::function<void(AppleCredentialState)> done,
                                          std::function<void(const AppleError&)> failed) {
    // States learned from an earlier answer or a login are answered inside the call, without a
    // request. Others arrive through Update, so callers must cope with both timings.
    if (auto known = knownStates.find(appleUserId); known != knownStates.end()) {
        if (done)
            done(known->second);
        return;
    }
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/provider/state", {{"Provider", std::string(kAppleProviderId)}, {"Subject", appleUserId}},
              [this, guard, appleUserId, done, failed](const AccountsHttp::Answer& answer) {
                  if (guard.expired())
                      return;
                  const auto state = answer.ok ? TextOf(answer.data, "State", 32) : std::nullopt;
                  // The queued answer needs no guard of its own: the queue belongs to this client,
                  // and Update tests its guard before running each one.
                  answers.push_back([this, appleUserId, state, done, failed, code = answer.errorCode] {
                      if (!state || (*state != "Authorized" && *state != "NotFound")) {
                          // Accepts just the two states tested above. With an accepted reply the
                          // error code is empty, so another text is reported as "malformed"; a
                          // failed request passes on its own code, such as "network". Failures are
                          // not remembered, so the next call asks again.
                          if (failed)
                              failed({"Failed", code.empty() ? "malformed" : code});
                          return;
                      }
                      const auto value =
                          *state == "Authorized" ? AppleCredentialState::Authorized : AppleCredentialState::NotFound;
                      knownStates[appleUserId] = value;
                      if (done)
                          done(value);
                  });
              });
}

void LocalAppleClient::QuickLogin(std::function<void(const AppleIdCredential&)> done,
                                  std::function<void(const AppleError&)> failed) {
    // `lastCredential` is read when Update runs this, so a login answered earlier in the same
    // queue already counts.
    answers.push_back([this, done, failed] {
        if (lastCredential) {
            if (done)
                done(*lastCredential);
        } else if (failed) {
            failed({"Failed", "no earlier sign-in to repeat"});
        }
    });
}

void LocalAppleClient::LoginWithAppleId(const std::string& nonce, bool, std::function<void(const AppleIdCredential&)> done,
                                        std::function<void(const AppleError&)> failed) {
    if (identity.empty()) {
        // Even the cancel is queued, so a caller never gets its callback from inside this call.
        answers.push_back([failed] {
            if (failed)
                failed({"Canceled", "the player closed the sign-in"});
        });
        return;
    }
    std::weak_ptr<bool> guard = alive;
    http.Post("/accounts/provider/token",
              {{"Provider", std::string(kAppleProviderId)}, {"Identity", identity}, {"Nonce", nonce}},
              [this, guard, done, failed](const AccountsHttp::Answer& answer) {
                  if (guard.expired())
                      return;
                  const ProviderToken token = ReadToken(answer);
                  answers.push_back([this, token, done, failed] {
                      if (!token.ok) {
                          if (failed)
                              failed({"Failed", token.error});
                          return;
                      }
                      AppleIdCredential credential{true, token.subject, token.token, token.email};
                      lastCredential = credential;
                      // Recorded before `done`, so a GetCredentialState call for this subject from
                      // inside the callback is answered at once.
                      knownStates[token.subject] = AppleCredentialState::Authorized;
                      if (done)
                          done(credential);
                  });
              });
}

void LocalAppleClient::Update() {
    std::weak_ptr<bool> guard = alive;
    // Takes the whole queue first; answers added by a running callback wait for the next Update.
    auto due = std::move(answers);
    answers.clear();
    for (auto& answer : due) {
        // An answer's callback may destroy this client, and the remaining answers use it, so they
        // are dropped.
        if (guard.expired())
            return;
        answer();
    }
}

}  // namespace Korvel::Platform::Accounts
