#pragma once

namespace Korvel::Hushling::State {

class BaseState;

// Told of every entry and exit of a state, in this order: starting, (the state's entry), started; ending, (the
// state's exit), ended. In practice the owning StateController.
class IStateHandler {
public:
    virtual ~IStateHandler() = default;
    virtual void OnStateStarting(BaseState* state) = 0;
    virtual void OnStateStarted(BaseState* state) = 0;
    virtual void OnStateEnding(BaseState* state) = 0;
    virtual void OnStateEnded(BaseState* state) = 0;
};

}  // namespace Korvel::Hushling::State
