#pragma once

#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
class GenerateStageActionData;
}  // namespace Korvel::Hushling::GameMode
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Stage {

class DayCycleController;
class SpawnPointController;
class StageGenerator;

// The match's stage: loads the stage scene the match was started with (additively, replacing the one held),
// finds the stage's components in it, tells the loading barrier whether the stage is ready, and places the
// players on spawn points on entering PreGame. A fixed stage is ready once its spawn points and day cycle are
// found; the random stage once the master's layout (match event 3) has been built on this client. Made and owned
// by the GameplayController, one per match. Main thread only.
class StageController {
public:
    explicit StageController(Gameplay::GameplayController* gameplayController);
    ~StageController();
    StageController(const StageController&) = delete;
    StageController& operator=(const StageController&) = delete;

    // Raised after LoadMap found the stage's components.
    Engine::Event<> LoadMapFinished;

    // Loads the stage scene `map` (a StageId's StageName). An empty name loads nothing: the match has no stage.
    // A failed load or a missing component is logged and leaves the stage not ready.
    Engine::Task<> LoadMap(std::string map);
    // True when the stage is ready to play: a fixed stage once LoadMap found its spawn points and day cycle; the
    // random stage once its layout is set up, waited for until the match's verify time-out; a match without a
    // stage at once.
    Engine::Task<bool> SetupMap();
    // Every player on a spawn point of its team, in ordinal player-id order, the same on every client.
    void SetPlayerToSpawnPoint(const std::vector<Players::PlayerController*>& players);
    // The same on given spawn points.
    static void PlacePlayers(const std::vector<Players::PlayerController*>& players, SpawnPointController& spawns);
    void SetupStageEvent(std::string stageID, std::string stageConfigID);
    void LoadStageConfig(const std::string& stageConfigID) {}
    void ResetStage() {}
    void UpdateLogic() {}
    void Dispose();

    StageGenerator* GetStageGenerator() const;
    DayCycleController* GetDayCycleController() const;
    SpawnPointController* GetSpawnPointController() const;
    const std::string& CurrentStageID() const { return currentStageID; }
    // The scene address last asked for.
    const std::string& LoadedStageName() const { return currentStageName; }

private:
    void LoadStageComponent(const std::string& map);
    void OnStageLayoutReceived(const GameMode::GenerateStageActionData& record);

    Gameplay::GameplayController* gameplayController;
    GameMode::GameModeController* gameModeController = nullptr;
    Engine::Ref<StageGenerator> stageGenerator;
    Engine::Ref<DayCycleController> dayCycleController;
    Engine::Ref<SpawnPointController> spawnPointController;
    std::string currentStageID;
    std::string currentStageName;
    // The held stage scene: its name and handle (0: none).
    std::string currentMapSceneName;
    int currentMapScene = 0;
    bool isFixedStageReady = false;
    bool isSubscribed = false;
};

}  // namespace Korvel::Hushling::Stage
