#pragma once

#include <memory>

#include "game/match/gameplay/BaseGameplayState.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Gameplay {

// Base of the five timed phases. Entry restarts the phase's sequence on the shared routine runner: first the
// transition countdown (a routine of its own, which runs to its end even when the phase is left meanwhile), then
// the phase's tail (Tail), which runs only while the phase is still current. Exit stops the sequence.
class BaseGameplayWithTransitionState : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;

    void OnEnterState() override;
    void OnExitState() override;

protected:
    // After the countdown, while the phase is current.
    virtual void Tail() {}
    virtual void Exit() {}

private:
    Engine::Routine ProcessSequence();
    // Stops the music, counts StateTransition down to the state's start with the phase-change sound, then starts
    // the phase (GameplayPlay). `done` turns true when it ends.
    static Engine::Routine TransitionSequence(Engine::Ref<GameplayController> gameplay, std::shared_ptr<bool> done);

    Engine::RoutineHandle sequence;
};

}  // namespace Korvel::Hushling::Gameplay
