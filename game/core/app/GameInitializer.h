#pragma once

#include <memory>

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Localization {
class LocalizedController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::Sound {
class SoundController;
}
namespace Korvel::Hushling::GameInput {
class InputController;
}
namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::AssetManagement {
class AssetManager;
}

namespace Korvel::Hushling::MainGame {

class GameController;

// The boot object of the boot scene: sets the process-wide settings, creates and initialises the managers
// everything else needs, and, before its first frame, creates the application root. Lives for the whole run.
class GameInitializer final : public Engine::Component {
public:
    ~GameInitializer() override;
    void Fields(Engine::FieldVisitor& visitor) override;

    GameController* Root() const { return gameController.get(); }

    // Editor references (read only).
    Engine::Ref<Localization::LocalizedController> localizedController;
    Engine::Ref<GameData::GameDataManager> gameDataManager;
    Engine::Ref<Sound::SoundController> soundController;
    Engine::Ref<GameInput::InputController> inputController;
    Engine::Ref<FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::unique_ptr<AssetManagement::AssetManager> assetManager;
    ::Korvel::Utilities::SharedContext::Registration assetManagerRegistration;
    std::unique_ptr<UserData::UserDataManager> userDataManager;
    std::unique_ptr<GameController> gameController;
};

}  // namespace Korvel::Hushling::MainGame
