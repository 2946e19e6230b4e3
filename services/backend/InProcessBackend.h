#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/BackendSettings.h"
#include "services/backend/HttpExchange.h"

namespace Korvel::Services::Backend {

class BackendDatabase;
class Router;
class TokenStore;
struct BackendContext;
struct GameCatalogue;

// A backend without a server or sockets: an in-memory database and the server's endpoints behind the session's
// request handling, for feeding raw HTTP bytes through ServeBytes in tests and fuzzing.
class InProcessBackend {
public:
    // Throws std::runtime_error when the in-memory database or the game data cannot be opened. `settings.dataFolder` is ignored.
    explicit InProcessBackend(BackendSettings settings);
    ~InProcessBackend();
    InProcessBackend(const InProcessBackend&) = delete;
    InProcessBackend& operator=(const InProcessBackend&) = delete;

    std::vector<ServedExchange> Serve(std::string_view bytes);
    // What the server's sweep timer does: forms the groups the match queue allows at the settings' clock.
    void SweepMatchQueue();
    // What the same timer does for score reports: refuses those whose match's settle window has passed.
    void SweepMatchResults();
    // Rows the database changed so far.
    int64_t DatabaseChanges() const;
    // The database itself, for tests that look into it or make its writes fail.
    BackendDatabase& Database() { return *database; }
    const BackendSettings& Settings() const { return settings; }

private:
    BackendSettings settings;
    std::unique_ptr<BackendDatabase> database;
    std::unique_ptr<GameCatalogue> catalogue;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<BackendContext> context;
    std::unique_ptr<Router> router;
    std::unique_ptr<SessionShared> shared;
};

}  // namespace Korvel::Services::Backend
