#pragma once

#include <cstdint>
#include <random>

#include "services/backend/BackendSettings.h"

namespace Korvel::Services::Backend {

class BackendDatabase;
class HubServer;
class TokenStore;
struct GameCatalogue;

// Unix seconds from the settings' clock, or the system clock when none is set.
int64_t UnixSeconds(const BackendSettings& settings);

// What the endpoints work with. Owned by the server; valid while it runs; server thread only.
struct BackendContext {
    const BackendSettings& settings;
    BackendDatabase& database;
    TokenStore& tokens;
    const GameCatalogue& catalogue;
    // The loot-box draws (BackendSettings::randomSeed).
    std::mt19937_64 random{};
    // The push hub on the same port; null when the server runs without one.
    HubServer* hub = nullptr;

    // Unix seconds from the settings' clock (the system clock when none is set).
    int64_t NowSeconds() const;
    // The envelope's "server_time": Unix milliseconds.
    int64_t NowMillis() const;
    void Log(BackendLogLevel level, std::string_view line) const;
};

// Seeds the context's random engine from the settings' seed, or from the system's random source.
void SeedRandom(BackendContext& context);

}  // namespace Korvel::Services::Backend
