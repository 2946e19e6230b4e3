/*
 * Wraps a state's entry and exit hooks in handler notifications. The exiting mark is set before
 * the exit hooks run, so a repeated exit from inside them returns at once.
 */
#include "game/core/state/BaseState.h"

namespace Korvel::Hushling::State {

void BaseState::EnterState() {
    isExiting = false;
    if (eventhandler != nullptr)
        eventhandler->OnStateStarting(this);
    OnEnterState();
    if (eventhandler != nullptr)
        eventhandler->OnStateStarted(this);
}

void BaseState::ExitState() {
    if (isExiting)
        return;
    isExiting = true;
    if (eventhandler != nullptr)
        eventhandler->OnStateEnding(this);
    OnExitState();
    if (eventhandler != nullptr)
        eventhandler->OnStateEnded(this);
}

}  // namespace Korvel::Hushling::State
