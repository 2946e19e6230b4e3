#pragma once

#include <string>

#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::MainGame {

// Scene loading for the application states.
class GameSceneHelper {
public:
    // Loads `sceneName` through the asset system (priority 100, activated on load) and gives the loaded scene, or
    // nullptr when the load failed (logged). For a multiplayer load the room's scene synchronisation is switched
    // off and the master's incoming room messages are held for the whole load; they are resumed whether the load
    // succeeds or fails, so a failed load never leaves the master deaf.
    static Engine::Task<Engine::Scene*> LoadSceneAsync(std::string sceneName, Engine::LoadSceneMode mode,
                                                       bool isMultiPlayerMode);
};

}  // namespace Korvel::Hushling::MainGame
