#pragma once

#include "platform/engine/Event.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {
class GameController;
class LoadingController;
}  // namespace Korvel::Hushling::MainGame

namespace Korvel::Hushling::FetchConfig {

// The start-up fetch: waits for the remote-configuration client, fetches the configuration, applies the accepted
// log channels, stops at maintenance or an unsupported app version, loads the game data and the language and
// checks the data, moving the loading bar by 0.2, 0.5, 0.2 and 0.1. Made by the application root. Main thread
// only.
class FetchConfigController {
public:
    explicit FetchConfigController(MainGame::GameController* root);

    // Raised once per successful fetch, just before FetchConfig answers true.
    Engine::Event<> FetchConfigCompleted;

    // True when the game may go on to sign in. A run cancelled (CancelRunning) answers false at its next wait,
    // with WasCancelled() true.
    Engine::Task<bool> FetchConfig();
    // Ends a running FetchConfig at its next frame: a restart during the fetch starts a fresh one instead of
    // leaving this one waiting on a cleared configuration.
    void CancelRunning() { ++runId; }
    bool WasCancelled() const { return lastRunCancelled; }
    void VerifyData();
    void ApplyLanguageSettings();
    bool IsValidData() const { return isValidData; }

private:
    MainGame::GameController* gameController;
    MainGame::LoadingController* loadingController;
    bool isValidData = false;
    unsigned runId = 0;
    bool lastRunCancelled = false;
};

}  // namespace Korvel::Hushling::FetchConfig
