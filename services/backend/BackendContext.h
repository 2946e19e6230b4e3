#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "services/backend/BackendSettings.h"

namespace Korvel::Services::Backend {

class BackendDatabase;
class HubServer;
class MatchResults;
class TokenStore;
struct GameCatalogue;

// Unix seconds from the settings' clock, or the system clock when none is set.
int64_t UnixSeconds(const BackendSettings& settings);

// What the endpoints work with. Owned by the server; valid while it runs; used on the thread that answers requests,
// but for Log, NowMillis and the settings, which any of the server's threads may use.
struct BackendContext {
    const BackendSettings& settings;
    BackendDatabase& database;
    TokenStore& tokens;
    const GameCatalogue& catalogue;
    // The loot-box draws (BackendSettings::randomSeed).
    std::mt19937_64 random{};
    // The push hub on the same port; null when the server runs without one.
    HubServer* hub = nullptr;
    // SHA-256 of the credential, user name and access password of the settings, made once: create-token hashes
    // only what the client sent to compare it in constant time.
    std::array<unsigned char, 32> credentialDigest{};
    std::array<unsigned char, 32> usernameDigest{};
    std::array<unsigned char, 32> passwordDigest{};
    mutable std::mutex logMutex;
    // The score reports of matches not settled yet, with their held answers (MatchController); on the answering
    // strand. Made when the endpoints are registered.
    std::shared_ptr<MatchResults> matchResults;

    // Unix seconds from the settings' clock (the system clock when none is set).
    int64_t NowSeconds() const;
    // The envelope's "server_time": Unix milliseconds.
    int64_t NowMillis() const;
    void Log(BackendLogLevel level, std::string_view line) const;
    // Whether a line of this level would be logged: callers skip building one that would not.
    bool Logs(BackendLogLevel level) const { return settings.logger && level >= settings.logLevel; }
};

// Seeds the context's random engine from the settings' seed, or from the system's random source.
void SeedRandom(BackendContext& context);
// Fills the context's digests of the settings' secrets.
void DigestSecrets(BackendContext& context);

}  // namespace Korvel::Services::Backend
