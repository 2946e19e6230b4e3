#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

class BackendDatabase;

// The hosted-account service of the local stack: the identity providers' tokens it signs for local test
// identities, and the accounts (users, their linked provider entries, their sessions) those tokens sign in to.
//
// A provider token is "v1.<payload hex>.<HMAC-SHA256 hex>", signed with a key the database keeps; it is good while
// its signature holds, its expiry is ahead and the token table still has its row. An Apple token carries the
// SHA-256 hex of the nonce its sign-in was asked with; signing in with it needs the raw nonce that hashes to it.
// A session is 32 random bytes in hex; the database keeps only its SHA-256. Every comparison of a secret is
// constant-time, every statement a prepared one. Used on the backend's answering strand only; `now` is Unix
// seconds.
class AccountStore {
public:
    // Why a request was refused; the text of each is Reason().
    enum class Refusal {
        None,
        BadInput,           // a field that does not read (length, characters)
        UnknownProvider,    // not one of facebook.com, google.com, apple.com
        InvalidToken,       // malformed, or its signature does not hold, or this store never issued it
        TokenExpired,
        ProviderMismatch,   // a token of another provider than the credential names
        NonceMismatch,      // Apple: the raw nonce does not hash to the token's
        InvalidSession,     // unknown or expired session
        ProviderLinked,     // the user has that provider already
        CredentialInUse,    // the provider account belongs to another user
        ProviderNotLinked,
        LastProvider,       // a user keeps one way in
        Storage,            // the database or the random source failed
    };
    static std::string_view Reason(Refusal refusal);

    struct ProviderEntry {
        std::string providerId;
        std::string uid;  // the provider's subject
        std::string email;
        bool operator==(const ProviderEntry&) const = default;
    };
    struct User {
        std::string uid;
        std::string email;
        std::string displayName;
        std::vector<ProviderEntry> providers;  // in the order they were linked
        bool operator==(const User&) const = default;
    };
    struct ProviderToken {
        std::string token;
        std::string subject;
        std::string email;
        int64_t expiresAt = 0;
    };
    struct Session {
        std::string session;  // the secret itself: goes to the client, never to a log
        User user;
    };
    struct Credential {
        std::string providerId;
        std::string token;
        std::string rawNonce;  // Apple only
    };
    template <typename T>
    struct Result {
        std::optional<T> value;
        Refusal refusal = Refusal::None;
    };

    static constexpr int64_t kProviderTokenLifetime = 3600;
    static constexpr int64_t kSessionLifetime = 30 * 24 * 3600;
    static constexpr size_t kMaxTokenLength = 2048;
    static constexpr size_t kMaxNonceLength = 128;
    static constexpr size_t kMaxEmailLength = 254;

    explicit AccountStore(BackendDatabase& database) : database(database) {}

    static bool IsKnownProvider(std::string_view providerId);
    // A local test identity's name: 1 to 64 letters, digits, ".", "-" or "_".
    static bool IsIdentityName(std::string_view name);

    // The identity provider's sign-in of a local test identity. `nonceHash` (Apple: 64 lower-case hex digits) is
    // carried in the token.
    Result<ProviderToken> IssueProviderToken(std::string_view providerId, std::string_view identity,
                                             std::string_view nonceHash, int64_t now);
    // Whether a provider account of that subject has been signed in here: "Authorized", or "NotFound".
    std::string CredentialState(std::string_view providerId, std::string_view subject);

    // Signs in with a provider credential: the user linked to that provider account, or a new user for it.
    Result<Session> SignIn(const Credential& credential, int64_t now);
    Result<User> Reload(std::string_view session, int64_t now);
    Result<User> Link(std::string_view session, const Credential& credential, int64_t now);
    Result<User> Unlink(std::string_view session, std::string_view providerId, int64_t now);
    Result<User> UpdateEmail(std::string_view session, std::string_view email, int64_t now);
    Refusal Delete(std::string_view session, int64_t now);
    void SignOut(std::string_view session);

private:
    struct TokenClaims {
        std::string providerId;
        std::string subject;
        std::string email;
        std::string name;
    };
    std::optional<std::string> SigningKey();
    Result<TokenClaims> Verify(const Credential& credential, int64_t now);
    std::optional<std::string> SessionUser(std::string_view session, int64_t now);
    std::optional<User> LoadUser(std::string_view uid);

    BackendDatabase& database;
    std::optional<std::string> signingKey;
};

}  // namespace Korvel::Services::Backend
