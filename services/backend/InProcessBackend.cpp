/*
 * Builds a whole backend in memory and answers raw request bytes by direct calls. Construction
 * goes from the database and game data through the token store to the context, then the router and
 * its endpoints, each step using the ones before; requests and sweeps then work on that shared
 * context.
 */
#include "services/backend/InProcessBackend.h"

#include <stdexcept>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/BackendSession.h"
#include "services/backend/Endpoints.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/MatchController.h"
#include "services/backend/MatchQueue.h"
#include "services/backend/Router.h"
#include "services/backend/TokenStore.h"

namespace Korvel::Services::Backend {

InProcessBackend::InProcessBackend(BackendSettings settingsIn) : settings(std::move(settingsIn)) {
    // Cleared before the catalogue is loaded, so that it sees no data folder either.
    settings.dataFolder.clear();
    std::string error;
    database = BackendDatabase::Open("", error);
    if (database == nullptr) {
        throw std::runtime_error("InProcessBackend: " + error);
    }
    catalogue = GameCatalogue::Load(settings, error);
    if (catalogue == nullptr) {
        throw std::runtime_error("InProcessBackend: " + error);
    }
    // The clock reads this object's settings at each call, so the store must not outlive the
    // object.
    tokens = std::make_unique<TokenStore>(
        *database, [this] { return UnixSeconds(settings); }, settings.tokenLifetimeSeconds);
    context.reset(new BackendContext{settings, *database, *tokens, *catalogue});
    SeedRandom(*context);
    DigestSecrets(*context);
    router = std::make_unique<Router>(*context);
    RegisterEndpoints(*router, *context);
    shared.reset(new SessionShared{settings, *context, *router});
}

// Defined here because the unique pointers need the complete types, which the header only
// declares.
InProcessBackend::~InProcessBackend() = default;

void InProcessBackend::SweepMatchQueue() {
    MatchQueue::Sweep(*context);
}

void InProcessBackend::SweepMatchResults() {
    MatchController::SweepResults(*context);
}

int64_t InProcessBackend::DatabaseChanges() const {
    return database->TotalChanges();
}

std::vector<ServedExchange> InProcessBackend::Serve(std::string_view bytes) {
    return ServeBytes(bytes, *shared);
}

}  // namespace Korvel::Services::Backend
