/*
 * Exercises AccountStore directly, without HTTP, on a fresh in-memory database for each fixture.
 * The path is the same throughout: the store issues a provider token, SignIn trades that token for
 * a session, and the session string then opens the reload, link, unlink, e-mail and delete calls.
 * The time is passed in as an argument, so expiry is tested by adding seconds to a fixed start
 * instead of waiting. Refusals are compared by code, and row counts show what a refused or
 * finished call left in the tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/accounts/Crypto.h"
#include "services/backend/AccountStore.h"
#include "services/backend/BackendDatabase.h"

namespace {

using Korvel::Services::Backend::AccountStore;
using Korvel::Services::Backend::BackendDatabase;
using Refusal = AccountStore::Refusal;

// Tokens and sessions are issued at this moment and later moments are written as an offset from
// it, so no result depends on the machine's clock.
constexpr int64_t kNow = 1'800'000'000;

// The account service on an in-memory database, its clock moved by hand.
struct Accounts {
    // The store is built on a reference to the database, so the database has to be opened first.
    Accounts() {
        std::string error;
        database = BackendDatabase::Open("", error);
        EXPECT_NE(database, nullptr) << error;
        store = std::make_unique<AccountStore>(*database);
    }
    // A refusal is recorded as a test failure and answered with an empty string, so the calling
    // test goes on without reading an empty optional.
    std::string Token(const std::string& provider, const std::string& identity, const std::string& nonceHash = "") {
        auto issued = store->IssueProviderToken(provider, identity, nonceHash, now);
        EXPECT_TRUE(issued.value) << AccountStore::Reason(issued.refusal);
        return issued.value ? issued.value->token : "";
    }
    // Takes the whole path of a client. For Apple the token carries the hash of a raw nonce and
    // the raw nonce travels beside it: "ada" gives "raw-nonce-ada", whose SHA-256 goes into the
    // token. Other providers carry neither. A refusal yields a default Session after the failure
    // is recorded.
    AccountStore::Session SignIn(const std::string& provider, const std::string& identity) {
        const std::string raw = "raw-nonce-" + identity;
        const bool apple = provider == "apple.com";
        auto session = store->SignIn(
            {provider, Token(provider, identity, apple ? Korvel::Platform::Accounts::Sha256Hex(raw) : ""),
             apple ? raw : ""},
            now);
        EXPECT_TRUE(session.value) << AccountStore::Reason(session.refusal);
        return session.value.value_or(AccountStore::Session{});
    }
    // SQL cannot bind a table name as a parameter, so it is joined into the text; the callers pass
    // literals. The -1 for a query without a row can match no expected count.
    int64_t Count(const std::string& table) {
        Korvel::Services::Backend::Statement select(*database, "SELECT COUNT(*) FROM " + table);
        return select.Step() ? select.ColumnInt(0) : -1;
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // while the database it refers to still exists.
    std::unique_ptr<BackendDatabase> database;
    std::unique_ptr<AccountStore> store;
    int64_t now = kNow;
};

TEST(AccountStore, AProviderAccountSignsInToOneUserEveryTime) {
    Accounts accounts;
    const auto first = accounts.SignIn("google.com", "ada");
    const auto again = accounts.SignIn("google.com", "ada");
    const auto other = accounts.SignIn("google.com", "grace");
    EXPECT_EQ(first.user.uid, again.user.uid);
    EXPECT_NE(first.session, again.session) << "each sign-in has a session of its own";
    EXPECT_NE(first.user.uid, other.user.uid);
    ASSERT_EQ(first.user.providers.size(), 1u);
    EXPECT_EQ(first.user.providers[0].providerId, "google.com");
    EXPECT_EQ(first.user.email, first.user.providers[0].email);
    // The first session is reloaded after the second sign-in, so a new sign-in does not end
    // earlier sessions. The whole user is compared, not the uid alone.
    EXPECT_EQ(accounts.store->Reload(first.session, accounts.now).value, first.user);
    // The lookup goes by the account's uid at the provider, which is neither the identity name nor
    // the user's own uid.
    EXPECT_EQ(accounts.store->CredentialState("google.com", first.user.providers[0].uid), "Authorized");
    EXPECT_EQ(accounts.store->CredentialState("google.com", "nobody"), "NotFound");
}

// One store serves all the cases, which works because a refusal writes nothing: both counts must
// still be 0 after each case. The two sign-ins at the end use the same tokens and succeed, so the
// refusals came from what each case changed and did not use the tokens up.
TEST(AccountStore, TokensThatDoNotHoldAreRefusedAndStoreNothing) {
    Accounts accounts;
    const std::string good = accounts.Token("facebook.com", "ada");
    const std::string appleRaw = "a-raw-nonce-of-some-length-here";
    const std::string apple = accounts.Token("apple.com", "ada", Korvel::Platform::Accounts::Sha256Hex(appleRaw));
    std::string flippedSignature = good;
    // Picks a character that differs from the present one: '0' becomes '1' and everything else
    // becomes '0', so the token is sure to change.
    flippedSignature.back() = flippedSignature.back() == '0' ? '1' : '0';
    std::string flippedPayload = good;
    flippedPayload[5] = flippedPayload[5] == '0' ? '1' : '0';
    // A second fixture has a database and a signing key of its own. Provider and identity are the
    // same as for the good token, so the signature is what gets this one refused.
    const std::string otherServiceKey = [] {
        Accounts elsewhere;
        return elsewhere.Token("facebook.com", "ada");
    }();
    // `later` is added to the fixture's time for the sign-in alone; the tokens stay issued at the
    // start time.
    struct Case {
        const char* name;
        AccountStore::Credential credential;
        int64_t later;
        Refusal refusal;
    };
    // The expiry case sits exactly on the limit, so a token is already too old when its age equals
    // the lifetime. The last Apple case offers the hash that the token itself carries: it is
    // hashed once more and no longer matches, so holding the token is not enough.
    const Case cases[] = {
        {"not a token", {"facebook.com", "hello", ""}, 0, Refusal::InvalidToken},
        {"empty", {"facebook.com", "", ""}, 0, Refusal::InvalidToken},
        {"signature changed", {"facebook.com", flippedSignature, ""}, 0, Refusal::InvalidToken},
        {"payload changed", {"facebook.com", flippedPayload, ""}, 0, Refusal::InvalidToken},
        {"signed by another service", {"facebook.com", otherServiceKey, ""}, 0, Refusal::InvalidToken},
        {"too long", {"facebook.com", good + std::string(3000, 'a'), ""}, 0, Refusal::InvalidToken},
        {"expired", {"facebook.com", good, ""}, AccountStore::kProviderTokenLifetime, Refusal::TokenExpired},
        {"another provider's", {"google.com", good, ""}, 0, Refusal::ProviderMismatch},
        {"an unknown provider", {"myspace.com", good, ""}, 0, Refusal::UnknownProvider},
        {"Apple without the raw nonce", {"apple.com", apple, ""}, 0, Refusal::NonceMismatch},
        {"Apple with another nonce", {"apple.com", apple, appleRaw + "x"}, 0, Refusal::NonceMismatch},
        {"Apple with the hash for the nonce", {"apple.com", apple, Korvel::Platform::Accounts::Sha256Hex(appleRaw)},
         0, Refusal::NonceMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = accounts.store->SignIn(c.credential, accounts.now + c.later);
        EXPECT_FALSE(result.value);
        EXPECT_EQ(result.refusal, c.refusal) << AccountStore::Reason(result.refusal);
        EXPECT_EQ(accounts.Count("account_users"), 0);
        EXPECT_EQ(accounts.Count("account_sessions"), 0);
    }
    EXPECT_TRUE(accounts.store->SignIn({"apple.com", apple, appleRaw}, accounts.now).value)
        << "the raw nonce that hashes to the token's signs in";
    // The token refused at the full lifetime above still signs in at an age of 3599 seconds.
    EXPECT_TRUE(accounts.store->SignIn({"facebook.com", good, ""}, accounts.now + 3599).value);
}

TEST(AccountStore, ProviderTokensNeedAKnownProviderAnIdentityAndForAppleANonce) {
    Accounts accounts;
    struct Case {
        const char* provider;
        std::string identity;
        std::string nonce;
        Refusal refusal;
    };
    const std::string hash = Korvel::Platform::Accounts::Sha256Hex("n");
    // The identity cases break one rule each: path characters, then 65 characters. The last case
    // is the control, differing from the two Apple cases before it in the nonce alone, so those
    // are refused for their nonce.
    for (const Case& c : {Case{"myspace.com", "ada", "", Refusal::UnknownProvider},
                          Case{"google.com", "../ada", "", Refusal::BadInput},
                          Case{"google.com", std::string(65, 'a'), "", Refusal::BadInput},
                          Case{"apple.com", "ada", "", Refusal::BadInput},
                          Case{"apple.com", "ada", "NOT-HEX", Refusal::BadInput},
                          Case{"apple.com", "ada", hash, Refusal::None}}) {
        // The inner parentheses make a std::string first; without them two character pointers
        // would be added, which does not compile.
        SCOPED_TRACE(c.provider + (" " + c.identity));
        EXPECT_EQ(accounts.store->IssueProviderToken(c.provider, c.identity, c.nonce, accounts.now).refusal, c.refusal);
    }
}

// One user goes through the steps in order and each step builds on the state the last one left, so
// they cannot be rearranged freely. A second user, signed in with Facebook, shows what must stay
// untouched.
TEST(AccountStore, LinkUnlinkEmailAndDeleteKeepTheUserWhole) {
    Accounts accounts;
    const auto google = accounts.SignIn("google.com", "ada");
    const auto grace = accounts.SignIn("facebook.com", "grace");
    const std::string session = google.session;
    const std::string facebookAda = accounts.Token("facebook.com", "ada");

    auto linked = accounts.store->Link(session, {"facebook.com", facebookAda, ""}, accounts.now);
    ASSERT_TRUE(linked.value) << AccountStore::Reason(linked.refusal);
    ASSERT_EQ(linked.value->providers.size(), 2u);
    // Providers are listed in the order they were linked, so the new one is at index 1.
    EXPECT_EQ(linked.value->providers[1].providerId, "facebook.com");
    EXPECT_EQ(accounts.store->Link(session, {"facebook.com", facebookAda, ""}, accounts.now).refusal,
              Refusal::ProviderLinked);
    // This user already has a Facebook account linked, yet the answer is CredentialInUse and not
    // ProviderLinked: an account owned by someone else is reported as such first.
    EXPECT_EQ(accounts.store->Link(session, {"facebook.com", accounts.Token("facebook.com", "grace"), ""}, accounts.now)
                  .refusal,
              Refusal::CredentialInUse)
        << "a provider account of another user stays that user's";
    EXPECT_EQ(accounts.store->Link(session, {"facebook.com", "forged", ""}, accounts.now).refusal,
              Refusal::InvalidToken);

    auto moved = accounts.store->UpdateEmail(session, linked.value->providers[1].email, accounts.now);
    ASSERT_TRUE(moved.value);
    EXPECT_EQ(moved.value->email, linked.value->providers[1].email);
    for (const char* bad : {"", "no-at-sign", "two@@signs", "line\nbreak@x", "a@"})
        EXPECT_EQ(accounts.store->UpdateEmail(session, bad, accounts.now).refusal, Refusal::BadInput) << bad;

    EXPECT_EQ(accounts.store->Unlink(session, "apple.com", accounts.now).refusal, Refusal::ProviderNotLinked);
    auto unlinked = accounts.store->Unlink(session, "google.com", accounts.now);
    ASSERT_TRUE(unlinked.value);
    ASSERT_EQ(unlinked.value->providers.size(), 1u);
    // Google went in the step before, so Facebook is the only way left into this user and may not
    // be removed.
    EXPECT_EQ(accounts.store->Unlink(session, "facebook.com", accounts.now).refusal, Refusal::LastProvider);

    EXPECT_EQ(accounts.store->Delete(session, accounts.now), Refusal::None);
    EXPECT_EQ(accounts.store->Reload(session, accounts.now).refusal, Refusal::InvalidSession);
    // The session goes together with its user, so a repeated deletion fails on the session.
    EXPECT_EQ(accounts.store->Delete(session, accounts.now), Refusal::InvalidSession);
    EXPECT_TRUE(accounts.store->Reload(grace.session, accounts.now).value) << "the other user stays";
    // The one user and one provider row left belong to the second user.
    EXPECT_EQ(accounts.Count("account_users"), 1);
    EXPECT_EQ(accounts.Count("account_providers"), 1);
}

TEST(AccountStore, SessionsAreKeptAsDigestsAndExpire) {
    Accounts accounts;
    const auto signedIn = accounts.SignIn("google.com", "ada");
    Korvel::Services::Backend::Statement select(*accounts.database, "SELECT session_hash FROM account_sessions");
    ASSERT_TRUE(select.Step());
    EXPECT_NE(select.ColumnText(0), signedIn.session);
    EXPECT_EQ(select.ColumnText(0), Korvel::Platform::Accounts::Sha256Hex(signedIn.session));
    // The second value is the digest as stored. Offered as a session it is hashed again and finds
    // no row, so reading the table gives nobody a session. The third has the length of a digest
    // but was never issued.
    for (const std::string& forged : {std::string("not-a-session"), select.ColumnText(0), std::string(64, 'a')})
        EXPECT_EQ(accounts.store->Reload(forged, accounts.now).refusal, Refusal::InvalidSession);
    // The limit is exclusive: one second before the lifetime ends the session holds, at the
    // lifetime it does not.
    EXPECT_TRUE(accounts.store->Reload(signedIn.session, accounts.now + AccountStore::kSessionLifetime - 1).value);
    EXPECT_EQ(accounts.store->Reload(signedIn.session, accounts.now + AccountStore::kSessionLifetime).refusal,
              Refusal::InvalidSession);
    accounts.store->SignOut(signedIn.session);
    EXPECT_EQ(accounts.Count("account_sessions"), 0);
}

}  // namespace
