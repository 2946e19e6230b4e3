#include "game/stage/controller/StageController.h"

namespace Korvel::Hushling::Stage {

// Both steps decide before their one-frame wait and touch nothing afterwards, so a match root that ends while
// they wait leaves nothing to resume into.
Engine::Task<> StageController::LoadMap(std::string stageName) {
    loadedStageName = std::move(stageName);
    co_await Engine::Yield();
}

Engine::Task<bool> StageController::SetupMap() {
    const bool ready = !failSetup;
    co_await Engine::Yield();
    co_return ready;
}

void StageController::SetPlayerToSpawnPoint(const std::vector<Players::PlayerController*>& players) {
    spawnedPlayerCount = static_cast<int>(players.size());
}

}  // namespace Korvel::Hushling::Stage
