#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Stage {

// The stage's day and night: it follows the match that initialised it. A stage scene holds one.
class DayCycleController final : public Engine::Component {
public:
    void Init(Gameplay::GameplayController* gameplayController);
    bool IsInitialized() const { return isInitialized; }
    Gameplay::GameplayController* GetGameplayController() const { return gameplayController.Get(); }

private:
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    bool isInitialized = false;
};

}  // namespace Korvel::Hushling::Stage
