#pragma once

#include <vector>

#include "game/stage/generator/StageGeneratorObjective.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Stage {

class BaseObstacleAreaController;
class SpawnPointController;

// The root of an area template: its spawn points and its obstacle zones in order. The generator runs the zones on
// the loaded template (GeneratePattern); on every client the instanced area sets up its recorded obstacles.
class StageAreaController final : public Engine::Component {
public:
    Engine::Ref<SpawnPointController> spawnPointController;
    std::vector<Engine::Ref<BaseObstacleAreaController>> obstacleAreaList;

    void Fields(Engine::FieldVisitor& visitor) override;

    // Why this area cannot be generated ("" when it can): a missing zone or a zone with unusable content.
    std::string ContentProblem() const;
    // Initialises every zone and generates their patterns side by side; completes when all are done.
    Engine::Task<> GeneratePattern();
    // One entry per zone, in zone order, with a copy of that zone's obstacles.
    std::vector<ObstacleAreaData> GetObstacleData() const;

    // Set-up of the recorded obstacles: entry i goes to zone i. A list shorter than the zones stops at the first
    // missing entry and the area never completes.
    void SetupAreaObstacleData(std::vector<ObstacleAreaData> list);
    bool IsAllAreaSetupObstacleCompleted() const;
    bool IsSetupAreaCompleted() const { return isSetupAreaCompleted; }
    SpawnPointController* GetSpawnPointController() const { return spawnPointController.Get(); }
    void Dispose();

private:
    Engine::Routine SetupAreaObstacle(std::vector<ObstacleAreaData> list);

    bool isSetupAreaCompleted = false;
    Engine::RoutineHandle setupRoutine;
};

}  // namespace Korvel::Hushling::Stage
