/*
 * Issues signed provider tokens, checks them, and keeps the users, provider entries and sessions
 * they lead to in the database. IssueProviderToken signs the claims and records a row for the
 * token; SignIn and Link pass the returned token through Verify, which needs both the signature
 * and that row. SignIn hands out a session, and the later calls turn it back into a uid through
 * SessionUser before they read or change anything. Signing and checking share the key that
 * SigningKey loads once and caches. Changes to several tables run in a transaction, and a failure
 * comes back as a Refusal with no value.
 */
#include "services/backend/AccountStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>

#include <nlohmann/json.hpp>

#include "services/backend/BackendDatabase.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

namespace {

constexpr std::string_view kTokenPrefix = "v1.";
constexpr std::string_view kApple = "apple.com";

// Writes two lower-case digits a byte, high half first: 'K' is 0x4B and gives "4b". The loop
// variable is unsigned so that bytes from 0x80 up do not become negative table indexes.
std::string ToHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 0x0F]);
    }
    return hex;
}

// The inverse of ToHex: "4b" gives 4 * 16 + 11 = 75, which is 'K'. An odd length, an upper-case
// digit or any other character gives nullopt, while empty input gives an empty string.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

bool IsLowerHex(std::string_view text, size_t length) {
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Gives 64 hex digits, the length Verify demands of a signature. The key is used as the text it is
// stored as; its hex digits are not turned back into bytes.
std::string HmacHex(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// A shape check only: exactly one '@' with something on both sides, and printable ASCII without
// spaces. "a@b" passes; "@b", "a@" and "a@b@c" do not.
bool IsEmail(std::string_view email) {
    if (email.empty() || email.size() > AccountStore::kMaxEmailLength)
        return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == email.size() || email.find('@', at + 1) != email.npos)
        return false;
    for (unsigned char c : email)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

}  // namespace

// These strings reach clients as error codes, so changing one changes the protocol.
std::string_view AccountStore::Reason(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "";
        case Refusal::BadInput:
            return "bad-input";
        case Refusal::UnknownProvider:
            return "unknown-provider";
        case Refusal::InvalidToken:
            return "invalid-token";
        case Refusal::TokenExpired:
            return "token-expired";
        case Refusal::ProviderMismatch:
            return "provider-mismatch";
        case Refusal::NonceMismatch:
            return "nonce-mismatch";
        case Refusal::InvalidSession:
            return "invalid-session";
        case Refusal::ProviderLinked:
            return "provider-already-linked";
        case Refusal::CredentialInUse:
            return "credential-already-in-use";
        case Refusal::ProviderNotLinked:
            return "no-such-provider";
        case Refusal::LastProvider:
            return "last-provider";
        case Refusal::Storage:
            return "internal-error";
    }
    return "internal-error";
}

bool AccountStore::IsKnownProvider(std::string_view providerId) {
    return providerId == "facebook.com" || providerId == "google.com" || providerId == kApple;
}

bool AccountStore::IsIdentityName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_'))
            return false;
    return true;
}

// Returns the cached key, else the stored one, else makes and stores a new one. Once cached, the
// key is not read again for the life of this object, so a change to the row goes unnoticed until
// then.
std::optional<std::string> AccountStore::SigningKey() {
    if (signingKey)
        return signingKey;
    {
        Statement select(database, "SELECT signing_key FROM account_keys WHERE id = 1");
        if (select.Step())
            return signingKey = select.ColumnText(0);
        // Tells a failed query from a missing row; only a missing row may lead to making a new
        // key.
        if (select.Failed())
            return std::nullopt;
    }
    const std::optional<std::string> fresh = Secrets::RandomHex(32);
    if (!fresh)
        return std::nullopt;
    // If a row with id 1 has appeared meanwhile, the insert leaves it alone. The key is then read
    // back instead of taken from fresh, so that the stored key is the one used for signing.
    Statement insert(database, "INSERT OR IGNORE INTO account_keys (id, signing_key) VALUES (1, ?1)");
    if (!insert.Bind(1, *fresh).Run())
        return std::nullopt;
    Statement select(database, "SELECT signing_key FROM account_keys WHERE id = 1");
    if (!select.Step())
        return std::nullopt;
    return signingKey = select.ColumnText(0);
}

AccountStore::Result<AccountStore::ProviderToken> AccountStore::IssueProviderToken(std::string_view providerId,
                                                                                   std::string_view identity,
                                                                                   std::string_view nonceHash,
                                                                                   int64_t now) {
    if (!IsKnownProvider(providerId))
        return {std::nullopt, Refusal::UnknownProvider};
    // The nonce hash may be empty except for Apple, since Verify will later require a raw nonce
    // that matches it. When given, it must be 64 lower-case hex digits, the form Sha256Hex results
    // are compared in.
    if (!IsIdentityName(identity) || (!nonceHash.empty() && !IsLowerHex(nonceHash, 64)) ||
        (providerId == kApple && nonceHash.empty()))
        return {std::nullopt, Refusal::BadInput};
    const std::optional<std::string> key = SigningKey();
    const std::optional<std::string> tokenId = Secrets::RandomHex(16);
    if (!key || !tokenId)
        return {std::nullopt, Refusal::Storage};
    ProviderToken issued;
    // The same identity is the same provider account on every sign-in, a different one at each provider.
    issued.subject = Secrets::Sha256Hex(std::string(providerId) + ":" + std::string(identity)).substr(0, 24);
    issued.email = std::string(identity) + "@" + std::string(providerId.substr(0, providerId.find('.'))) + ".local";
    issued.expiresAt = now + kProviderTokenLifetime;
    // Verify reads these claims by name and refuses a token that lacks one or has it in another
    // type, so both places must change together. The nonce is present even when empty for that
    // reason.
    nlohmann::json claims = {{"jti", *tokenId}, {"p", providerId},      {"sub", issued.subject},
                             {"email", issued.email}, {"name", identity}, {"exp", issued.expiresAt},
                             {"nonce", nonceHash}};
    // The signature covers the prefix as well as the payload. Hex holds no dots, so the last dot
    // in the finished token is the one before the signature.
    const std::string body = std::string(kTokenPrefix) + ToHex(claims.dump());
    issued.token = body + "." + HmacHex(*key, body);
    // Without this row Verify would refuse the token despite its good signature, so the token is
    // handed out only once the row is written.
    Statement insert(database,
                     "INSERT INTO account_provider_tokens (token_id, provider, subject, issued_at, expires_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!insert.Bind(1, *tokenId).Bind(2, providerId).Bind(3, issued.subject).Bind(4, now).Bind(5, issued.expiresAt)
             .Run())
        return {std::nullopt, Refusal::Storage};
    return {std::move(issued), Refusal::None};
}

// Looks for any token issued for this provider and subject, expired ones included; it does not ask
// whether an account is linked.
std::string AccountStore::CredentialState(std::string_view providerId, std::string_view subject) {
    Statement select(database, "SELECT 1 FROM account_provider_tokens WHERE provider = ?1 AND subject = ?2 LIMIT 1");
    return select.Bind(1, providerId).Bind(2, subject).Step() ? "Authorized" : "NotFound";
}

// Checks a credential and returns the claims it carries. The payload is not parsed until the
// signature holds, and expiry and the stored row are checked after that. The refusals depend on
// this order: a forged token is invalid-token whatever provider or expiry it claims.
AccountStore::Result<AccountStore::TokenClaims> AccountStore::Verify(const Credential& credential, int64_t now) {
    if (!IsKnownProvider(credential.providerId))
        return {std::nullopt, Refusal::UnknownProvider};
    // The size limits come first, so an oversized token is not hashed or parsed. Searching
    // backwards from position 0 can only match at the start, which makes this a prefix test.
    if (credential.token.size() > kMaxTokenLength || credential.rawNonce.size() > kMaxNonceLength ||
        credential.token.rfind(kTokenPrefix, 0) != 0)
        return {std::nullopt, Refusal::InvalidToken};
    const size_t dot = credential.token.rfind('.');
    // The prefix is 3 characters long, so "v1.abc" (last dot at 2) has no signature part and
    // "v1..abc" (last dot at 3) has an empty payload; both are refused. In "v1.7b7d.<signature>"
    // the dot is at 7 and the body is "v1.7b7d".
    if (dot <= kTokenPrefix.size())
        return {std::nullopt, Refusal::InvalidToken};
    const std::string_view body = std::string_view(credential.token).substr(0, dot);
    const std::string_view signature = std::string_view(credential.token).substr(dot + 1);
    const std::optional<std::string> key = SigningKey();
    if (!key)
        return {std::nullopt, Refusal::Storage};
    if (!IsLowerHex(signature, 64) || !Secrets::ConstantTimeEquals(signature, HmacHex(*key, body)))
        return {std::nullopt, Refusal::InvalidToken};
    const std::optional<std::string> payload = FromHex(body.substr(kTokenPrefix.size()));
    // Parsing with exceptions off gives a discarded value for bad JSON, and a payload that is not
    // hex is given the same value. It is not an object, so the claim reader below finds nothing
    // and the token is refused.
    const nlohmann::json claims =
        payload ? nlohmann::json::parse(*payload, nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
    auto text = [&](const char* name) -> std::optional<std::string> {
        // The contains test has to precede the lookup, because operator[] on a const json needs
        // the key to exist.
        if (!claims.is_object() || !claims.contains(name) || !claims[name].is_string())
            return std::nullopt;
        return claims[name].get<std::string>();
    };
    const auto tokenId = text("jti"), provider = text("p"), subject = text("sub"), email = text("email"),
               name = text("name"), nonce = text("nonce");
    // The text claims are tested first; once they are found, claims is known to be an object and
    // exp can be looked up.
    if (!tokenId || !provider || !subject || !email || !name || !nonce || !claims.contains("exp") ||
        !claims["exp"].is_number_integer())
        return {std::nullopt, Refusal::InvalidToken};
    if (*provider != credential.providerId)
        return {std::nullopt, Refusal::ProviderMismatch};
    // The expiry second itself is too late: a token issued at 1000 expires at 4600, passes at 4599
    // and is refused at 4600.
    if (claims["exp"].get<int64_t>() <= now)
        return {std::nullopt, Refusal::TokenExpired};
    // The row must agree with the signed claims on provider and subject. Its own expiry is checked
    // too, so deleting the row or shortening its expiry ends a token early.
    Statement select(database,
                     "SELECT provider, subject, expires_at FROM account_provider_tokens WHERE token_id = ?1");
    if (!select.Bind(1, *tokenId).Step() || select.ColumnText(0) != *provider || select.ColumnText(1) != *subject)
        return {std::nullopt, Refusal::InvalidToken};
    if (select.ColumnInt(2) <= now)
        return {std::nullopt, Refusal::TokenExpired};
    // The token holds the hash and the client sends the raw nonce, so the raw one is hashed before
    // comparing. An empty raw nonce is refused outright; for the other providers the nonce claim
    // is not compared.
    if (credential.providerId == kApple &&
        (credential.rawNonce.empty() || !Secrets::ConstantTimeEquals(Secrets::Sha256Hex(credential.rawNonce), *nonce)))
        return {std::nullopt, Refusal::NonceMismatch};
    return {TokenClaims{*provider, *subject, *email, *name}, Refusal::None};
}

std::optional<std::string> AccountStore::SessionUser(std::string_view session, int64_t now) {
    if (!IsLowerHex(session, 64))
        return std::nullopt;
    // Looked up by its digest: the secret itself is never compared or stored.
    Statement select(database, "SELECT uid FROM account_sessions WHERE session_hash = ?1 AND expires_at > ?2");
    // A session expiring at exactly now no longer matches. Callers get the same nullopt for a
    // malformed, unknown or expired session and answer invalid-session to each.
    if (!select.Bind(1, Secrets::Sha256Hex(session)).Bind(2, now).Step())
        return std::nullopt;
    return select.ColumnText(0);
}

std::optional<AccountStore::User> AccountStore::LoadUser(std::string_view uid) {
    Statement select(database, "SELECT uid, email, display_name FROM account_users WHERE uid = ?1");
    if (!select.Bind(1, uid).Step())
        return std::nullopt;
    User user{select.ColumnText(0), select.ColumnText(1), select.ColumnText(2), {}};
    Statement entries(database,
                      "SELECT provider, subject, email FROM account_providers WHERE uid = ?1 ORDER BY position");
    entries.Bind(1, uid);
    while (entries.Step())
        user.providers.push_back({entries.ColumnText(0), entries.ColumnText(1), entries.ColumnText(2)});
    // The loop also stops on a failed query. Without this check a partial provider list would pass
    // as complete, and Unlink decides by its length whether a provider may go.
    if (entries.Failed())
        return std::nullopt;
    return user;
}

// Finds or creates the user for a verified token and opens a session. The token's email and name
// are used only for a new user; an existing one keeps its own, including an address set through
// UpdateEmail.
AccountStore::Result<AccountStore::Session> AccountStore::SignIn(const Credential& credential, int64_t now) {
    const Result<TokenClaims> claims = Verify(credential, now);
    if (!claims.value)
        return {std::nullopt, claims.refusal};
    Transaction transaction(database);
    if (!transaction.Began())
        return {std::nullopt, Refusal::Storage};
    std::string uid;
    {
        Statement select(database, "SELECT uid FROM account_providers WHERE provider = ?1 AND subject = ?2");
        if (select.Bind(1, claims.value->providerId).Bind(2, claims.value->subject).Step())
            uid = select.ColumnText(0);
    }
    // No entry has this provider account, so a user and its first entry are created together, at
    // position 0. Both inserts belong to the transaction, so a user is not committed without a
    // provider entry.
    if (uid.empty()) {
        const std::optional<std::string> fresh = Secrets::RandomHex(14);
        if (!fresh)
            return {std::nullopt, Refusal::Storage};
        uid = *fresh;
        Statement user(database,
                       "INSERT INTO account_users (uid, email, display_name, created_at) VALUES (?1, ?2, ?3, ?4)");
        Statement entry(database,
                        "INSERT INTO account_providers (uid, provider, subject, email, position) "
                        "VALUES (?1, ?2, ?3, ?4, 0)");
        if (!user.Bind(1, uid).Bind(2, claims.value->email).Bind(3, claims.value->name).Bind(4, now).Run() ||
            !entry.Bind(1, uid).Bind(2, claims.value->providerId).Bind(3, claims.value->subject)
                 .Bind(4, claims.value->email).Run())
            return {std::nullopt, Refusal::Storage};
    }
    const std::optional<std::string> session = Secrets::RandomHex(32);
    if (!session)
        return {std::nullopt, Refusal::Storage};
    // Only the digest is stored, so the raw session must be returned from this call; it cannot be
    // read back later.
    Statement insert(database, "INSERT INTO account_sessions (session_hash, uid, expires_at) VALUES (?1, ?2, ?3)");
    if (!insert.Bind(1, Secrets::Sha256Hex(*session)).Bind(2, uid).Bind(3, now + kSessionLifetime).Run())
        return {std::nullopt, Refusal::Storage};
    // Loaded before the commit, so a user that cannot be read fails the whole sign-in, and the
    // session goes to the client only after its row is committed.
    std::optional<User> user = LoadUser(uid);
    if (!user || !transaction.Commit())
        return {std::nullopt, Refusal::Storage};
    return {Session{*session, std::move(*user)}, Refusal::None};
}

AccountStore::Result<AccountStore::User> AccountStore::Reload(std::string_view session, int64_t now) {
    const std::optional<std::string> uid = SessionUser(session, now);
    if (!uid)
        return {std::nullopt, Refusal::InvalidSession};
    std::optional<User> user = LoadUser(*uid);
    // Moving from an optional leaves it engaged, so testing user after the move still tells
    // whether a user was loaded.
    return {std::move(user), user ? Refusal::None : Refusal::InvalidSession};
}

AccountStore::Result<AccountStore::User> AccountStore::Link(std::string_view session, const Credential& credential,
                                                            int64_t now) {
    const std::optional<std::string> uid = SessionUser(session, now);
    if (!uid)
        return {std::nullopt, Refusal::InvalidSession};
    const Result<TokenClaims> claims = Verify(credential, now);
    if (!claims.value)
        return {std::nullopt, claims.refusal};
    Transaction transaction(database);
    if (!transaction.Began())
        return {std::nullopt, Refusal::Storage};
    {
        // First asks who owns this provider account: the same user gives provider-already-linked,
        // another gives credential-already-in-use. The second query then catches a user who
        // already has a different account at that provider, which keeps it to one entry per
        // provider.
        Statement owner(database, "SELECT uid FROM account_providers WHERE provider = ?1 AND subject = ?2");
        if (owner.Bind(1, claims.value->providerId).Bind(2, claims.value->subject).Step())
            return {std::nullopt, owner.ColumnText(0) == *uid ? Refusal::ProviderLinked : Refusal::CredentialInUse};
        Statement mine(database, "SELECT 1 FROM account_providers WHERE uid = ?1 AND provider = ?2");
        if (mine.Bind(1, *uid).Bind(2, claims.value->providerId).Step())
            return {std::nullopt, Refusal::ProviderLinked};
    }
    // The new entry goes after the user's highest position: with 0 and 2 in use it gets 3, and
    // with none, -1 + 1 = 0. Gaps left by Unlink do not matter, as positions only set the order.
    Statement insert(database,
                     "INSERT INTO account_providers (uid, provider, subject, email, position) VALUES (?1, ?2, ?3, ?4, "
                     "(SELECT COALESCE(MAX(position), -1) + 1 FROM account_providers WHERE uid = ?1))");
    if (!insert.Bind(1, *uid).Bind(2, claims.value->providerId).Bind(3, claims.value->subject)
             .Bind(4, claims.value->email).Run())
        return {std::nullopt, Refusal::Storage};
    std::optional<User> user = LoadUser(*uid);
    if (!user || !transaction.Commit())
        return {std::nullopt, Refusal::Storage};
    return {std::move(user), Refusal::None};
}

AccountStore::Result<AccountStore::User> AccountStore::Unlink(std::string_view session, std::string_view providerId,
                                                              int64_t now) {
    const std::optional<std::string> uid = SessionUser(session, now);
    if (!uid)
        return {std::nullopt, Refusal::InvalidSession};
    if (!IsKnownProvider(providerId))
        return {std::nullopt, Refusal::UnknownProvider};
    std::optional<User> user = LoadUser(*uid);
    if (!user)
        return {std::nullopt, Refusal::InvalidSession};
    bool linked = false;
    for (const ProviderEntry& entry : user->providers)
        linked = linked || entry.providerId == providerId;
    // Tested before the count, so a user with one entry who names another provider hears
    // no-such-provider and not last-provider.
    if (!linked)
        return {std::nullopt, Refusal::ProviderNotLinked};
    if (user->providers.size() < 2)
        return {std::nullopt, Refusal::LastProvider};
    Statement remove(database, "DELETE FROM account_providers WHERE uid = ?1 AND provider = ?2");
    if (!remove.Bind(1, *uid).Bind(2, providerId).Run())
        return {std::nullopt, Refusal::Storage};
    // Loaded again because the copy above still lists the removed provider.
    user = LoadUser(*uid);
    return {std::move(user), user ? Refusal::None : Refusal::Storage};
}

AccountStore::Result<AccountStore::User> AccountStore::UpdateEmail(std::string_view session, std::string_view email,
                                                                   int64_t now) {
    const std::optional<std::string> uid = SessionUser(session, now);
    if (!uid)
        return {std::nullopt, Refusal::InvalidSession};
    if (!IsEmail(email))
        return {std::nullopt, Refusal::BadInput};
    // Changes only the user's own address; the linked provider entries keep the emails from their
    // tokens.
    Statement update(database, "UPDATE account_users SET email = ?2 WHERE uid = ?1");
    if (!update.Bind(1, *uid).Bind(2, email).Run())
        return {std::nullopt, Refusal::Storage};
    std::optional<User> user = LoadUser(*uid);
    return {std::move(user), user ? Refusal::None : Refusal::Storage};
}

AccountStore::Refusal AccountStore::Delete(std::string_view session, int64_t now) {
    const std::optional<std::string> uid = SessionUser(session, now);
    if (!uid)
        return Refusal::InvalidSession;
    Transaction transaction(database);
    if (!transaction.Began())
        return Refusal::Storage;
    // Ends all the user's sessions, not just the calling one, and removes the user row last, after
    // the rows that carry its uid. Issued token rows stay, so CredentialState still answers
    // Authorized, and a later sign-in with the same identity creates a new user with a new uid.
    for (const char* sql : {"DELETE FROM account_sessions WHERE uid = ?1", "DELETE FROM account_providers WHERE uid = ?1",
                            "DELETE FROM account_users WHERE uid = ?1"}) {
        Statement remove(database, sql);
        if (!remove.Bind(1, *uid).Run())
            return Refusal::Storage;
    }
    return transaction.Commit() ? Refusal::None : Refusal::Storage;
}

// Removes this one session and leaves the user's others alone. There is no expiry test, so an
// expired session's row goes too, and a malformed or unknown session changes nothing.
void AccountStore::SignOut(std::string_view session) {
    if (!IsLowerHex(session, 64))
        return;
    Statement remove(database, "DELETE FROM account_sessions WHERE session_hash = ?1");
    remove.Bind(1, Secrets::Sha256Hex(session)).Run();
}

}  // namespace Korvel::Services::Backend
