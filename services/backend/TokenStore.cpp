/*
 * Tokens live as rows of api_tokens, found by the SHA-256 hex of the token. Issue writes a row,
 * Verify looks one up and PurgeExpired removes those past their time, with the injected clock
 * deciding what "now" is. ParseBearerToken stands apart from the store and extracts the token text
 * that Verify expects.
 */
#include "services/backend/TokenStore.h"

#include <algorithm>
#include <cctype>

#include "services/backend/BackendDatabase.h"
#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

TokenStore::TokenStore(BackendDatabase& database, std::function<int64_t()> clock, int64_t lifetimeSeconds)
    : database(database), clock(std::move(clock)), lifetimeSeconds(lifetimeSeconds) {}

std::optional<TokenStore::IssuedToken> TokenStore::Issue() {
    const std::optional<std::string> token = Secrets::RandomHex(32);
    if (!token) {
        return std::nullopt;
    }
    const int64_t now = clock();
    IssuedToken issued{*token, now + lifetimeSeconds};
    Statement insert(database, "INSERT INTO api_tokens (token_hash, issued_at, expires_at) VALUES (?1, ?2, ?3)");
    // The token is handed out only after its row was written; a token returned despite a failed
    // insert would be refused by Verify.
    insert.Bind(1, Secrets::Sha256Hex(issued.token)).Bind(2, now).Bind(3, issued.expiresAt).Step();
    if (insert.Failed()) {
        return std::nullopt;
    }
    return issued;
}

bool TokenStore::PurgeExpired() {
    // The boundary matches Verify: a token issued at 1000 with a lifetime of 60 expires at 1060,
    // is accepted at 1059, and from 1060 on is both refused and deleted. Verification therefore
    // does not depend on when the purge runs.
    Statement purge(database, "DELETE FROM api_tokens WHERE expires_at <= ?1");
    return purge.Bind(1, clock()).Run();
}

bool TokenStore::Verify(std::string_view token) {
    // Issued tokens have 64 characters, so longer text than 256 is turned away before it costs a
    // hash and a query.
    if (token.empty() || token.size() > 256) {
        return false;
    }
    // Looked up by digest: what an attacker controls never meets the stored values byte by byte.
    Statement select(database, "SELECT expires_at FROM api_tokens WHERE token_hash = ?1");
    select.Bind(1, Secrets::Sha256Hex(token));
    return select.Step() && select.ColumnInt(0) > clock();
}

std::optional<std::string_view> ParseBearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "bearer ";
    // The length test comes first because std::equal reads seven characters of the header. The
    // result is a view into the argument, so the header must outlive it. "Bearer   abc " gives
    // "abc".
    if (authorization.size() <= kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(),
                    [](unsigned char a, unsigned char b) { return a == std::tolower(b); })) {
        return std::nullopt;
    }
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') {
        token.remove_prefix(1);
    }
    while (!token.empty() && token.back() == ' ') {
        token.remove_suffix(1);
    }
    if (token.empty()) {
        return std::nullopt;
    }
    return token;
}

}  // namespace Korvel::Services::Backend
