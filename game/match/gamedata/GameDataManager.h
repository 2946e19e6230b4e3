#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}

namespace Korvel::Hushling::GameData {

// The rules of the game that the app flow reads before the game-data issue brings the whole record.
struct GameConfig {
    std::string LastStarterTutorialId;
};

// Holder of the game-data document. This first form reads the one value the app flow needs
// ("game_config"."last_starter_tutorial_id") from the document the remote configuration delivers; the game-data
// issue parses every element.
class GameDataManager final : public Engine::Component {
public:
    void Init(FireBaseRemoteConfig::RemoteConfigController* remoteConfigController);
    // Asks the remote configuration for the document and parses it; IsInitialized turns true when done.
    void LoadRemoteGameConfig();
    bool IsInitialized() const { return isInitialized; }
    const GameConfig& GetGameConfig() const { return gameConfig; }

    // Parses a document; false (with a logged error) when it is not usable.
    bool ParseDocument(const std::string& json);

protected:
    void OnDestroy() override;

private:
    // A component of the boot scene; held by id so that its end is seen.
    Engine::Ref<FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;
    bool isInitialized = false;
    bool isRegistered = false;
    GameConfig gameConfig;
};

}  // namespace Korvel::Hushling::GameData
