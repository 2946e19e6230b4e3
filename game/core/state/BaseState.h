#pragma once

#include "game/core/state/IStateHandler.h"

namespace Korvel::Hushling::GameInput {
class InputData;
}

namespace Korvel::Hushling::State {

// A state of a StateMachine, keyed by its integer Type. The machine calls EnterState and ExitState; derived
// states put their work in the virtual hooks, which do nothing here. A state may ask its owner for another change
// from inside its entry (see StateMachine for how nested changes run).
class BaseState {
public:
    explicit BaseState(IStateHandler* eventhandler) : eventhandler(eventhandler) {}
    virtual ~BaseState() = default;
    BaseState(const BaseState&) = delete;
    BaseState& operator=(const BaseState&) = delete;

    virtual int Type() const = 0;
    // Once, when the owner is built: where a state registers its outgoing edges.
    virtual void Initialize() {}
    virtual void OnEnterState() {}
    // `input` may be null (no record).
    virtual void HandleInput(const GameInput::InputData* input) {}
    virtual void LogicUpdate() {}
    virtual void PhysicsUpdate() {}
    virtual void OnExitState() {}

    // Clears the exiting mark; handler starting, OnEnterState, handler started.
    void EnterState();
    // Ignored while already exiting (a second exit without an entry in between); otherwise marks exiting, then
    // handler ending, OnExitState, handler ended.
    void ExitState();
    bool IsExiting() const { return isExiting; }

protected:
    IStateHandler* eventhandler;

private:
    bool isExiting = false;
};

}  // namespace Korvel::Hushling::State
