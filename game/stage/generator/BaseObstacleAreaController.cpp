/*
 * Produces obstacle records for a zone, and separately turns recorded ones into objects.
 * GeneratePattern draws centres from the shape's RandomSelectPointInArea, filters them through
 * IsValid and passes each accepted one to GeneratePatternData, which loads a template and appends
 * the records from GenerateObstacle to obstacleDataList. SetupObstacleData takes the other path:
 * its routine works only from the list it is handed and raises isSetupObstacleCompleted after the
 * last obstacle. Init must come before either path, because both need the asset manager it
 * fetches.
 */
#include "game/stage/generator/BaseObstacleAreaController.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/stage/generator/ObstaclePatternController.h"
#include "game/stage/generator/StageInstances.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

// Only the two concrete shapes are registered; the base has pure virtual methods and cannot be
// instantiated.
HUSHLING_REGISTER_COMPONENT(CircleAreaController, "Korvel.Hushling.Stage.CircleAreaController")
HUSHLING_REGISTER_COMPONENT(RectangleAreaController, "Korvel.Hushling.Stage.RectangleAreaController")

void BaseObstacleAreaController::Fields(Engine::FieldVisitor& visitor) {
    visitor("availablePattern", availablePattern);
    visitor("patternAmount", patternAmount);
    visitor("maxTryGenerate", maxTryGenerate);
    visitor("rangeBetweenPattern", rangeBetweenPattern);
    visitor("fixedRotation", fixedRotation);
    visitor("availableObstacle", availableObstacle);
    visitor("gapBetweenObject", gapBetweenObject);
}

void CircleAreaController::Fields(Engine::FieldVisitor& visitor) {
    // The shared settings come through the base call; without it a circle would expose nothing but
    // its radius.
    BaseObstacleAreaController::Fields(visitor);
    visitor("radius", radius);
}

void RectangleAreaController::Fields(Engine::FieldVisitor& visitor) {
    BaseObstacleAreaController::Fields(visitor);
    visitor("width", width);
    visitor("length", length);
}

void BaseObstacleAreaController::Init() {
    assetManager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    isSetupObstacleCompleted = false;
    SetupObstacleGenerateRate();
}

// Checks run in a fixed order and the first problem found is returned, so one call never reports
// two.
std::string BaseObstacleAreaController::ContentProblem() const {
    if (availablePattern.empty())
        return "no availablePattern";
    for (const auto& pattern : availablePattern)
        if (pattern.ToEnum() == nullptr)
            return "unknown pattern '" + pattern.ToString() + "'";
    if (availableObstacle.empty())
        return "no availableObstacle";
    float total = 0.0f;
    for (const auto& row : availableObstacle) {
        if (row.ObstacleName.ToEnum() == nullptr)
            return "unknown obstacle '" + row.ObstacleName.ToString() + "'";
        // A weight of zero passes here: the row is allowed as long as the total stays positive.
        if (!std::isfinite(row.RandomRate) || row.RandomRate < 0.0f)
            return "obstacle '" + row.ObstacleName.ToString() + "' has a bad weight";
        total += row.RandomRate;
    }
    // The negated comparison also rejects NaN, and the finite test catches a sum of finite weights
    // that overflows.
    if (!(total > 0.0f) || !std::isfinite(total))
        return "the obstacle weights add up to no positive total";
    if (fixedRotation.empty())
        return "no fixedRotation";
    return {};
}

// Turns weights into running totals: rows weighing 1, 3 and 2 become 1, 4 and 6, with 6 as the
// maximum. The table is rebuilt from empty, so a repeated Init does not add to old totals.
void BaseObstacleAreaController::SetupObstacleGenerateRate() {
    obstacleRandomRate.clear();
    float cumulative = 0.0f;
    for (const auto& row : availableObstacle) {
        cumulative += row.RandomRate;
        const std::string name = row.ObstacleName.ToString();
        bool found = false;
        for (auto& [key, value] : obstacleRandomRate)
            if (key == name) {
                value = cumulative;
                found = true;
            }
        if (!found)
            obstacleRandomRate.emplace_back(name, cumulative);
    }
    maxObstacleRandomRate = cumulative;
}

// Null means either an empty list or a name that matches no pattern; GeneratePatternData throws on
// both.
const ObstaclePatternType* BaseObstacleAreaController::GetRandomPattern() const {
    if (availablePattern.empty())
        return nullptr;
    return availablePattern[Engine::Random::Range(0, static_cast<int>(availablePattern.size()))].ToEnum();
}

std::string BaseObstacleAreaController::GetRandomObstacle() const {
    if (obstacleRandomRate.empty())
        return {};
    return ObstacleAt(Engine::Random::Range(0.0f, maxObstacleRandomRate));
}

// With totals 1, 4 and 6, an `r` of 3.5 passes over the first entry and returns the second, so
// each entry owns a span as wide as its weight.
std::string BaseObstacleAreaController::ObstacleAt(float r) const {
    if (obstacleRandomRate.empty())
        return {};
    for (const auto& [name, cumulative] : obstacleRandomRate)
        if (cumulative >= r)
            return name;
    return obstacleRandomRate.front().first;
}

// The fixed case picks a listed angle for a whole pattern, the free case a whole degree for a
// single obstacle.
int BaseObstacleAreaController::GetRandomRotation(bool isUseFixedValue) const {
    if (!isUseFixedValue)
        return Engine::Random::Range(0, 360);
    if (fixedRotation.empty())
        return 0;
    return fixedRotation[Engine::Random::Range(0, static_cast<int>(fixedRotation.size()))];
}

float BaseObstacleAreaController::GetRandomGap() const {
    return Engine::Random::Range(0.0f, gapBetweenObject);
}

std::vector<ObstacleData> BaseObstacleAreaController::GenerateObstacle(const ObstaclePatternController& pattern,
                                                                       const Engine::Vector3& p) const {
    std::vector<ObstacleData> list;
    // Drawn once per pattern and shared by its obstacles. It turns the obstacles themselves, not
    // the layout: the spot offsets below are added unrotated.
    const int base = GetRandomRotation(true);
    for (const Engine::Vector3& q : pattern.PatternPoints()) {
        // Each spot is drawn independently, so a pattern may yield fewer obstacles than it has
        // spots, or none.
        if (!(Engine::Random::Value() < pattern.ObstacleCreatedRate()))
            continue;
        ObstacleData data;
        data.Id = GetRandomObstacle();
        const float g = Engine::Random::Range(0.0f, gapBetweenObject);
        // The sum is not wrapped: a base of 270 plus a draw of 200 is stored as 470 degrees.
        data.Rotate = static_cast<float>(base + GetRandomRotation(false));
        data.PosX = p.x + q.x;
        data.PosY = p.y + q.y;
        // The random gap shifts the obstacle along z alone, by up to gapBetweenObject.
        data.PosZ = p.z + q.z + g;
        list.push_back(std::move(data));
    }
    return list;
}

void BaseObstacleAreaController::ClearList() {
    obstacleDataList.clear();
    randomPatternPositions.clear();
}

// With a range of 3, a centre exactly 3 away is refused. The first centre always passes, as there
// is nothing to compare it with.
bool BaseObstacleAreaController::KeepsDistance(const Engine::Vector3& position) const {
    for (const Engine::Vector3& centre : randomPatternPositions)
        if (!(Engine::Vector3::Distance(centre, position) > rangeBetweenPattern))
            return false;
    return true;
}

Engine::Task<> BaseObstacleAreaController::GeneratePattern() {
    ClearList();
    std::vector<Engine::Task<>> started;
    const Engine::Vector3 origin = transform().position();
    for (int i = 0; i < patternAmount; ++i) {
        // A pattern that finds no valid point within its attempts is dropped silently, so
        // patternAmount is an upper limit.
        for (int attempt = 0; attempt < maxTryGenerate; ++attempt) {
            const Engine::Vector3 p = RandomSelectPointInArea();
            // `w` is the world position used for spacing, while `p` stays relative to the zone
            // because the records are later applied as local positions.
            const Engine::Vector3 w = p + origin;
            if (IsValid(w)) {
                // The centre is reserved before its template has loaded, so the spacing of later
                // patterns does not depend on how long loading takes.
                randomPatternPositions.push_back(w);
                started.push_back(GeneratePatternData(p));
                break;
            }
        }
    }
    for (auto& pattern : started)
        co_await pattern;
}

// `p` is taken by value because the coroutine can outlive the loop variable it was called with.
Engine::Task<> BaseObstacleAreaController::GeneratePatternData(Engine::Vector3 p) {
    const ObstaclePatternType* type = GetRandomPattern();
    if (type == nullptr || assetManager == nullptr)
        throw std::runtime_error("obstacle zone '" + transform().GetPath() + "' has no pattern or no asset manager");
    auto loading = assetManager->LoadComponent<ObstaclePatternController>(std::string(type->PatternName()));
    Engine::Ref<ObstaclePatternController> pattern = co_await loading;
    // The zone may have been destroyed during the load; leaving here keeps the code below from
    // touching its members.
    if (IsDestroyed())
        co_return;
    if (!pattern)
        throw std::runtime_error("pattern template '" + std::string(type->PatternName()) +
                                 "' has no ObstaclePatternController");
    auto list = GenerateObstacle(*pattern, p);
    obstacleDataList.insert(obstacleDataList.end(), list.begin(), list.end());
}

// A new call replaces a set-up still running, and the flag drops first so that a completion from
// an earlier list is not mistaken for this one.
void BaseObstacleAreaController::SetupObstacleData(std::vector<ObstacleData> list) {
    StopCoroutine(setupRoutine);
    isSetupObstacleCompleted = false;
    setupRoutine = StartCoroutine(SetupObstacle(std::move(list)));
}

Engine::Routine BaseObstacleAreaController::SetupObstacle(std::vector<ObstacleData> list) {
    for (const ObstacleData& data : list) {
        // Tested inside the loop, so an empty list completes even without an asset manager.
        if (assetManager == nullptr) {
            Engine::Log::Error("[ObstacleArea] " + transform().GetPath() + " has no asset manager");
            co_return;
        }
        auto making = assetManager->Instantiate(data.Id, &transform());
        // Kept in a member so that Dispose can reach an obstacle still being made after the
        // routine has been stopped.
        pendingObstacle = making;
        std::function<bool()> made = [making] { return making.IsCompleted(); };
        Engine::WaitUntil wait{made};
        co_await wait;
        pendingObstacle = {};
        // Every failure exit in this routine logs and leaves the completion flag false; obstacles
        // already placed stay, and the rest are not attempted.
        if (making.IsFaulted()) {
            try {
                // Called only to rethrow the stored exception, so that its message can be logged.
                making.Result();
            } catch (const std::exception& error) {
                Engine::Log::Error("[ObstacleArea] " + transform().GetPath() + " : obstacle '" + data.Id +
                                   "' failed: " + error.what());
            }
            co_return;
        }
        Engine::Ref<Engine::GameObject> obstacle = making.Result();
        if (!obstacle) {
            Engine::Log::Error("[ObstacleArea] " + transform().GetPath() + " : obstacle '" + data.Id + "' is missing");
            co_return;
        }
        obstacle->transform().SetLocalPosition({data.PosX, data.PosY, data.PosZ});
        obstacle->transform().SetEulerAngles(GetVectorRotation(data.Rotate));
    }
    isSetupObstacleCompleted = true;
}

// The routine is stopped first so it cannot resume and start another obstacle while the pending
// one is handed over for destruction.
void BaseObstacleAreaController::Dispose() {
    StopCoroutine(setupRoutine);
    DestroyWhenLanded(pendingObstacle);
    pendingObstacle = {};
    setupRoutine = {};
    ClearList();
}

// The unit disc's y becomes the zone's z: with a radius of 5, (0.6, -0.2) gives (3, 0, -1).
Engine::Vector3 CircleAreaController::RandomSelectPointInArea() const {
    const Engine::Vector2 u = Engine::Random::InsideUnitCircle();
    return {u.x * radius, 0.0f, u.y * radius};
}

// The zone's position is the centre of the rectangle, so a width of 5 spans -2.5 to 2.5 along x.
Engine::Vector3 RectangleAreaController::RandomSelectPointInArea() const {
    const float x = Engine::Random::Range(-0.5f, 0.5f) * width;
    const float z = Engine::Random::Range(-0.5f, 0.5f) * length;
    return {x, 0.0f, z};
}

}  // namespace Korvel::Hushling::Stage
