#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/stage/generator/ObstaclePatternType.h"
#include "game/stage/generator/StageGeneratorObjective.h"
#include "game/stage/generator/StageRows.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}

namespace Korvel::Hushling::Stage {

class ObstaclePatternController;

// One obstacle zone of an area template. On the master, the generator runs it on the loaded (not instanced)
// template: it scatters pattern centres inside the zone, keeps them apart, and picks the obstacles of every
// pattern (GeneratePattern). On every client the instanced area gives it its recorded obstacles, which it
// instances under its own transform (SetupObstacleData). Draws come from the runtime's random source.
// Main thread only.
class BaseObstacleAreaController : public Engine::Component {
public:
    // Pattern Setting.
    std::vector<ObstaclePatternType::Serializable> availablePattern;
    int patternAmount = 6;
    int maxTryGenerate = 30;
    float rangeBetweenPattern = 3.0f;
    std::vector<int> fixedRotation{0, 90, 180, 270};
    // Object Setting.
    std::vector<Obstacle> availableObstacle;
    float gapBetweenObject = 0.3f;

    void Fields(Engine::FieldVisitor& visitor) override;

    // Asset manager from the shared context, set-up flag false, the weight table.
    void Init();
    // Why this zone cannot make obstacles ("" when it can): no pattern, no obstacle, an unknown name, a negative
    // or non-finite weight, no positive total weight, or no fixed rotation.
    std::string ContentProblem() const;
    // Scatters `patternAmount` patterns (each tried up to `maxTryGenerate` times) and picks their obstacles.
    // Completes once every pattern's template has loaded; a failed load faults it.
    Engine::Task<> GeneratePattern();

    // Draws.
    const ObstaclePatternType* GetRandomPattern() const;
    std::string GetRandomObstacle() const;
    // The first obstacle whose cumulative weight reaches `r` (the first one when none does).
    std::string ObstacleAt(float r) const;
    int GetRandomRotation(bool isUseFixedValue) const;
    float GetRandomGap() const;
    // The obstacles of one pattern centred at `p` (an offset from the zone, along the world axes).
    std::vector<ObstacleData> GenerateObstacle(const ObstaclePatternController& pattern,
                                               const Engine::Vector3& p) const;
    // The weight table: cumulative weights by obstacle address, in row order.
    void SetupObstacleGenerateRate();
    const std::vector<std::pair<std::string, float>>& ObstacleRandomRate() const { return obstacleRandomRate; }
    float MaxObstacleRandomRate() const { return maxObstacleRandomRate; }

    std::vector<ObstacleData> GetObstacleDataList() const { return obstacleDataList; }
    const std::vector<Engine::Vector3>& RandomPatternPositions() const { return randomPatternPositions; }
    void ClearList();

    // Set-up: instances the recorded obstacles one after the other under this zone's transform.
    void SetupObstacleData(std::vector<ObstacleData> list);
    bool IsSetupObstacleCompleted() const { return isSetupObstacleCompleted; }
    static Engine::Vector3 GetVectorRotation(float yAxis) { return {0, yAxis, 0}; }
    void Dispose();

    // The zone's own shape: a point offset from its position (world axes), and whether a centre keeps its
    // distance from every accepted one.
    virtual Engine::Vector3 RandomSelectPointInArea() const = 0;
    virtual bool IsValid(const Engine::Vector3& position) const = 0;

protected:
    // Distance to every accepted centre strictly greater than `rangeBetweenPattern`.
    bool KeepsDistance(const Engine::Vector3& position) const;

private:
    Engine::Task<> GeneratePatternData(Engine::Vector3 p);
    Engine::Routine SetupObstacle(std::vector<ObstacleData> list);

    AssetManagement::AssetManager* assetManager = nullptr;
    std::vector<ObstacleData> obstacleDataList;
    std::vector<Engine::Vector3> randomPatternPositions;
    std::vector<std::pair<std::string, float>> obstacleRandomRate;
    float maxObstacleRandomRate = 0.0f;
    bool isSetupObstacleCompleted = false;
    Engine::RoutineHandle setupRoutine;
    // The obstacle being instanced; one that lands after Dispose is destroyed at once.
    Engine::Task<Engine::Ref<Engine::GameObject>> pendingObstacle;
};

// A round zone of `radius` metres.
class CircleAreaController final : public BaseObstacleAreaController {
public:
    float radius = 5.0f;
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Vector3 RandomSelectPointInArea() const override;
    bool IsValid(const Engine::Vector3& position) const override { return KeepsDistance(position); }
};

// A rectangular zone, `width` along x and `length` along z.
class RectangleAreaController final : public BaseObstacleAreaController {
public:
    float width = 5.0f;
    float length = 5.0f;
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Vector3 RandomSelectPointInArea() const override;
    bool IsValid(const Engine::Vector3& position) const override { return KeepsDistance(position); }
};

}  // namespace Korvel::Hushling::Stage
