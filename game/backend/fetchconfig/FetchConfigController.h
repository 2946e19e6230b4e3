#pragma once

#include "platform/engine/Event.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::FetchConfig {

// The start-up fetch, on the built-in configuration: it activates the remote-configuration component, waits for
// the game data to be read and applies the player's language, moving the loading bar on the way. The version is
// always supported and the game never in maintenance; no environment configuration, backend or hub connection or
// API token is fetched here.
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
