#pragma once

#include "game/core/state/StateController.h"
#include "game/core/utilities/OrderedMap.h"

namespace Korvel::Hushling::Gameplay {

class GameplayController;
class GameplayLoadingState;

// The match's gameplay state machine: the ten states of GameplayState (none under Pause), their edges, and the
// phase chain 3 -> 4 -> 5 -> 6 -> 7 -> 9 that each phase's time-up follows. Made by the match root, which it must
// not outlive; the constructor enters Loading, whose entry starts the loading sequence.
//
// A change asked for inside a state's entry (single player applies the master's next state inside the call that
// asks for it) runs at once, nested: the next state is entered before the outer entry resumes, so the outer
// state's "started" notification comes after the inner one's, while the inner state is already current. Main
// thread only.
class GameplayStateController final : public State::StateController {
public:
    explicit GameplayStateController(GameplayController* gameplayController);

    // The next state of the phase chain after the current state.
    bool TryGetNextState(int& nextState) const;
    GameplayLoadingState* LoadingState() const { return loadingState; }

private:
    Utilities::OrderedMap<int, int> nextStates;
    GameplayLoadingState* loadingState = nullptr;
};

}  // namespace Korvel::Hushling::Gameplay
