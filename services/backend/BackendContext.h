#pragma once

#include <cstdint>

#include "services/backend/BackendSettings.h"

namespace Korvel::Services::Backend {

class BackendDatabase;
class TokenStore;

// Unix seconds from the settings' clock, or the system clock when none is set.
int64_t UnixSeconds(const BackendSettings& settings);

// What the endpoints work with. Owned by the server; valid while it runs; server thread only.
struct BackendContext {
    const BackendSettings& settings;
    BackendDatabase& database;
    TokenStore& tokens;

    // Unix seconds from the settings' clock (the system clock when none is set).
    int64_t NowSeconds() const;
    // The envelope's "server_time": Unix milliseconds.
    int64_t NowMillis() const;
    void Log(BackendLogLevel level, std::string_view line) const;
};

}  // namespace Korvel::Services::Backend
