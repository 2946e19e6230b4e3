/*
 * Stores the match root and the owning machine from the parameter, then looks up the mode handler
 * once. A missing root or mode controller leaves the handler null, so derived states must test it.
 */
#include "game/match/gameplay/BaseGameplayState.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeController.h"

namespace Korvel::Hushling::Gameplay {

BaseGameplayState::BaseGameplayState(const GameplayStateParam& param)
    : BaseState(param.Eventhandler),
      gameplayController(param.gameplayController),
      gameplayStateController(param.gameplayStateController) {
    if (gameplayController != nullptr)
        if (auto* modes = gameplayController->GetGameModeController())
            gameModeHandler = modes->GameModeHandler();
}

}  // namespace Korvel::Hushling::Gameplay
