#pragma once

#include <string>
#include <vector>

#include "platform/engine/Task.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Stage {

// The match's stage as the match root drives it: load the stage scene, set it up, place the players, and the
// per-frame work. This form is the stand-in the match flow needs until the stage subsystem exists: its stage is
// ready as soon as it is asked for (after one frame, as a real load would be), and a test can make either step
// fail. Made and owned by the GameplayController. Main thread only.
class StageController {
public:
    explicit StageController(Gameplay::GameplayController* gameplayController)
        : gameplayController(gameplayController) {}

    // Loads the stage scene named `stageName` (empty: the match's stage is not known yet; the stand-in loads
    // nothing). Completes on a later frame.
    Engine::Task<> LoadMap(std::string stageName);
    // True once the stage is set up (the procedural stage: after the master's layout was applied).
    Engine::Task<bool> SetupMap();
    void SetPlayerToSpawnPoint(const std::vector<Players::PlayerController*>& players);
    void UpdateLogic() { ++updateCount; }
    void Dispose() { isDisposed = true; }

    // What the stand-in reports and what it was asked.
    bool failSetup = false;
    const std::string& LoadedStageName() const { return loadedStageName; }
    int SpawnedPlayerCount() const { return spawnedPlayerCount; }
    int UpdateCount() const { return updateCount; }
    bool IsDisposed() const { return isDisposed; }

private:
    Gameplay::GameplayController* gameplayController;
    std::string loadedStageName;
    int spawnedPlayerCount = 0;
    int updateCount = 0;
    bool isDisposed = false;
};

}  // namespace Korvel::Hushling::Stage
