#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Services::Backend {

class BackendDatabase;

// Issues and checks the API tokens that every request but create-token carries as "Authorization: Bearer <token>".
// A token is 32 random bytes in hex; the database keeps only its SHA-256 with the issue and expiry times. Used on
// the thread that answers requests only; holds its database by reference (the server owns both).
class TokenStore {
public:
    struct IssuedToken {
        std::string token;      // the secret itself: goes to the client, never to a log
        int64_t expiresAt = 0;  // Unix seconds
    };

    // `clock` gives Unix seconds.
    TokenStore(BackendDatabase& database, std::function<int64_t()> clock, int64_t lifetimeSeconds);

    // A fresh token valid for the lifetime from now. Nothing when the random source or the database fails.
    std::optional<IssuedToken> Issue();
    // Deletes the tokens that have expired (the server does it on a timer); false when the database fails.
    bool PurgeExpired();
    // True for a token this store issued that has not expired.
    bool Verify(std::string_view token);
    int64_t Now() const { return clock(); }

private:
    BackendDatabase& database;
    std::function<int64_t()> clock;
    int64_t lifetimeSeconds;
};

// The token of an "Authorization" header value "Bearer <token>" (the scheme compared without regard to case);
// nothing for another scheme or an empty token.
std::optional<std::string_view> ParseBearerToken(std::string_view authorization);

}  // namespace Korvel::Services::Backend
