#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/core/state/BaseState.h"
#include "game/core/state/IStateHandler.h"
#include "game/core/state/StateMachine.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::State {

// Base of every owner of a state machine (the application states, the gameplay phases, a player's action and
// movement states). The derived controller adds its states (AddState) in its constructor, then calls
// InitializeStates(first): every state's Initialize runs, in the order added (each registers its outgoing edges
// through AddStateTransition), and the first state is entered. The framework decides nothing about time: the
// owner calls LogicUpdate/PhysicsUpdate/HandleInput. The controller owns its states. Main thread only.
class StateController : public IStateHandler {
public:
    StateController() = default;
    ~StateController() override = default;
    StateController(const StateController&) = delete;
    StateController& operator=(const StateController&) = delete;

    // Raised with the state concerned, around each entry and exit.
    Engine::Event<BaseState*> OnStarting;
    Engine::Event<BaseState*> OnStarted;
    Engine::Event<BaseState*> OnEnding;
    Engine::Event<BaseState*> OnEnded;

    BaseState* CurrentState() const { return stateMachine.CurrentState(); }
    // The current state's Type; none before the first state is entered.
    std::optional<int> CurrentStateType() const;

    // False (and nothing happens) for an id without a state, the current state's own id, a missing edge or a
    // closed guard. See StateMachine for changes asked for during a change.
    bool ChangeState(int id);

    // Registers the edge source -> destination with an optional guard. An id without a state, or a pair that
    // already has an edge, is a programming error and throws std::logic_error.
    void AddStateTransition(int sourceState, int destinationState, std::function<bool()> condition = {});
    // Runs `callback` when the state `id` starts, before that state's own entry work; replaces an earlier one.
    void AddStateStartedHandler(int id, std::function<void()> callback);

    // Raises OnStarting, then runs the started handler registered for the state's Type.
    void OnStateStarting(BaseState* state) override;
    void OnStateStarted(BaseState* state) override;
    void OnStateEnding(BaseState* state) override;
    void OnStateEnded(BaseState* state) override;

    // Forward to the current state.
    virtual void HandleInput(const GameInput::InputData* input);
    virtual void LogicUpdate();
    virtual void PhysicsUpdate();

    BaseState* GetState(int id) const;
    StateMachine& Machine() { return stateMachine; }

protected:
    // Adds a state under its Type; a second state with the same Type throws std::logic_error.
    BaseState* AddState(std::unique_ptr<BaseState> state);
    template <class S, class... A>
    S* AddState(A&&... args) {
        return static_cast<S*>(AddState(std::make_unique<S>(std::forward<A>(args)...)));
    }
    // Initializes every state in the order added, then enters `startId` (throws std::logic_error when absent).
    void InitializeStates(int startId);

    std::unordered_map<int, std::unique_ptr<BaseState>> states;
    std::vector<int> stateOrder;
    StateMachine stateMachine;
    std::unordered_map<int, std::function<void()>> specificStateStartedHandlerDict;
};

}  // namespace Korvel::Hushling::State
