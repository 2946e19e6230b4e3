#pragma once

#include "platform/engine/Event.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::FetchConfig {

// The start-up fetch: remote configuration, log channels, the version and maintenance gate, game data and
// language. This first form runs on the built-in configuration (no hosted service, always supported, never in
// maintenance); the start-up issue adds the environment configuration, the backend and hub connection and the
// API token.
class FetchConfigController {
public:
    explicit FetchConfigController(MainGame::GameController* root) : gameController(root) {}

    // Raised once per successful fetch, just before FetchConfig reports true.
    Engine::Event<> FetchConfigCompleted;

    Engine::Task<bool> FetchConfig();
    void ApplyLanguageSettings();

private:
    MainGame::GameController* gameController;
};

}  // namespace Korvel::Hushling::FetchConfig
