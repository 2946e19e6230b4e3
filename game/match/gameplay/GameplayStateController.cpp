/*
 * Builds the match's state machine and answers which phase follows the current one. The
 * constructor fills the phase chain, then adds the state objects, then enters Loading. The chain
 * only names a successor; the edges between phases are added by the states themselves in
 * Initialize.
 */
#include "game/match/gameplay/GameplayStateController.h"

#include "game/match/gameplay/GameplayFlowStates.h"
#include "game/match/gameplay/GameplayLoadingState.h"
#include "game/match/gameplay/GameplayPhaseStates.h"
#include "game/match/gameplay/GameplayState.h"

namespace Korvel::Hushling::Gameplay {

using State::GameplayState;

GameplayStateController::GameplayStateController(GameplayController* gameplayController) {
    nextStates.Set(GameplayState::PreDay1, GameplayState::PlayDay1);
    nextStates.Set(GameplayState::PlayDay1, GameplayState::PreNight1);
    nextStates.Set(GameplayState::PreNight1, GameplayState::PlayNight1);
    nextStates.Set(GameplayState::PlayNight1, GameplayState::PlayDay2);
    nextStates.Set(GameplayState::PlayDay2, GameplayState::Result);

    const GameplayStateParam param{this, gameplayController, this};
    loadingState = AddState<GameplayLoadingState>(param);
    AddState<GameplayPreGameState>(param);
    AddState<GameplayStartState>(param);
    AddState<GameplayPreDay1State>(param);
    AddState<GameplayPlayDay1State>(param);
    AddState<GameplayPreNight1State>(param);
    AddState<GameplayPlayNight1State>(param);
    AddState<GameplayPlayDay2State>(param);
    AddState<GameplayResultState>(param);
    AddState<GameplayEndState>(param);
    // Comes last because Loading starts its work on entry, so the chain, the states and
    // loadingState must be in place by then.
    InitializeStates(GameplayState::Loading);
}

// Returns false and leaves nextState untouched when there is no current state or the chain has no
// entry for it, as in Loading or Result. In PlayNight1 (6) it gives 7.
bool GameplayStateController::TryGetNextState(int& nextState) const {
    const auto current = CurrentStateType();
    const int* next = current ? nextStates.Find(*current) : nullptr;
    if (next == nullptr)
        return false;
    nextState = *next;
    return true;
}

}  // namespace Korvel::Hushling::Gameplay
