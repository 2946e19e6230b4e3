/*
 * Tests the sign-in manager from start-up check to deletion, with scripted identity clients and a
 * real HTTP server giving canned backend answers. A test sets up the stored preferences and the
 * script first, then creates the manager, runs the start-up check and acts. Everything the manager
 * reports becomes a string in one event list, so a single comparison covers content, order and the
 * absence of further events. The manager's flags, the preferences and the calls the fakes recorded
 * show what state was left behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/authentication/AuthenticationManager.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/signin/AppleProvider.h"
#include "game/backend/signin/GuestProvider.h"
#include "game/backend/signin/ProtectedPrefs.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "platform/accounts/Crypto.h"
#include "platform/accounts/FakeAccountsClients.h"
#include "tests/backend_queue/MisbehavingServer.h"
#include "tests/remoteconfig/RemoteConfigWorld.h"

namespace {

namespace A = Korvel::Platform::Accounts;
using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Hushling::Authentication::AuthenticationManager;
using Korvel::Hushling::Authentication::ProtectedPrefs;
using Korvel::Hushling::Authentication::UserSignInManager;
using Korvel::Hushling::Settings::PlayerPrefs;

const std::string kPlayer = R"({"IsSuccess": true, "Error": null, "ErrorCode": null, "Data": {"Id": "p-1", "Name": "Ada", "Wallet": {}}})";
// A successful answer without a player. It differs from the refusal below: to the existence check
// this means a new player who gets registered, while a refusal ends the sign-in with a failure
// code.
const std::string kNoPlayer = R"({"IsSuccess": true, "Error": null, "ErrorCode": null, "Data": null})";
const std::string kRefused = R"({"IsSuccess": false, "Error": "refused", "ErrorCode": "9999999", "Data": null})";

// The default e-mail is that of the Facebook entry, so unlinking Facebook has to move the e-mail
// first, and unlinking Google does not.
A::HostedUser User(std::vector<A::ProviderEntry> providers, std::string email = "ada@facebook.local") {
    return {"hosted-1", std::move(email), "Ada", std::move(providers)};
}
const A::ProviderEntry kFacebookEntry{"facebook.com", "fb-1", "ada@facebook.local"};
const A::ProviderEntry kGoogleEntry{"google.com", "g-1", "ada@google.local"};
const A::ProviderEntry kAppleEntry{"apple.com", "ap-1", "ada@apple.local"};

// The push hub's connection id, known at once.
struct ConnectionIds final : Korvel::Generic::NetworkBackend::IConnectionIdSource {
    // Answers inside the call, so nothing that needs the id has to wait for a hub, which the
    // fixture turns off.
    void GetConnectionId(const void*, Listener listener) override { listener("connection-1"); }
    void CancelGetConnectionId(const void*) override {}
};

// The sign-in manager of one start of the game on a manual clock: its hosted service and identity providers are
// scripted fakes; its backend is a server whose answer to each endpoint the case sets (every endpoint the case
// does not set names a player). Records what the manager reports, in order.
struct SignIn {
    // Brings the game to the point where a sign-in can begin. The order matters: the hub is
    // disabled before the backend manager exists, the token answer is in place before the
    // configuration sends the game to the server, and the API token has arrived before a test goes
    // on.
    SignIn() {
        NetworkBackendManager::SetHubDisabled(world.runtime, true);
        Korvel::Engine::GameObject::Create("NetworkBackendManager")
            ->AddComponent<NetworkBackendManager>()
            ->SetConnectionIdSource(connectionIds);
        Korvel::Engine::GameObject::Create("AuthenticationManager")->AddComponent<AuthenticationManager>();
        server.SetBody("b/api/auth/create-token",
                       R"({"IsSuccess": true, "Error": null, "ErrorCode": null, "Data": {"Token": "api-token"}})");
        world.client->remoteValues["release_game_config_1_0_0"] = RemoteConfigTest::Record(
            R"(, "api": "127.0.0.1", "api_port": ")" + std::to_string(server.Port()) + R"(/body/b")");
        world.FetchAll();
        EXPECT_TRUE(Until([] { return !AuthenticationManager::Token().empty(); }));
        // The clients are chosen when the function is called, not here, so a script that clears
        // appleSupported before Make still takes effect. A null Apple client stands for a platform
        // without Apple sign-in.
        UserSignInManager::UseClients(world.runtime, [this] {
            return UserSignInManager::Clients{hosted, facebook, google, appleSupported ? apple : nullptr};
        });
        // A player is the default answer everywhere, so a case scripts only the endpoint it is
        // about.
        for (const char* endpoint : {"get_by_social", "exist_with_social", "register_with_social", "bind_social",
                                     "get", "register", "delete"})
            Backend(endpoint, kPlayer);
    }
    // The backend's answer to /api/Player/<endpoint>.
    void Backend(const std::string& endpoint, const std::string& body) {
        server.SetBody("b/api/Player/" + endpoint, body);
    }
    // Call it after the preferences and scripts are set, since the manager meets them from its
    // first frame on. Each report is turned into a short string; a suffix marks the variant, such
    // as ":auto" for a sign-in by the start-up check or ":restart" for a failure that asks for
    // one.
    UserSignInManager* Make() {
        manager = Korvel::Engine::GameObject::Create("UserSignInManager")->AddComponent<UserSignInManager>();
        manager->OnUserSignedIn.Subscribe(this, [this](const auto& player) {
            events.push_back("signedIn:" + player.Id.value_or(""));
        });
        manager->OnUserRegisterSuccess.Subscribe(this, [this] { events.push_back("registered"); });
        manager->OnAuthenticationSuccess.Subscribe(this, [this](bool automatic) {
            events.push_back(automatic ? "success:auto" : "success");
        });
        manager->OnAuthenticationFailure.Subscribe(
            this, [this](const std::string& code, bool restart, std::function<void()> after) {
                events.push_back("failure:" + code + (restart ? ":restart" : ""));
                // What should follow the popup is kept and not run, because in the game it waits
                // for the player to close it.
                popups.push_back(std::move(after));
            });
        manager->OnBindProviderResult.Subscribe(this, [this](bool ok) { events.push_back(ok ? "bind" : "bind:no"); });
        manager->OnUnBindProviderResult.Subscribe(this, [this](bool ok) {
            events.push_back(ok ? "unbind" : "unbind:no");
        });
        manager->OnDeleteUserResult.Subscribe(this, [this](bool ok) { events.push_back(ok ? "delete" : "delete:no"); });
        // One frame lets the new component start before a test uses it.
        world.Frames(1);
        return manager;
    }
    // Stores a hosted user's sign-in of `provider` as an earlier run left it.
    void StoreHostedUser(A::HostedUser user, const std::string& provider) {
        hosted->user = std::move(user);
        PlayerPrefs::SetString(UserSignInManager::CurrentProviderIdKey, provider);
        // The social token belongs in the protected preferences, while the provider id and Apple's
        // values are plain ones.
        ProtectedPrefs::SetString(UserSignInManager::CurrentTokenKey, "stored-social-token");
        // Apple needs two more records than the others: the raw nonce for the hosted credential
        // and the user id for the credential state query.
        if (provider == "apple.com") {
            PlayerPrefs::SetString(UserSignInManager::CurrentRawNonceKey, "stored-raw-nonce");
            PlayerPrefs::SetString(UserSignInManager::AppleUserIdKey, "apple-user");
        }
    }
    // Runs the start-up check to its end, closing every popup as the player would.
    std::optional<bool> Authenticate() {
        // Stays empty when the check reports nothing within Until's five seconds, which differs
        // from a check that ended with false.
        std::optional<bool> result;
        manager->StartAuthenticate([this, &result](bool valid) {
            events.push_back(valid ? "finished:true" : "finished:false");
            result = valid;
        });
        // Popups are closed in every round, so a check that goes on only after its popup is closed
        // can reach its end.
        Until([&] {
            ClosePopups();
            return result.has_value();
        });
        return result;
    }
    void ClosePopups() {
        // The list is moved out before anything runs, because a closing function may report
        // another failure and add to `popups` during the loop. A moved-from vector has no
        // guaranteed content, so it is cleared as well.
        auto closing = std::move(popups);
        popups.clear();
        for (auto& close : closing)
            if (close)
                close();
    }
    // Each round runs one frame and then sleeps a millisecond, which gives the server's thread
    // time to answer. The limit is real time, although the game's clock is manual. The result
    // tells whether the condition was met, so a caller can assert it.
    bool Until(const std::function<bool()>& done, double seconds = 5.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            world.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Lets a sign-in run until it ended.
    void Settle() {
        // Both flags must be down, since linking and unlinking are tracked apart. The two frames
        // afterwards bring out late reports, which would then show up as extra events.
        Until([&] { return !manager->IsSigningIn() && !manager->IsUnBinding(); });
        world.Frames(2);
    }
    // Matches a part of the target, so "get" is also met by a request to get_by_social. Ask for a
    // name that no other endpoint begins with.
    bool Requested(const std::string& endpoint) const {
        for (const auto& request : server.Requests())
            if (request.target.find("/api/Player/" + endpoint) != std::string::npos)
                return true;
        return false;
    }
    bool HasPref(std::string_view key) const { return PlayerPrefs::HasKey(key); }

    // Declared before the world, so it is destroyed after it and the game never outlives the
    // server it talks to.
    Korvel::Testing::MisbehavingServer server;
    std::shared_ptr<ConnectionIds> connectionIds = std::make_shared<ConnectionIds>();
    RemoteConfigTest::World world;
    std::shared_ptr<A::FakeHostedAuth> hosted = std::make_shared<A::FakeHostedAuth>();
    std::shared_ptr<A::FakeFacebookClient> facebook = std::make_shared<A::FakeFacebookClient>();
    std::shared_ptr<A::FakeGoogleClient> google = std::make_shared<A::FakeGoogleClient>();
    std::shared_ptr<A::FakeAppleClient> apple = std::make_shared<A::FakeAppleClient>();
    bool appleSupported = true;
    UserSignInManager* manager = nullptr;
    std::vector<std::string> events;
    std::vector<std::function<void()>> popups;
};

using Events = std::vector<std::string>;

// A stored user passes three gates: complete stored records, the hosted service's reload and the
// backend's lookup. Each case breaks one of them, and the code reported tells which.
TEST(SignInStartUp, AStoredHostedUserIsValidatedAgainstTheServiceAndTheBackend) {
    struct Case {
        const char* name;
        std::function<void(SignIn&)> script;
        Events events;
    };
    // Missing records of every kind share the code 4000601, and a failed and a cancelled reload
    // share 4000408. At the backend a refusal and an unreadable answer count as the same failure,
    // 4000502, while a good answer without a player is 4000501.
    const Case cases[] = {
        {"a valid user", [](SignIn&) {}, {"signedIn:p-1", "success:auto", "finished:true"}},
        {"no stored token", [](SignIn&) { ProtectedPrefs::DeleteKey("currentToken"); },
         {"failure:4000601", "finished:false"}},
        {"no stored provider", [](SignIn&) { PlayerPrefs::DeleteKey("currentProviderId"); },
         {"failure:4000601", "finished:false"}},
        {"Apple without its raw nonce",
         [](SignIn& s) {
             s.StoreHostedUser(User({kAppleEntry}), "apple.com");
             PlayerPrefs::DeleteKey("currentRawNonce");
         },
         {"failure:4000601", "finished:false"}},
        {"the reload fails", [](SignIn& s) { s.hosted->results["reload"] = {A::TaskOutcome::Faulted, "gone"}; },
         {"failure:4000408", "finished:false"}},
        {"the reload is cancelled",
         [](SignIn& s) { s.hosted->results["reload"] = {A::TaskOutcome::Cancelled, ""}; },
         {"failure:4000408", "finished:false"}},
        {"the backend refuses", [](SignIn& s) { s.Backend("get_by_social", kRefused); },
         {"failure:4000502", "finished:false"}},
        {"the backend does not answer JSON", [](SignIn& s) { s.Backend("get_by_social", "<html>"); },
         {"failure:4000502", "finished:false"}},
        {"the backend has no player", [](SignIn& s) { s.Backend("get_by_social", kNoPlayer); },
         {"failure:4000501", "finished:false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn s;
        // Stored before the script runs, so a script can remove a single record or, as the Apple
        // case does, replace the user.
        s.StoreHostedUser(User({kGoogleEntry}), "google.com");
        c.script(s);
        s.Make();
        const auto valid = s.Authenticate();
        ASSERT_TRUE(valid.has_value());
        EXPECT_EQ(s.events, c.events);
        const bool ok = *valid;
        EXPECT_EQ(s.manager->HasFirebaseUser(), ok) << "a failed validation signs out of every provider";
        // Success keeps the records for the next start and failure removes them, so both follow
        // the outcome.
        EXPECT_EQ(s.HasPref("currentProviderId"), ok);
        EXPECT_EQ(ProtectedPrefs::HasKey("currentToken"), ok);
        EXPECT_FALSE(s.manager->IsStartAuthenticating());
        if (ok)
            EXPECT_TRUE(s.manager->IsExistingFirebaseUserOnBackend());
    }
}

TEST(SignInStartUp, AGuestOrNobody) {
    struct Case {
        const char* name;
        bool guest;
        std::string answer;
        Events events;
    };
    // Nobody stored is no error: the check ends with false and no failure is reported. For a guest
    // the check finishes before the success is reported, the reverse of the order for a hosted
    // user.
    for (const Case& c : {Case{"nobody", false, kPlayer, {"finished:false"}},
                          Case{"a guest the backend finds", true, kPlayer,
                               {"signedIn:p-1", "finished:true", "success:auto"}},
                          Case{"a guest the backend refuses", true, kRefused, {"failure:4000504", "finished:false"}}}) {
        SCOPED_TRACE(c.name);
        SignIn s;
        // Written before Make, like the hosted user's records in the other tests, so the check
        // finds a guest.
        if (c.guest)
            PlayerPrefs::SetString("currentGuestPlayerId", "p-1");
        s.Backend("get", c.answer);
        s.Make();
        s.Authenticate();
        EXPECT_EQ(s.events, c.events);
        EXPECT_TRUE(s.manager->Apple()->IsInitialized()) << "the providers are initialised after the check";
        EXPECT_EQ(s.HasPref("currentGuestPlayerId"), c.guest) << "a failed guest check keeps the guest";
    }
}

// After the backend has accepted the stored user, the provider used last is resumed without asking
// the player. The events show where a failure falls: "signedIn:p-1" comes first in each case, and
// what follows depends on when the provider answers.
TEST(SignInStartUp, TheProvidersOfTheLastSignInResumeQuietly) {
    // Google's fake answers inside the call, before the check ends; Apple's quick sign-in through the pump after.
    const Events valid{"signedIn:p-1", "success:auto", "finished:true"};
    struct Case {
        const char* name;
        const char* provider;
        std::function<void(SignIn&)> script;
        Events events;
        std::vector<std::string> appleCalls;
    };
    // Google's failure and a failed Apple state query arrive in time to turn the check false.
    // Apple's quick sign-in fails only after "finished:true", so its failure follows a success. A
    // revoked user and a state that arrives late both leave the check valid, and no quick sign-in
    // is made.
    const Case cases[] = {
        {"Google signs in quietly", "google.com", [](SignIn&) {}, valid, {}},
        {"Google's quiet sign-in fails", "google.com",
         [](SignIn& s) { s.google->silentResult = {A::TaskOutcome::Faulted, "NetworkError", "down", "", "", ""}; },
         {"signedIn:p-1", "failure:4000202", "finished:false"}, {}},
        {"Google's quiet sign-in is cancelled", "google.com",
         [](SignIn& s) { s.google->silentResult.outcome = A::TaskOutcome::Cancelled; },
         {"signedIn:p-1", "failure:4000202", "finished:false"}, {}},
        {"Apple signs in quickly", "apple.com", [](SignIn&) {}, valid, {"state:apple-user", "quick"}},
        {"Apple's quick sign-in fails", "apple.com",
         [](SignIn& s) { s.apple->quickError = A::AppleError{"Failed", ""}; },
         {"signedIn:p-1", "success:auto", "finished:true", "failure:4000303"}, {"state:apple-user", "quick"}},
        {"Apple's state query fails", "apple.com",
         [](SignIn& s) { s.apple->stateError = A::AppleError{"Failed", "offline"}; },
         {"signedIn:p-1", "failure:4000304", "finished:false"}, {"state:apple-user"}},
        {"Apple's user was revoked", "apple.com",
         [](SignIn& s) { s.apple->state = A::AppleCredentialState::Revoked; }, valid, {"state:apple-user"}},
        {"Apple's state arrives after the query returned", "apple.com", [](SignIn& s) { s.apple->stateAtOnce = false; },
         valid, {"state:apple-user"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn s;
        s.StoreHostedUser(User({std::string(c.provider) == "apple.com" ? kAppleEntry : kGoogleEntry}), c.provider);
        c.script(s);
        s.Make();
        s.Authenticate();
        // Lets answers that come through Apple's pump after the check arrive.
        s.world.Frames(3);
        // Authenticate stops closing popups once the check has ended, so the popup of a late
        // failure is closed here, before the state is examined.
        s.ClosePopups();
        EXPECT_EQ(s.events, c.events);
        EXPECT_EQ(s.apple->calls, c.appleCalls);
        // The search from position 0 tests for a prefix. A failure shows either as the last event,
        // when it came late, or as a check that ended with false.
        const bool failed = c.events.back().rfind("failure", 0) == 0 || c.events.back() == "finished:false";
        EXPECT_EQ(s.manager->HasFirebaseUser(), !failed) << "a failure signs out of every provider";
        const std::string name = c.name;
        // The stored token was "stored-social-token"; the quiet sign-in must have replaced it.
        if (name == "Google signs in quietly")
            EXPECT_EQ(ProtectedPrefs::GetString("currentToken"), "google-id-token-2") << "the token is refreshed";
        if (name == "Apple's user was revoked")
            EXPECT_FALSE(s.HasPref("currentRawNonce")) << "so the next start's check fails with 4000601";
    }
}

// Each case breaks one step of a sign-in started without a hosted user. Afterwards the manager
// must be as it was before: not signing in, no hosted user, no token, and a guest kept if there
// was one.
TEST(SignInCodes, EachFailureOfASignInEndsItWithItsCode) {
    struct Case {
        const char* name;
        const char* provider;
        std::function<void(SignIn&)> script;
        Events events;
    };
    // Cancelling at Facebook or Google is the player's choice and reports nothing, whereas a
    // cancelled hosted sign-in is a failure, 4000401. Apple's error, a credential of the wrong
    // kind and a missing Apple client all give 4000302. An unknown provider is ignored without a
    // report.
    const Case cases[] = {
        {"Facebook already logged in", "facebook.com", [](SignIn& s) { s.facebook->loggedIn = true; },
         {"failure:4000101:restart"}},
        {"Facebook cancelled", "facebook.com",
         [](SignIn& s) { s.facebook->loginResult = {A::TaskOutcome::Cancelled, ""}; }, {}},
        {"Google fails", "google.com",
         [](SignIn& s) { s.google->signInResult = {A::TaskOutcome::Faulted, "", "", "", "", ""}; },
         {"failure:4000201"}},
        {"Google cancelled", "google.com",
         [](SignIn& s) { s.google->signInResult.outcome = A::TaskOutcome::Cancelled; }, {}},
        {"Apple fails", "apple.com", [](SignIn& s) { s.apple->loginError = A::AppleError{"Failed", ""}; },
         {"failure:4000302"}},
        {"Apple answers no Apple-id credential", "apple.com",
         [](SignIn& s) { s.apple->loginCredential.isAppleIdCredential = false; }, {"failure:4000302"}},
        {"Apple without platform support", "apple.com", [](SignIn& s) { s.appleSupported = false; },
         {"failure:4000302"}},
        {"the hosted sign-in is cancelled", "google.com",
         [](SignIn& s) { s.hosted->results["signin"] = {A::TaskOutcome::Cancelled, ""}; }, {"failure:4000401"}},
        {"the hosted sign-in fails", "google.com",
         [](SignIn& s) { s.hosted->results["signin"] = {A::TaskOutcome::Faulted, "invalid-token"}; },
         {"failure:4000402"}},
        {"the existence check fails", "google.com", [](SignIn& s) { s.Backend("exist_with_social", kRefused); },
         {"failure:4000501"}},
        {"the registration fails", "google.com",
         [](SignIn& s) {
             // The existence check has to answer without a player, or the manager would never get
             // to the registration that the next line refuses.
             s.Backend("exist_with_social", kNoPlayer);
             s.Backend("register_with_social", kRefused);
         },
         {"failure:4000503"}},
        {"the registration fails and so does undoing the user", "google.com",
         [](SignIn& s) {
             s.Backend("exist_with_social", kNoPlayer);
             s.Backend("register_with_social", kRefused);
             // The deletion that undoes the new hosted user fails as well, and its code, 4000405,
             // is reported in place of the registration's 4000503.
             s.hosted->results["delete"] = {A::TaskOutcome::Faulted, ""};
         },
         {"failure:4000405"}},
        {"the guest's binding fails", "google.com",
         [](SignIn& s) {
             // With a guest stored, a social sign-in goes to the binding endpoint, whose refusal
             // the next line scripts.
             PlayerPrefs::SetString("currentGuestPlayerId", "p-1");
             s.Backend("bind_social", kRefused);
         },
         {"failure:4000505"}},
        {"the guest is not registered", "guest", [](SignIn& s) { s.Backend("register", kRefused); },
         {"failure:4000701"}},
        {"the guest's player is gone", "guest",
         [](SignIn& s) {
             // The same refusal already fails the start-up check. Those events are cleared before
             // the sign-in, so the one expected failure comes from the sign-in itself.
             PlayerPrefs::SetString("currentGuestPlayerId", "p-1");
             s.Backend("get", kRefused);
         },
         {"failure:4000504"}},
        {"an unknown provider", "myspace.com", [](SignIn&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn s;
        // Runs before Make, so stored guests and missing Apple support are in place when the
        // manager starts.
        c.script(s);
        s.Make();
        s.Authenticate();
        s.events.clear();
        // Read after the start-up check and before the sign-in, so the comparison below covers the
        // sign-in alone.
        const bool hadGuest = s.HasPref("currentGuestPlayerId");
        s.manager->SignIn(c.provider);
        s.Settle();
        EXPECT_EQ(s.events, c.events);
        EXPECT_FALSE(s.manager->IsSigningIn()) << "the sign-in ended";
        EXPECT_FALSE(s.manager->HasFirebaseUser()) << "a failed sign-in leaves no hosted user";
        EXPECT_FALSE(ProtectedPrefs::HasKey("currentToken"));
        EXPECT_EQ(s.HasPref("currentGuestPlayerId"), hadGuest) << "a guest whose binding failed stays a guest";
        // Counts attempts, so the case whose deletion fails also gives 1. "registration fails"
        // occurs in the names of both registration cases and "binding" in the guest's; in the
        // remaining cases nothing was created that needs undoing.
        EXPECT_EQ(s.hosted->Calls("delete"),
                  std::string(c.name).find("registration fails") != std::string::npos ||
                          std::string(c.name).find("binding") != std::string::npos
                      ? 1u
                      : 0u)
            << "the hosted user is deleted again after a failed registration or binding";
    }
}

TEST(SignInCodes, ASignInAskedWhileSignedInRestartsAndASecondOneWaits) {
    for (const char* provider : {"google.com", "apple.com"}) {
        SCOPED_TRACE(provider);
        SignIn s;
        s.Make();
        s.Authenticate();
        s.events.clear();
        // Sends the sign-in through registration, which is why "registered" leads the events
        // below.
        s.Backend("exist_with_social", kNoPlayer);
        s.manager->SignIn(provider);
        // Turned away while the first sign-in runs, not queued: the events afterwards hold one
        // sign-in and no trace of a guest.
        s.manager->SignIn("guest");
        EXPECT_TRUE(s.world.Logged("User is signing in, cannot proceed another sign in"));
        s.Settle();
        ASSERT_EQ(s.events, (Events{"registered", "signedIn:p-1", "success"})) << "a new social player";
        EXPECT_FALSE(s.manager->IsExistingFirebaseUserOnBackend());
        s.events.clear();
        // The provider is signed in already, so this attempt signs everything out and asks for a
        // restart. Apple and Google have codes of their own for it, 4000301 and 4000203.
        s.manager->SignIn(provider);
        s.Settle();
        EXPECT_EQ(s.events,
                  (Events{std::string("failure:") + (provider == std::string("apple.com") ? "4000301" : "4000203") +
                          ":restart"}));
        EXPECT_FALSE(s.manager->HasFirebaseUser()) << "every provider was signed out first";
    }
}

// Three sign-ins that succeed, each in a world of its own: a player the backend knows, a guest who
// moves to Google, and Apple with its nonce. They check what is stored afterwards and which values
// reached which service.
TEST(SignInFlows, SignInsSettleTheBackendPlayer) {
    {
        SCOPED_TRACE("an existing social player");
        SignIn s;
        s.Make();
        s.Authenticate();
        s.events.clear();
        s.manager->SignIn("facebook.com");
        s.Settle();
        // No "registered" here, because the existence check answers with a player by default.
        EXPECT_EQ(s.events, (Events{"signedIn:p-1", "success"}));
        EXPECT_TRUE(s.manager->IsExistingFirebaseUserOnBackend());
        EXPECT_EQ(PlayerPrefs::GetString("currentProviderId"), "facebook.com");
        EXPECT_EQ(ProtectedPrefs::GetString("currentToken"), "facebook-access-token");
        EXPECT_FALSE(PlayerPrefs::HasKey("currentToken")) << "the token is never among the preferences";
        EXPECT_EQ(s.facebook->permissions, (std::vector<std::string>{"public_profile", "email"}));
        EXPECT_FALSE(s.world.Logged("facebook-access-token")) << "no line carries the token";
    }
    {
        SCOPED_TRACE("a guest brings Google");
        SignIn s;
        // Makes the start-up check find a guest, so the Google sign-in below binds that player and
        // does not look for another.
        PlayerPrefs::SetString("currentGuestPlayerId", "p-1");
        s.Make();
        s.Authenticate();
        s.events.clear();
        s.manager->SignIn("google.com");
        s.Settle();
        // Binding a guest at the backend is reported as an ordinary sign-in; the "bind" event
        // belongs to linking a provider to a hosted user.
        EXPECT_EQ(s.events, (Events{"signedIn:p-1", "success"}));
        EXPECT_TRUE(s.Requested("bind_social"));
        EXPECT_FALSE(s.HasPref("currentGuestPlayerId")) << "the guest became the social player";
        EXPECT_TRUE(s.manager->HasFirebaseUser());
        ASSERT_EQ(s.hosted->credentials.size(), 1u);
        EXPECT_EQ(s.hosted->credentials[0].idToken, "google-id-token") << "the ID token alone";
        EXPECT_TRUE(s.google->configuration && s.google->configuration->requestIdToken &&
                    s.google->configuration->webClientId == s.manager->googleWebClientId);
    }
    {
        SCOPED_TRACE("Apple with a nonce");
        SignIn s;
        s.Make();
        s.Authenticate();
        s.events.clear();
        s.manager->SignIn("apple.com");
        s.Settle();
        EXPECT_EQ(s.events, (Events{"signedIn:p-1", "success"}));
        // The raw nonce stays in the preferences because the start-up check of the next run needs
        // it.
        const std::string raw = PlayerPrefs::GetString("currentRawNonce");
        ASSERT_EQ(raw.size(), 32u);
        ASSERT_EQ(s.apple->nonces.size(), 1u);
        // Both halves come from one value: Apple receives the hash, and the hosted service gets
        // the raw nonce, so it can hash that and compare it with the hash in Apple's token.
        EXPECT_EQ(s.apple->nonces[0], A::Sha256Hex(raw)) << "Apple gets the hash";
        ASSERT_EQ(s.hosted->credentials.size(), 1u);
        EXPECT_EQ(s.hosted->credentials[0].rawNonce, raw) << "the hosted service gets the raw nonce";
        EXPECT_EQ(PlayerPrefs::GetString("appleUserId"), "apple-user");
        // Signing out must take all of Apple's records, since a leftover nonce or user id would
        // belong to no sign-in.
        s.manager->SignOutAll(false);
        EXPECT_FALSE(s.HasPref("currentRawNonce"));
        EXPECT_FALSE(s.HasPref("appleUserId"));
        EXPECT_FALSE(s.HasPref("currentProviderId"));
    }
}

// Works on a hosted user who is signed in already, so SignIn with another provider becomes a link
// and reports "bind" where a fresh sign-in would report "signedIn".
TEST(SignInFlows, LinkUnlinkAndDelete) {
    struct Case {
        const char* name;
        std::vector<A::ProviderEntry> providers;
        std::function<void(SignIn&)> act;
        Events events;
    };
    // A refusal gives two events. For links and unlinks the code comes before the result,
    // "failure:4000406" then "bind:no"; for a deletion the result comes first. Both kinds of
    // refused unlink, and an e-mail that cannot move, share 4000407.
    const Case cases[] = {
        {"link Google", {kFacebookEntry}, [](SignIn& s) { s.manager->SignIn("google.com"); },
         {"bind", "success"}},
        {"link a provider linked already", {kFacebookEntry, kGoogleEntry},
         [](SignIn& s) { s.manager->SignIn("google.com"); }, {"failure:4000406", "bind:no"}},
        {"the service refuses the link", {kFacebookEntry},
         [](SignIn& s) {
             s.hosted->results["link"] = {A::TaskOutcome::Faulted, "credential-already-in-use"};
             s.manager->SignIn("google.com");
         },
         {"failure:4000406", "bind:no"}},
        {"unlink the only provider", {kGoogleEntry}, [](SignIn& s) { s.manager->UnBindGoogleProvider(); },
         {"failure:4000407", "unbind:no"}},
        {"unlink Facebook, whose e-mail the user has", {kFacebookEntry, kGoogleEntry},
         [](SignIn& s) { s.manager->UnBindFacebookProvider(); }, {"unbind"}},
        {"the e-mail cannot move", {kFacebookEntry, kGoogleEntry},
         [](SignIn& s) {
             // The e-mail moves before the unlink, so its failure stops the whole operation.
             s.hosted->results["email"] = {A::TaskOutcome::Faulted, ""};
             s.manager->UnBindFacebookProvider();
         },
         {"failure:4000407", "unbind:no"}},
        {"the service refuses the unlink", {kFacebookEntry, kGoogleEntry},
         [](SignIn& s) {
             // The user's e-mail is Facebook's, so unlinking Google needs no move and the unlink
             // itself is what fails here.
             s.hosted->results["unlink"] = {A::TaskOutcome::Faulted, ""};
             s.manager->UnBindGoogleProvider();
         },
         {"failure:4000407", "unbind:no"}},
        {"delete the account", {kGoogleEntry}, [](SignIn& s) { s.manager->DeleteUser(); }, {"delete"}},
        {"the service refuses the deletion", {kGoogleEntry},
         [](SignIn& s) {
             s.hosted->results["delete"] = {A::TaskOutcome::Faulted, ""};
             s.manager->DeleteUser();
         },
         {"delete:no", "failure:4000405"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn s;
        // The last sign-in is recorded as Facebook's in every case, even where the user's entries
        // name Google alone, and the Facebook client is set as logged in to match.
        s.StoreHostedUser(User(c.providers), "facebook.com");
        s.facebook->loggedIn = true;
        s.Make();
        // A hard assertion, because the actions below mean something else without a signed-in
        // user: SignIn would start a new sign-in and not a link.
        ASSERT_EQ(s.Authenticate(), std::optional<bool>(true));
        s.events.clear();
        c.act(s);
        // Settle watches the sign-in and unlink flags, which say nothing about a deletion, so the
        // first event is awaited before it.
        s.Until([&] { return !s.events.empty(); });
        s.Settle();
        EXPECT_EQ(s.events, c.events);
        EXPECT_FALSE(s.manager->IsSigningIn());
        EXPECT_FALSE(s.manager->IsUnBinding());
        const std::string name = c.name;
        if (name == "link Google") {
            EXPECT_TRUE(s.manager->IsAlreadyBindedGoogleProvider());
            EXPECT_EQ(PlayerPrefs::GetString("currentProviderId"), "facebook.com") << "a link keeps the sign-in";
        }
        if (name == "link a provider linked already")
            EXPECT_EQ(s.hosted->Calls("link"), 0u);
        if (name == "unlink the only provider")
            EXPECT_EQ(s.hosted->Calls("unlink"), 0u) << "the service is not asked";
        if (name.rfind("unlink Facebook", 0) == 0) {
            // The address sent is that of the provider that stays. Had the unlink come first, the
            // user would have kept the e-mail of an account no longer linked.
            EXPECT_EQ(s.hosted->emails, (std::vector<std::string>{kGoogleEntry.email})) << "the e-mail moved first";
            EXPECT_FALSE(s.manager->IsAlreadyBindedFacebookProvider());
            EXPECT_FALSE(s.facebook->loggedIn) << "the unlinked provider was signed out";
        }
        if (name == "delete the account") {
            EXPECT_FALSE(s.manager->HasFirebaseUser());
            EXPECT_FALSE(s.HasPref("currentProviderId"));
            // Waited for and not checked at once, since the request may reach the server after
            // "delete" was reported.
            EXPECT_TRUE(s.Until([&] { return s.Requested("delete"); })) << "the backend's player goes too";
        }
    }
}

// A guest has no hosted user, so there is nothing for DeleteUser to delete. The rest separates the
// two kinds of sign-out: with true the guest's player id is kept, with false it goes.
TEST(SignInFlows, AGuestHasNoAccountToDeleteAndItsErrorSignOutKeepsIt) {
    SignIn s;
    PlayerPrefs::SetString("currentGuestPlayerId", "p-1");
    PlayerPrefs::SetString("currentProviderId", "guest");
    s.Make();
    s.Authenticate();
    s.events.clear();
    s.manager->DeleteUser();
    // Checked without running a frame, so both events must come from inside the call.
    EXPECT_EQ(s.events, (Events{"delete:no", "failure:4000405"}));
    s.manager->SignOutAll(true);
    EXPECT_TRUE(s.HasPref("currentGuestPlayerId")) << "the hosted provider's sign-out takes the provider id alone";
    s.manager->SignOutAll(false);
    EXPECT_FALSE(s.HasPref("currentGuestPlayerId"));
    EXPECT_FALSE(s.HasPref("currentProviderId"));
}

// The service's own entry is no way to sign in, so it must not count as one. Here three entries
// give a count of 1, whatever the case of the name.
TEST(SignInFlows, TheProviderCountLeavesOutTheServicesOwnEntryInAnyCase) {
    SignIn s;
    s.StoreHostedUser(User({{"Firebase", "x", ""}, kGoogleEntry, {"FIREBASE", "y", ""}}), "google.com");
    s.Make();
    s.Authenticate();
    EXPECT_EQ(s.manager->GetNumberOfProvidersFromCurrentUser(), 1);
    s.manager->UnBindGoogleProvider();
    s.Settle();
    // With a plain count of 3 the unlink would have gone ahead; counting 1 makes Google the last
    // provider, which may not be unlinked.
    EXPECT_EQ(s.events.back(), "unbind:no");
}

}  // namespace
