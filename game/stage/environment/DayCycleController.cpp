#include "game/stage/environment/DayCycleController.h"

#include "game/match/gameplay/GameplayController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(DayCycleController, "Korvel.Hushling.Stage.DayCycleController")

void DayCycleController::Init(Gameplay::GameplayController* controller) {
    gameplayController.Reset(controller);
    isInitialized = true;
}

}  // namespace Korvel::Hushling::Stage
