#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/stage/generator/StageAreaId.h"
#include "game/stage/generator/StageGeneratorObjective.h"
#include "game/stage/generator/StageRows.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
class GenerateStageActionData;
}  // namespace Korvel::Hushling::GameMode

namespace Korvel::Hushling::Stage {

class NavMeshStageBuilder;
class SpawnPointController;
class StageAreaController;

// The random stage's generator, a component of its scene. On the master client it picks an area template for
// every slot, turns it, lets the area's zones scatter their obstacles, and sends the layout to every client as
// match event 3; a layout whose text is too long is generated again (a bounded number of times). Every client,
// the master included, builds the stage from the received layout (SetupStage): the areas under their slots, their
// obstacles, then the navigation mesh, and adopts the spawn points of the area in slot 0. Main thread only.
class StageGenerator final : public Engine::Component {
public:
    // Editor fields.
    std::vector<int> fixedRotation{0, 90, 180, 270};
    Engine::Ref<NavMeshStageBuilder> stageNavMeshBuilder;
    std::vector<Engine::Ref<Engine::GameObject>> areaPoints;
    std::vector<StageArea> availableArea;

    // A layout text is sent only below this many UTF-16 units.
    static constexpr size_t kMaxLayoutLength = 0x8000;
    // Layouts generated before the generator gives up on the size limit.
    static constexpr int kMaxGenerateAttempts = 20;

    void Fields(Engine::FieldVisitor& visitor) override;

    // Keeps the mode controller and its master flag, resets the flags, the areas and the template cache, and checks
    // the rows: a generator whose rows cannot fill its slots logs why and never generates.
    void Init(GameMode::GameModeController* gameModeController);
    // On the master client: starts generating (once per Init). Elsewhere nothing.
    void GenerateStage();
    bool IsGenerateStageCompleted() const { return isGenerateStageCompleted; }
    bool IsSetupStageCompleted() const { return isSetupStageCompleted; }
    // Why the rows cannot make a layout ("" when they can).
    std::string ContentProblem() const;

    // One area per slot (see the rows' rules); empty when the rows cannot fill the slots.
    std::vector<const StageAreaId*> RandomSelectArea() const;
    float GetRandomAreaRotation(const StageAreaId* id) const;
    // Accepts a layout below the size limit, logging its length.
    bool IsActionDataValid(const GameMode::GenerateStageActionData& action) const;
    // The length of a serialised layout in UTF-16 units; tests may replace it.
    std::function<size_t(const std::string&)> measureLayoutLength;
    static size_t Utf16Length(const std::string& utf8);
    void BroadcastActionStageGenerator();
    void ReleaseAssets();
    const StageGeneratorObjective& GenerateStageData() const { return generateStageData; }
    int GenerateAttempts() const { return generateAttempts; }

    // Set-up from a received layout. A layout naming an unknown area or obstacle, or carrying a non-finite number,
    // is refused whole (logged, nothing built); a second layout once a set-up started is ignored.
    void SetupStage(const StageGeneratorObjective& objective);
    bool IsAllAreaSetupCompleted() const;
    void BuildNavmesh();
    void SetSpawnPoint();
    static void SetAreaRotation(StageAreaController* area, float rotate);
    // Checks a received layout before anything is loaded ("" when it is usable).
    static std::string LayoutProblem(const StageGeneratorObjective& objective);
    const std::vector<Engine::Ref<StageAreaController>>& AreaControllerList() const { return areaControllerList; }
    SpawnPointController* GetSpawnPointController() const { return spawnPointController.Get(); }
    NavMeshStageBuilder* GetNavMeshBuilder() const { return stageNavMeshBuilder.Get(); }
    bool IsSetupStarted() const { return isSetupStarted; }
    void Dispose();

protected:
    void OnDestroy() override;

private:
    Engine::Routine GenerateStageDataRoutine();
    Engine::Routine GenerateArea();
    Engine::Routine SetupArea(StageGeneratorObjective objective);
    Engine::Routine SetupAreaData(const StageGeneratorObjective& objective);

    GameMode::GameModeController* gameModeController = nullptr;
    AssetManagement::AssetManager* assetManager = nullptr;
    bool isMasterClient = false;
    bool isGenerateStageCompleted = false;
    bool isSetupStageCompleted = false;
    bool isSetupStarted = false;
    bool isGenerationStarted = false;
    bool generationFailed = false;
    bool areasSetUp = false;
    int generateAttempts = 0;
    std::string contentProblem;
    StageGeneratorObjective generateStageData;
    std::map<std::string, Engine::Ref<StageAreaController>> cacheAreaByName;
    Engine::RoutineHandle generateRoutine;
    Engine::RoutineHandle setupRoutine;
    std::vector<Engine::Ref<StageAreaController>> areaControllerList;
    Engine::Ref<SpawnPointController> spawnPointController;
    // The area being instanced; one that lands after Dispose is destroyed at once.
    Engine::Task<Engine::Ref<StageAreaController>> pendingArea;
};

}  // namespace Korvel::Hushling::Stage
