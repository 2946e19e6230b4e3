#include "game/backend/fetchconfig/FetchConfigController.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/OptionSettingController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/GameDataManager.h"

namespace Korvel::Hushling::FetchConfig {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

Engine::Task<bool> FetchConfigController::FetchConfig() {
    MainGame::LoadingController* loading = gameController->GetLoadingController();
    loading->Enable(MainGame::LoadingType::Progress);
    loading->SetProgress(0.2f);

    auto* remoteConfig = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>();
    if (remoteConfig == nullptr || !remoteConfig->FetchAndActivate()) {
        DebugLogHelper::LogError("[FetchConfigController] FetchConfig : the remote configuration is not available");
        co_return false;
    }
    loading->SetProgress(0.5f);

    auto* gameData = SharedContext::Get<GameData::GameDataManager>();
    if (gameData == nullptr) {
        DebugLogHelper::LogError("[FetchConfigController] FetchConfig : no game data manager");
        co_return false;
    }
    gameData->LoadRemoteGameConfig();
    std::function<bool()> dataReady = [gameData] { return gameData->IsInitialized(); };
    co_await Utilities::TaskUtility::WaitUntil(dataReady);
    loading->SetProgress(0.2f);

    ApplyLanguageSettings();
    loading->SetProgress(0.1f);
    FetchConfigCompleted.Invoke();
    co_return true;
}

void FetchConfigController::ApplyLanguageSettings() {
    Localization::LocalizationHelper::SetLanguage(gameController->GetOptionSettingController()->GetLanguageSetting());
}

}  // namespace Korvel::Hushling::FetchConfig
