/*
 * Makes a random stage layout on the master client and builds the stage from a received layout, as
 * two separate coroutine chains. Generation runs from GenerateStage through GenerateArea to
 * BroadcastActionStageGenerator, and loops until a layout is short enough, a step fails or the
 * attempts run out. Set-up runs from SetupStage through SetupAreaData to the navigation mesh and
 * the spawn points, and takes its data from the layout it is given, not from generateStageData.
 * The nested routines return no value, so they report through member flags: generationFailed for
 * one chain, areasSetUp for the other. Init has to come before GenerateStage, and Dispose ends
 * both chains.
 */
#include "game/stage/generator/StageGenerator.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/generator/ObstacleId.h"
#include "game/stage/generator/StageAreaController.h"
#include "game/stage/generator/StageInstances.h"
#include "game/stage/navigation/NavMeshStageBuilder.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(StageGenerator, "Korvel.Hushling.Stage.StageGenerator")

namespace {

// Waits a frame at a time until a task has completed; the routine reads its result afterwards.
template <class T>
Engine::WaitUntil Completed(const Engine::Task<T>& task) {
    // The lambda copies the task, so the condition keeps its own handle for as long as the wait is
    // polled.
    return Engine::WaitUntil{[task] { return task.IsCompleted(); }};
}

// Turns a fault into text for the log by asking for the result and catching what it throws. A task
// that ended normally gives an empty string.
template <class T>
std::string ErrorOf(const Engine::Task<T>& task) {
    try {
        task.Result();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
    return {};
}

}  // namespace

void StageGenerator::Fields(Engine::FieldVisitor& visitor) {
    visitor("fixedRotation", fixedRotation);
    visitor("stageNavMeshBuilder", stageNavMeshBuilder);
    visitor("areaPoints", areaPoints);
    visitor("availableArea", availableArea);
}

// Readies the generator for a new generation. isSetupStarted is left alone here and is cleared by
// Dispose. A content problem is kept as well as logged, because GenerateStage tests it; SetupStage
// does not, so a received layout can still be built.
void StageGenerator::Init(GameMode::GameModeController* controller) {
    assetManager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    gameModeController = controller;
    isMasterClient = controller != nullptr && controller->IsMasterClient();
    isGenerateStageCompleted = false;
    isSetupStageCompleted = false;
    isGenerationStarted = false;
    generationFailed = false;
    generateAttempts = 0;
    areaControllerList.clear();
    cacheAreaByName.clear();
    contentProblem = ContentProblem();
    if (!contentProblem.empty())
        Engine::Log::Error("[StageGenerator] Init : " + transform().GetPath() +
                           " cannot make a layout: " + contentProblem);
}

// Applies the same sorting of rows as RandomSelectArea, but reports what that method would skip or
// overwrite: an unknown name, or a second pin on one slot. The first problem found is returned.
std::string StageGenerator::ContentProblem() const {
    const int slots = static_cast<int>(areaPoints.size());
    if (slots == 0)
        return "no area slots";
    for (int i = 0; i < slots; ++i)
        if (!areaPoints[i])
            return "area slot " + std::to_string(i) + " is missing";
    std::set<int> pinned;
    size_t pool = 0;
    size_t filler = 0;
    for (const StageArea& row : availableArea) {
        if (row.AreaName.ToEnum() == nullptr)
            return "unknown area '" + row.AreaName.ToString() + "'";
        // A pin outside the slots, such as 7 or -2 with 4 slots, is no error, but the row then
        // counts neither as pinned nor as part of the pool.
        if (row.IsUnique && row.FixedPosition != -1) {
            if (row.FixedPosition >= 0 && row.FixedPosition < slots && !pinned.insert(row.FixedPosition).second)
                return "two areas are pinned to slot " + std::to_string(row.FixedPosition);
        } else {
            ++pool;
        }
        if (!row.IsUnique)
            ++filler;
    }
    // With 4 slots, one pin and two unique unpinned rows, 3 slots are free and the pool holds 2,
    // so the rows fall short. A single non-unique row would be enough, since it can be repeated.
    const size_t free = static_cast<size_t>(slots) - pinned.size();
    if (filler == 0 && pool < free)
        return "the rows cannot fill " + std::to_string(free) + " free slots";
    return {};
}

// isGenerationStarted stays set after success, failure and Dispose, so another run needs a new
// Init.
void StageGenerator::GenerateStage() {
    if (!isMasterClient || isGenerationStarted || !contentProblem.empty())
        return;
    isGenerationStarted = true;
    generateRoutine = StartCoroutine(GenerateStageDataRoutine());
}

// Each pass makes a complete new layout. The count is tested before it is raised, so 20 layouts
// are tried and the next pass logs the error and ends.
Engine::Routine StageGenerator::GenerateStageDataRoutine() {
    while (!isGenerateStageCompleted) {
        if (generateAttempts >= kMaxGenerateAttempts) {
            Engine::Log::Error("[StageGenerator] GenerateStageData : no layout below the size limit after " +
                               std::to_string(kMaxGenerateAttempts) + " attempts; nothing is sent.");
            co_return;
        }
        ++generateAttempts;
        co_await GenerateArea();
        // A failed load or pattern ends the routine at once; only a layout that cannot be accepted
        // leads to another pass.
        if (generationFailed)
            co_return;
        // Sets isGenerateStageCompleted when it accepts the layout; otherwise the flag stays false
        // and the loop goes round again.
        BroadcastActionStageGenerator();
    }
    Engine::Log::Info("GenerateStageData completed");
}

// Handles the chosen areas one after another in slot order, so an entry's index in the layout is
// its slot. A template chosen for two slots is loaded once and its pattern generated twice; the
// obstacle data is copied out before the next run replaces it.
Engine::Routine StageGenerator::GenerateArea() {
    const std::vector<const StageAreaId*> ids = RandomSelectArea();
    if (ids.empty()) {
        generationFailed = true;
        co_return;
    }
    std::vector<AreaData> areas;
    for (const StageAreaId* id : ids) {
        const std::string address(id->StageAreaName());
        Engine::Ref<StageAreaController> area;
        if (auto it = cacheAreaByName.find(address); it != cacheAreaByName.end())
            area = it->second;
        if (!area) {
            if (assetManager == nullptr) {
                Engine::Log::Error("[StageGenerator] GenerateArea : no asset manager");
                generationFailed = true;
                co_return;
            }
            auto loading = assetManager->LoadComponent<StageAreaController>(address);
            Engine::WaitUntil loadingDone = Completed(loading);
            co_await loadingDone;
            // IsFaulted is tested first because asking a faulted task for its result throws.
            if (loading.IsFaulted() || !loading.Result()) {
                Engine::Log::Error("[StageGenerator] GenerateArea : area template '" + address +
                                   "' failed: " + (loading.IsFaulted() ? ErrorOf(loading) : "no StageAreaController"));
                generationFailed = true;
                ReleaseAssets();
                co_return;
            }
            area = loading.Result();
            // Cached before its content is checked, so that ReleaseAssets also gives back a
            // template that turns out to be unusable.
            cacheAreaByName[address] = area;
            if (std::string problem = area->ContentProblem(); !problem.empty()) {
                Engine::Log::Error("[StageGenerator] GenerateArea : area template '" + address + "' " + problem);
                generationFailed = true;
                ReleaseAssets();
                co_return;
            }
        }
        auto generating = area->GeneratePattern();
        Engine::WaitUntil generatingDone = Completed(generating);
        co_await generatingDone;
        // The reference is tested again because the template can be destroyed during the wait.
        if (generating.IsFaulted() || !area) {
            Engine::Log::Error("[StageGenerator] GenerateArea : area '" + address +
                               "' failed: " + (area ? ErrorOf(generating) : "its template is gone"));
            generationFailed = true;
            ReleaseAssets();
            co_return;
        }
        areas.push_back(AreaData{address, GetRandomAreaRotation(id), area->GetObstacleData()});
    }
    // Stored only once every area is done, so a failed attempt leaves the previous value in place.
    // The release empties the cache, and a further attempt loads its templates again.
    generateStageData = StageGeneratorObjective{std::nullopt, std::move(areas)};
    ReleaseAssets();
}

// Pinned areas take their slots, and the free slots draw from the pool without putting anything
// back. A row in the pool is therefore used at most once, apart from the extra copies added as
// filler.
std::vector<const StageAreaId*> StageGenerator::RandomSelectArea() const {
    const int slots = static_cast<int>(areaPoints.size());
    std::map<int, const StageAreaId*> pinned;
    std::vector<const StageAreaId*> pool;
    std::vector<const StageAreaId*> filler;
    for (const StageArea& row : availableArea) {
        const StageAreaId* id = row.AreaName.ToEnum();
        if (id == nullptr)
            continue;
        if (row.IsUnique && row.FixedPosition != -1) {
            // A pin outside the slots is never used, and it takes no slot from the others.
            if (row.FixedPosition >= 0 && row.FixedPosition < slots)
                pinned[row.FixedPosition] = id;
        } else {
            pool.push_back(id);
        }
        if (!row.IsUnique)
            filler.push_back(id);
    }
    const size_t free = static_cast<size_t>(slots) - pinned.size();
    // Tops the pool up with random non-unique areas. With 4 slots, a pin on slot 2 and a pool of A
    // and B where only A is non-unique, 3 slots are free and the pool becomes A, B, A. A pool
    // larger than the free slots is left as it is, and some rows then go unused.
    while (pool.size() < free) {
        if (filler.empty())
            return {};
        pool.push_back(filler[Engine::Random::Range(0, static_cast<int>(filler.size()))]);
    }
    std::vector<const StageAreaId*> ids;
    for (int slot = 0; slot < slots; ++slot) {
        if (auto it = pinned.find(slot); it != pinned.end()) {
            ids.push_back(it->second);
            continue;
        }
        // The upper bound must be exclusive, as the result is used directly as an index. The pool
        // cannot run dry here: it holds at least as many entries as there are free slots.
        const int k = Engine::Random::Range(0, static_cast<int>(pool.size()));
        ids.push_back(pool[k]);
        pool.erase(pool.begin() + k);
    }
    return ids;
}

// The first row with this id decides, even if later rows name the same area. With the default four
// rotations the index runs from 0 to 3, giving 0, 90, 180 or 270 degrees.
float StageGenerator::GetRandomAreaRotation(const StageAreaId* id) const {
    for (const StageArea& row : availableArea) {
        if (row.AreaName.ToEnum() != id)
            continue;
        if (!row.IsRotate || fixedRotation.empty())
            return 0.0f;
        return static_cast<float>(fixedRotation[Engine::Random::Range(0, static_cast<int>(fixedRotation.size()))]);
    }
    return 0.0f;
}

// Reads only the lead byte of each character. Characters of one to three bytes count as one unit
// and those of four bytes as two, a surrogate pair: 1 + 2 + 3 + 4 bytes, 10 in all, give 5 units.
// A stray continuation byte counts as one unit, and a sequence cut off at the end still ends the
// loop.
size_t StageGenerator::Utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t width = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        units += width == 4 ? 2 : 1;
        i += width;
    }
    return units;
}

// A layout that fails to serialise is treated like one that is too long and uses up an attempt.
// The limit itself is excluded: 32767 units pass, 32768 do not.
bool StageGenerator::IsActionDataValid(const GameMode::GenerateStageActionData& action) const {
    std::string text;
    if (!action.TrySerialize(text))
        return false;
    const size_t length = measureLayoutLength ? measureLayoutLength(text) : Utf16Length(text);
    Engine::Log::Info("GenerateStage serialized data length: " + std::to_string(length));
    return length < kMaxLayoutLength;
}

void StageGenerator::BroadcastActionStageGenerator() {
    GameMode::GenerateStageActionData action(GameMode::NewRecord{}, generateStageData);
    if (!IsActionDataValid(action)) {
        Engine::Log::Warning(
            "[StageGenerator] BroadcastActionStageGenerator : NotSupportedException byte-length, Try to generate "
            "stage data again.");
        return;
    }
    // Marks the layout as accepted, not as delivered. A send that fails is logged and not tried
    // again, because the generating loop ends on this flag.
    isGenerateStageCompleted = true;
    GameMode::BasePlayerModeController* handler =
        gameModeController != nullptr ? gameModeController->GameModeHandler() : nullptr;
    if (handler == nullptr || !handler->BroadcastEvent(GameMode::GameModeConfig::GenerateStageActionCode, &action))
        Engine::Log::Error("[StageGenerator] BroadcastActionStageGenerator : the layout could not be sent");
}

// Emptying the cache makes a repeated call harmless, which matters because Dispose and OnDestroy
// both come here.
void StageGenerator::ReleaseAssets() {
    if (assetManager != nullptr)
        for (const auto& [address, area] : cacheAreaByName)
            assetManager->Release(address);
    cacheAreaByName.clear();
}

// Stops at the first problem. Names from the layout are cut to 64 bytes so that a peer cannot
// flood the log. The number of areas is not judged here.
std::string StageGenerator::LayoutProblem(const StageGeneratorObjective& objective) {
    for (size_t a = 0; a < objective.AreaDataList.size(); ++a) {
        const AreaData& area = objective.AreaDataList[a];
        const std::string where = "area " + std::to_string(a);
        if (StageAreaId::FromAreaName(area.Name) == nullptr)
            return where + " names the unknown area '" + area.Name.substr(0, 64) + "'";
        if (!std::isfinite(area.Rotate))
            return where + " has a non-finite rotation";
        for (const ObstacleAreaData& zone : area.ObstacleArea)
            for (const ObstacleData& obstacle : zone.ObstacleData) {
                if (ObstacleId::FromString(obstacle.Id) == nullptr)
                    return where + " names the unknown obstacle '" + obstacle.Id.substr(0, 64) + "'";
                if (!std::isfinite(obstacle.PosX) || !std::isfinite(obstacle.PosY) || !std::isfinite(obstacle.PosZ) ||
                    !std::isfinite(obstacle.Rotate))
                    return where + " has an obstacle with a non-finite position or rotation";
            }
    }
    return {};
}

void StageGenerator::SetupStage(const StageGeneratorObjective& objective) {
    if (isSetupStarted) {
        Engine::Log::Warning("[StageGenerator] SetupStage : a set-up has started; this layout is ignored");
        return;
    }
    // Checked before isSetupStarted is set, so a refused layout does not block a later good one.
    if (std::string problem = LayoutProblem(objective); !problem.empty()) {
        Engine::Log::Error("[StageGenerator] SetupStage : the layout is refused: " + problem);
        return;
    }
    // The areas that are present still get built, but SetupAreaData stops at the first slot
    // without an entry and the set-up never completes. Entries beyond the last slot are not used.
    if (objective.AreaDataList.size() < areaPoints.size())
        Engine::Log::Warning("[StageGenerator] SetupStage : the layout has " +
                             std::to_string(objective.AreaDataList.size()) + " areas for " +
                             std::to_string(areaPoints.size()) + " slots");
    if (assetManager == nullptr)
        assetManager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    isSetupStarted = true;
    setupRoutine = StartCoroutine(SetupArea(objective));
}

// Takes the layout by value because the routine outlives the call that starts it. SetupAreaData
// can then work on a reference, as this copy lives while it is awaited.
Engine::Routine StageGenerator::SetupArea(StageGeneratorObjective objective) {
    areasSetUp = false;
    co_await SetupAreaData(objective);
    if (!areasSetUp)
        co_return;
    // The mesh is built once every area reports its obstacles set up, and completion is flagged
    // last, so whoever polls it finds the mesh step done and the spawn points set.
    BuildNavmesh();
    SetSpawnPoint();
    if (!spawnPointController) {
        Engine::Log::Error("[StageGenerator] SetupArea : the area in slot 0 has no spawn points");
        co_return;
    }
    isSetupStageCompleted = true;
    Engine::Log::Info("SetupArea completed");
}

Engine::Routine StageGenerator::SetupAreaData(const StageGeneratorObjective& objective) {
    areaControllerList.clear();
    for (size_t i = 0; i < areaPoints.size(); ++i) {
        if (i >= objective.AreaDataList.size())
            co_return;
        const AreaData& data = objective.AreaDataList[i];
        Engine::GameObject* slot = areaPoints[i].Get();
        if (slot == nullptr || assetManager == nullptr) {
            Engine::Log::Error("[StageGenerator] SetupAreaData : " + transform().GetPath() + " has no slot " +
                               std::to_string(i) + " or no asset manager");
            co_return;
        }
        auto making = assetManager->Instantiate<StageAreaController>(data.Name, &slot->transform());
        // Kept in a member so that Dispose can reach an instance still being made. It is cleared
        // after the wait, when areaControllerList takes over.
        pendingArea = making;
        Engine::WaitUntil makingDone = Completed(making);
        co_await makingDone;
        pendingArea = {};
        if (making.IsFaulted() || !making.Result()) {
            Engine::Log::Error("[StageGenerator] SetupAreaData : area '" + data.Name + "' under " +
                               slot->transform().GetPath() +
                               " failed: " + (making.IsFaulted() ? ErrorOf(making) : "no StageAreaController"));
            co_return;
        }
        Engine::Ref<StageAreaController> area = making.Result();
        areaControllerList.push_back(area);
        SetAreaRotation(area.Get(), data.Rotate);
        // Only starts the obstacle set-up; the areas proceed side by side and the wait after the
        // loop covers them all.
        area->SetupAreaObstacleData(data.ObstacleArea);
    }
    // Without this, a generator with no slots would count as set up, since IsAllAreaSetupCompleted
    // is true for an empty list.
    if (areaControllerList.empty())
        co_return;
    Engine::WaitUntil wait{[this] { return IsAllAreaSetupCompleted(); }};
    co_await wait;
    areasSetUp = true;
}

// An area that has been destroyed counts as unfinished, so the wait in SetupAreaData does not end
// while one is in the list.
bool StageGenerator::IsAllAreaSetupCompleted() const {
    for (const auto& area : areaControllerList)
        if (!area || !area->IsSetupAreaCompleted())
            return false;
    return true;
}

void StageGenerator::BuildNavmesh() {
    if (NavMeshStageBuilder* builder = stageNavMeshBuilder.Get())
        builder->Init();
    else
        Engine::Log::Error("[StageGenerator] BuildNavmesh : " + transform().GetPath() + " has no stageNavMeshBuilder");
}

// Clears the reference when slot 0 has no area, which SetupArea then reports as a failure.
void StageGenerator::SetSpawnPoint() {
    spawnPointController.Reset(!areaControllerList.empty() && areaControllerList[0]
                                   ? areaControllerList[0]->GetSpawnPointController()
                                   : nullptr);
}

// Sets all three angles, so any tilt of the template about x or z is replaced by 0.
void StageGenerator::SetAreaRotation(StageAreaController* area, float rotate) {
    if (area != nullptr)
        area->transform().SetEulerAngles({0.0f, rotate, 0.0f});
}

// The routines are stopped first, so that neither resumes on lists being cleared. pendingArea must
// be handed over before it is reset, and the areas disposed before their list is emptied.
void StageGenerator::Dispose() {
    StopCoroutine(generateRoutine);
    StopCoroutine(setupRoutine);
    DestroyWhenLanded(pendingArea);
    pendingArea = {};
    generateRoutine = {};
    setupRoutine = {};
    for (auto& area : areaControllerList)
        if (area)
            area->Dispose();
    spawnPointController.Reset();
    isGenerateStageCompleted = false;
    isSetupStageCompleted = false;
    isSetupStarted = false;
    areaControllerList.clear();
    ReleaseAssets();
    if (NavMeshStageBuilder* builder = stageNavMeshBuilder.Get())
        builder->Dispose();
}

void StageGenerator::OnDestroy() {
    ReleaseAssets();
}

}  // namespace Korvel::Hushling::Stage
