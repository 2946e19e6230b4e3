/*
 * Runs the obstacle zones of one area as a group. GeneratePattern initialises and runs each zone,
 * after which GetObstacleData collects their records by zone index. SetupAreaObstacleData takes
 * such a list back, hands each zone its share and waits until all report completion before raising
 * isSetupAreaCompleted.
 */
#include "game/stage/generator/StageAreaController.h"

#include <functional>

#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/generator/BaseObstacleAreaController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(StageAreaController, "Korvel.Hushling.Stage.StageAreaController")

void StageAreaController::Fields(Engine::FieldVisitor& visitor) {
    visitor("spawnPointController", spawnPointController);
    visitor("obstacleAreaList", obstacleAreaList);
}

// Stops at the first faulty zone. A missing zone is named by index, since it has no path to show.
std::string StageAreaController::ContentProblem() const {
    for (size_t i = 0; i < obstacleAreaList.size(); ++i) {
        const BaseObstacleAreaController* zone = obstacleAreaList[i].Get();
        if (zone == nullptr)
            return "obstacle zone " + std::to_string(i) + " is missing";
        if (std::string problem = zone->ContentProblem(); !problem.empty())
            return zone->transform().GetPath() + ": " + problem;
    }
    return {};
}

Engine::Task<> StageAreaController::GeneratePattern() {
    std::vector<Engine::Task<>> zones;
    for (auto& zone : obstacleAreaList) {
        if (!zone)
            continue;
        zone->Init();
        zones.push_back(zone->GeneratePattern());
    }
    // All zones are begun before the first is awaited, so none waits for its turn to be started.
    for (auto& zone : zones)
        co_await zone;
}

std::vector<ObstacleAreaData> StageAreaController::GetObstacleData() const {
    std::vector<ObstacleAreaData> list;
    // A missing zone still adds an empty entry. With zones A, missing, C, the records of C stay at
    // index 2, where set-up looks for them.
    for (const auto& zone : obstacleAreaList)
        list.push_back(ObstacleAreaData{zone ? zone->GetObstacleDataList() : std::vector<ObstacleData>{}});
    return list;
}

void StageAreaController::SetupAreaObstacleData(std::vector<ObstacleAreaData> list) {
    StopCoroutine(setupRoutine);
    isSetupAreaCompleted = false;
    setupRoutine = StartCoroutine(SetupAreaObstacle(std::move(list)));
}

Engine::Routine StageAreaController::SetupAreaObstacle(std::vector<ObstacleAreaData> list) {
    for (size_t i = 0; i < obstacleAreaList.size(); ++i) {
        BaseObstacleAreaController* zone = obstacleAreaList[i].Get();
        if (zone == nullptr) {
            Engine::Log::Error("[StageArea] " + transform().GetPath() + " : obstacle zone " + std::to_string(i) +
                               " is missing");
            co_return;
        }
        // Zones are matched to entries by index. Leaving here, or at a missing zone, keeps the
        // area incomplete, though zones already started carry on.
        if (i >= list.size()) {
            Engine::Log::Warning("[StageArea] " + transform().GetPath() + " : the layout has no obstacles for zone " +
                                 std::to_string(i));
            co_return;
        }
        // Init must precede SetupObstacleData, as it supplies the asset manager and clears the
        // zone's completion flag.
        zone->Init();
        zone->SetupObstacleData(std::move(list[i].ObstacleData));
    }
    std::function<bool()> done = [this] { return IsAllAreaSetupObstacleCompleted(); };
    Engine::WaitUntil wait{done};
    co_await wait;
    isSetupAreaCompleted = true;
}

// An area without zones counts as completed, while a missing zone holds the answer at false.
bool StageAreaController::IsAllAreaSetupObstacleCompleted() const {
    for (const auto& zone : obstacleAreaList)
        if (!zone || !zone->IsSetupObstacleCompleted())
            return false;
    return true;
}

// The area's own routine stops before the zones do, so it cannot start set-up on one already
// disposed.
void StageAreaController::Dispose() {
    StopCoroutine(setupRoutine);
    setupRoutine = {};
    for (auto& zone : obstacleAreaList)
        if (zone)
            zone->Dispose();
    isSetupAreaCompleted = false;
}

}  // namespace Korvel::Hushling::Stage
