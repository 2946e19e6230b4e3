#include "game/match/gamedata/GameDataManager.h"

#include <nlohmann/json.hpp>

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::GameData::GameDataManager, "Korvel.Hushling.GameData.GameDataManager")

namespace Korvel::Hushling::GameData {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

void GameDataManager::Init(FireBaseRemoteConfig::RemoteConfigController* controller) {
    remoteConfigController.Reset(controller);
    if (!isRegistered) {
        SharedContext::Add<GameDataManager>(this);
        isRegistered = true;
    }
    if (remoteConfigController)
        remoteConfigController->OnFetchConfigStarted.Subscribe(this, [this] { isInitialized = false; });
}

void GameDataManager::OnDestroy() {
    if (remoteConfigController)
        remoteConfigController->OnFetchConfigStarted.Unsubscribe(this);
    if (isRegistered && SharedContext::Get<GameDataManager>() == this)
        SharedContext::Remove<GameDataManager>();
}

void GameDataManager::LoadRemoteGameConfig() {
    if (!remoteConfigController) {
        DebugLogHelper::LogError("[GameDataManager] LoadRemoteGameConfig : no remote configuration");
        return;
    }
    remoteConfigController->GetGameDataJson([this](const std::string& json) {
        if (json.empty()) {
            DebugLogHelper::LogError("[GameDataManager] LoadRemoteGameConfig : the game data is empty");
            return;
        }
        if (ParseDocument(json))
            isInitialized = true;
    });
}

bool GameDataManager::ParseDocument(const std::string& text) {
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        DebugLogHelper::LogError("Error parsing data: the game-data document is not a JSON object");
        return false;
    }
    auto config = document.find("game_config");
    if (config != document.end() && config->is_string()) {
        auto inner = nlohmann::json::parse(config->get<std::string>(), nullptr, false);
        if (!inner.is_discarded())
            document["game_config"] = inner;
        config = document.find("game_config");
    }
    if (config != document.end() && config->is_object()) {
        auto id = config->find("last_starter_tutorial_id");
        if (id != config->end() && id->is_string())
            gameConfig.LastStarterTutorialId = id->get<std::string>();
    } else {
        DebugLogHelper::LogError("Error parsing data: game_config");
    }
    return true;
}

}  // namespace Korvel::Hushling::GameData
