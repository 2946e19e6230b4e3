/*
 * Runs the start-up configuration fetch as one coroutine that goes from wait to wait: client
 * initialised, configuration fetched, game data initialised. Each run keeps its own number, and a
 * changed runId tells it at the next wait that it was cancelled. The remote client must report
 * success before maintenance and version are checked, and the game data is loaded only after both
 * pass. A false result covers every early stop, with WasCancelled separating a cancelled run from
 * the rest.
 */
#include "game/backend/fetchconfig/FetchConfigController.h"

#include "game/backend/environment/ApplicationVersion.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/OptionSettingController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::FetchConfig {

using ::Korvel::Utilities::SharedContext;
using FireBaseRemoteConfig::RemoteConfigController;
using Utilities::DebugLogHelper;
using Utilities::TaskUtility;

FetchConfigController::FetchConfigController(MainGame::GameController* root)
    : gameController(root), loadingController(root != nullptr ? root->GetLoadingController() : nullptr) {}

Engine::Task<bool> FetchConfigController::FetchConfig() {
    const unsigned run = ++runId;
    lastRunCancelled = false;
    isValidData = false;
    // Run 1 captures 1; CancelRunning raises runId to 2, and the comparison then answers true.
    // Starting another FetchConfig has the same effect on a run still waiting.
    auto cancelled = [this, run] { return runId != run; };
    Engine::Log::Info("FetchConfig . . .");
    auto* remote = SharedContext::Get<RemoteConfigController>();
    if (remote == nullptr) {
        DebugLogHelper::LogError("[FetchConfigController] FetchConfig : no RemoteConfigController is registered");
        co_return false;
    }
    // The client can disappear during a wait, so it is held through a reference and tested again
    // after each one instead of using the raw pointer.
    Engine::Ref<RemoteConfigController> remoteRef(remote);
    if (loadingController == nullptr)
        loadingController = gameController->GetLoadingController();
    loadingController->Enable(MainGame::LoadingType::Progress);

    std::function<bool()> initialised = [remoteRef, cancelled] {
        auto* r = remoteRef.Get();
        return cancelled() || (r != nullptr && r->InitializedStatus() == RemoteConfigController::InitStatus::Success);
    };
    co_await TaskUtility::WaitUntil(initialised);
    if (cancelled() || remoteRef.Get() == nullptr) {
        lastRunCancelled = cancelled();
        co_return false;
    }
    loadingController->SetProgress(0.2f);

    remoteRef->FetchConfig();
    // Only success or cancellation ends this wait. A failed fetch leaves the run here until a
    // retry succeeds or CancelRunning is called.
    std::function<bool()> fetched = [remoteRef, cancelled] {
        auto* r = remoteRef.Get();
        return cancelled() || (r != nullptr && r->LastConfigStatus() == RemoteConfigController::ConfigStatus::Success);
    };
    co_await TaskUtility::WaitUntil(fetched);
    if (cancelled() || remoteRef.Get() == nullptr) {
        lastRunCancelled = cancelled();
        co_return false;
    }
    loadingController->SetProgress(0.5f);

    // Applied before the checks below so that their log lines already follow the configured
    // channels. A missing configuration or channel list leaves the current setting alone.
    if (auto config = remoteRef->GameEnvironmentConfig(); config && config->LogChannelAllowed)
        DebugLogHelper::SetAcceptableChannel(*config->LogChannelAllowed);
    if (remoteRef->IsMaintenance()) {
        DebugLogHelper::LogError("The game is currently in a maintenance mode.");
        co_return false;
    }
    if (!remoteRef->IsGameVersionSupported()) {
        DebugLogHelper::LogError("The game version " + GameEnvironment::ApplicationVersion::Get() +
                                 " is not supported anymore.");
        co_return false;
    }

    auto* gameData = SharedContext::Get<GameData::GameDataManager>();
    if (gameData == nullptr) {
        DebugLogHelper::LogError("[FetchConfigController] FetchConfig : no game data manager");
        co_return false;
    }
    Engine::Ref<GameData::GameDataManager> gameDataRef(gameData);
    gameData->LoadRemoteGameConfig();
    ApplyLanguageSettings();
    // A manager that has gone also ends this wait; VerifyData then looks it up afresh and decides
    // whether the data can be used.
    std::function<bool()> dataReady = [gameDataRef, cancelled] {
        auto* g = gameDataRef.Get();
        return cancelled() || g == nullptr || g->IsInitialized();
    };
    co_await TaskUtility::WaitUntil(dataReady);
    if (cancelled()) {
        lastRunCancelled = true;
        co_return false;
    }
    // The four values passed during a run, 0.2, 0.5, 0.2 and 0.1, add up to 1.0.
    loadingController->SetProgress(0.2f);
    VerifyData();
    if (!isValidData)
        co_return false;
    loadingController->SetProgress(0.1f);
    Engine::Log::Info("FetchConfig finish");
    // Listeners run before the caller receives true, with isValidData already set.
    FetchConfigCompleted.Invoke();
    co_return true;
}

void FetchConfigController::VerifyData() {
    auto* gameData = SharedContext::Get<GameData::GameDataManager>();
    isValidData = gameData != nullptr && gameData->IsInitialized();
}

void FetchConfigController::ApplyLanguageSettings() {
    Localization::LocalizationHelper::SetLanguage(gameController->GetOptionSettingController()->GetLanguageSetting());
}

}  // namespace Korvel::Hushling::FetchConfig
