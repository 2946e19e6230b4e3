/*
 * Loads one stage scene at a time, binds the components found in it and reports whether they are
 * ready. The calls build on each other: LoadMap swaps the scene and ends in LoadStageComponent,
 * SetupMap answers from that result or waits for the layout, and SetPlayerToSpawnPoint uses the
 * spawn controller found on the way. A fixed stage is initialised while loading; the random one
 * gets its spawn points in SetupMap, after OnStageLayoutReceived has passed the layout to the
 * generator.
 */
#include "game/stage/controller/StageController.h"

#include <algorithm>
#include <functional>

#include "game/core/app/GameSceneHelper.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/StageId.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/environment/DayCycleController.h"
#include "game/stage/generator/StageGenerator.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"

namespace Korvel::Hushling::Stage {

using GameMode::StageId;
using Utilities::TaskUtility;

namespace {
bool IsRandomStage(const std::string& map) {
    return map == StageId::RandomStage2x3.StageName();
}
}  // namespace

StageController::StageController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {
    // Without a gameplay controller nothing is subscribed and isSubscribed stays false, so Dispose
    // skips the event part.
    if (gameplayController == nullptr)
        return;
    gameModeController = gameplayController->GetGameModeController();
    gameplayController->OnRestartGameplay.Subscribe(this, &StageController::ResetStage);
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().StageLayoutReceived.Subscribe(this, &StageController::OnStageLayoutReceived);
    isSubscribed = true;
}

// Unsubscribes nothing; the handlers come off in Dispose, which therefore has to run before
// destruction.
StageController::~StageController() = default;

StageGenerator* StageController::GetStageGenerator() const {
    return stageGenerator.Get();
}
DayCycleController* StageController::GetDayCycleController() const {
    return dayCycleController.Get();
}
SpawnPointController* StageController::GetSpawnPointController() const {
    return spawnPointController.Get();
}

Engine::Task<> StageController::LoadMap(std::string map) {
    // Recorded before the early returns, so SetupMap picks its branch by the stage asked for,
    // whether or not it was loaded.
    currentStageName = map;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        co_return;
    Engine::SceneManager& scenes = runtime->Scenes();
    Engine::Scene* held = currentMapScene != 0 ? scenes.GetSceneByName(currentMapSceneName) : nullptr;
    // The name alone is not enough: a scene with the same name but another handle is not the one
    // loaded here.
    if (held != nullptr && held->handle() != currentMapScene)
        held = nullptr;
    // Asking again for the held stage does nothing: no reload, no component search and no
    // LoadMapFinished.
    if (held != nullptr && !held->name().empty() && held->name() == map)
        co_return;
    if (map.empty()) {
        Engine::Log::Warning("[StageController] LoadMap : the match has no stage; none is loaded");
        // Like a load, this completes on a later frame; nothing is touched afterwards.
        co_await Engine::Yield();
        co_return;
    }
    // Whoever owns this controller may end the match while a step waits: the match root's id tells.
    Engine::Ref<Gameplay::GameplayController> owner(gameplayController);
    if (held != nullptr) {
        auto unloading = scenes.UnloadSceneAsync(currentMapSceneName);
        // Forgotten before the wait, so a failed load afterwards leaves no record of a scene that
        // was unloaded.
        currentMapScene = 0;
        currentMapSceneName.clear();
        std::function<bool()> unloaded = [unloading] { return unloading->isDone(); };
        co_await TaskUtility::WaitUntil(unloaded);
        // The reference lives in the coroutine frame, so it can be tested even if this controller
        // was destroyed during the wait. No member may be read before this test.
        if (!owner)
            co_return;
    }
    const bool multiplayer = gameModeController != nullptr && gameModeController->IsMultiPlayerMode();
    auto loading = MainGame::GameSceneHelper::LoadSceneAsync(map, Engine::LoadSceneMode::Additive, multiplayer);
    Engine::Scene* scene = co_await loading;
    if (!owner)
        co_return;
    if (scene == nullptr) {
        Engine::Log::Error("[StageController] LoadMap : the stage scene '" + map + "' could not be loaded");
        co_return;
    }
    runtime->Scenes().SetActiveScene(scene);
    currentMapScene = scene->handle();
    currentMapSceneName = scene->name();
    LoadStageComponent(map);
    // Raised even when a component was missing, so listeners learn that loading ended, not that
    // the stage is ready; SetupMap tells that.
    LoadMapFinished.Invoke();
}

void StageController::LoadStageComponent(const std::string& map) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    // Cleared first so that readiness of an earlier stage does not carry over. It stays false for
    // the random stage, where SetupMap does not read it.
    isFixedStageReady = false;
    stageGenerator.Reset(runtime->FindObjectOfType<StageGenerator>());
    dayCycleController.Reset(runtime->FindObjectOfType<DayCycleController>());
    if (IsRandomStage(map)) {
        // The random stage's spawn controller comes from the generator once the layout is built,
        // so SetupMap binds it later.
        spawnPointController.Reset();
        if (StageGenerator* generator = stageGenerator.Get())
            generator->Init(gameModeController);
        else
            Engine::Log::Error("[StageController] LoadMap : the scene '" + map + "' has no StageGenerator");
        if (!dayCycleController)
            Engine::Log::Error("[StageController] LoadMap : the scene '" + map + "' has no DayCycleController");
        return;
    }
    // A fixed stage has no generator to answer a layout.
    stageGenerator.Reset();
    spawnPointController.Reset(runtime->FindObjectOfType<SpawnPointController>());
    if (SpawnPointController* spawns = spawnPointController.Get())
        spawns->Init();
    else
        Engine::Log::Error("[StageController] LoadMap : the scene '" + map + "' has no SpawnPointController");
    if (DayCycleController* dayCycle = dayCycleController.Get())
        dayCycle->Init(gameplayController);
    else
        Engine::Log::Error("[StageController] LoadMap : the scene '" + map + "' has no DayCycleController");
    // Both are required: a stage with spawn points but no day cycle gives false.
    isFixedStageReady = spawnPointController && dayCycleController;
}

Engine::Task<bool> StageController::SetupMap() {
    if (!IsRandomStage(currentStageName)) {
        // Decided before the one-frame wait, which touches nothing afterwards: a match without a stage has
        // nothing to set up, a fixed stage is set up by LoadMap.
        const bool ready = currentStageName.empty() || isFixedStageReady;
        co_await Engine::Yield();
        co_return ready;
    }
    // Local references keep what is needed after the wait in the coroutine frame, because this
    // controller may be gone by then.
    Engine::Ref<StageGenerator> generator = stageGenerator;
    Engine::Ref<Gameplay::GameplayController> owner(gameplayController);
    if (!generator || !owner)
        co_return false;
    generator->GenerateStage();
    // Fixed once before the wait, so every check compares against the same deadline.
    const float deadline = owner->GetTimestampWithTimeout(owner->VerifyPropertyTimeout());
    // A vanished generator counts as completed and a vanished owner as timed out. Either ends the
    // wait at once, and the test after it works out the real result.
    std::function<bool()> completed = [generator] { return !generator || generator->IsSetupStageCompleted(); };
    std::function<bool()> timedOut = [owner, deadline] { return !owner || owner->GetTimeoutPredicate(deadline); };
    co_await TaskUtility::WaitUntilWithTimeout(completed, timedOut);
    // The end of the wait does not tell its cause, so every condition is tested again. An ended
    // match returns false without a log entry, since that is no stage error.
    if (!owner || !generator || !generator->IsSetupStageCompleted()) {
        if (owner)
            Engine::Log::Error("[StageController] SetupMap : the random stage was not set up in time");
        co_return false;
    }
    spawnPointController.Reset(generator->GetSpawnPointController());
    SpawnPointController* spawns = spawnPointController.Get();
    DayCycleController* dayCycle = dayCycleController.Get();
    // Both are checked before either is initialised, so a missing one does not leave the other set
    // up alone.
    if (spawns == nullptr || dayCycle == nullptr)
        co_return false;
    spawns->Init();
    dayCycle->Init(gameplayController);
    co_return true;
}

void StageController::SetPlayerToSpawnPoint(const std::vector<Players::PlayerController*>& players) {
    SpawnPointController* spawns = spawnPointController.Get();
    if (spawns == nullptr) {
        // An empty stage name means a match without a stage, where missing spawn points are
        // expected and need no warning.
        if (!players.empty() && !currentStageName.empty())
            Engine::Log::Warning("[StageController] SetPlayerToSpawnPoint : the stage has no spawn points");
        return;
    }
    PlacePlayers(players, *spawns);
}

void StageController::PlacePlayers(const std::vector<Players::PlayerController*>& players,
                                   SpawnPointController& spawns) {
    // Sorting a filtered copy keeps the caller's order intact and null pointers out of the
    // comparison.
    std::vector<Players::PlayerController*> ordered;
    for (Players::PlayerController* player : players)
        if (player != nullptr)
            ordered.push_back(player);
    // Ordinal (byte) order: the one order every client shares.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Players::PlayerController* a, const Players::PlayerController* b) {
                         // Characters are compared, not numbers, so id "10" comes before "9". A
                         // locale-aware or numeric comparison on one client would give its players
                         // different points.
                         return a->PlayerId() < b->PlayerId();
                     });
    // The position in this order decides the point, as each team's queue is served from the front.
    // A refused placement is ignored and the loop goes on with the next player.
    for (Players::PlayerController* player : ordered)
        spawns.SetPlayerToSpawnPoint(player, player->CurrentPlayerTeam());
}

void StageController::SetupStageEvent(std::string stageID, std::string /*stageConfigID*/) {
    currentStageID = std::move(stageID);
}

void StageController::OnStageLayoutReceived(const GameMode::GenerateStageActionData& record) {
    if (StageGenerator* generator = stageGenerator.Get())
        generator->SetupStage(record.StageGeneratorObjective);
    else
        Engine::Log::Info("[StageController] the stage layout is ignored: this stage is not generated");
}

void StageController::Dispose() {
    // Placed before the guard, so the generator is disposed on every call, while the handlers are
    // removed only once.
    if (StageGenerator* generator = stageGenerator.Get())
        generator->Dispose();
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (gameplayController != nullptr)
        gameplayController->OnRestartGameplay.Unsubscribe(this, &StageController::ResetStage);
    if (gameModeController != nullptr)
        gameModeController->ActionEvents().StageLayoutReceived.Unsubscribe(this,
                                                                           &StageController::OnStageLayoutReceived);
}

}  // namespace Korvel::Hushling::Stage
