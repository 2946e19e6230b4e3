#pragma once

#include "game/core/state/BaseState.h"
#include "game/match/gameplay/GameplayStateParam.h"

namespace Korvel::Hushling::GameMode {
class BasePlayerModeController;
}

namespace Korvel::Hushling::Gameplay {

// Base of the gameplay states: the match root, the machine that owns the state and the mode handler of the match
// (taken when the state is made; may be null outside a match).
class BaseGameplayState : public State::BaseState {
public:
    explicit BaseGameplayState(const GameplayStateParam& param);

protected:
    GameplayController* gameplayController;
    GameplayStateController* gameplayStateController;
    GameMode::BasePlayerModeController* gameModeHandler = nullptr;
};

}  // namespace Korvel::Hushling::Gameplay
