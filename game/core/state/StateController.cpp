/*
 * Owns the states by id and turns id-based requests into calls on the state machine, which works
 * with state pointers. States are added first, then initialized so that they can register edges,
 * and the start state is entered last. From then on the machine's entries and exits come back
 * through the handler methods, which pass them on as events, while input and update calls go to
 * whichever state is current.
 */
#include "game/core/state/StateController.h"

#include <stdexcept>
#include <string>

namespace Korvel::Hushling::State {

std::optional<int> StateController::CurrentStateType() const {
    if (BaseState* current = CurrentState())
        return current->Type();
    return std::nullopt;
}

BaseState* StateController::GetState(int id) const {
    auto it = states.find(id);
    return it != states.end() ? it->second.get() : nullptr;
}

bool StateController::ChangeState(int id) {
    BaseState* destination = GetState(id);
    if (destination == nullptr)
        return false;
    // Before the first state is entered there is no current state; the own-id test is skipped and
    // the machine itself refuses the change.
    BaseState* current = CurrentState();
    if (current != nullptr && current->Type() == destination->Type())
        return false;
    // True can also mean that the machine has queued the change, so the current state may still be
    // the old one on return.
    return stateMachine.ChangeState(destination);
}

void StateController::AddStateTransition(int sourceState, int destinationState, std::function<bool()> condition) {
    BaseState* source = GetState(sourceState);
    BaseState* destination = GetState(destinationState);
    // Both ends must have been added already, since edges are stored as pointers to the state
    // objects.
    if (source == nullptr || destination == nullptr) {
        throw std::logic_error("state transition " + std::to_string(sourceState) + " -> " +
                               std::to_string(destinationState) + " names a state that does not exist");
    }
    StateTransition transition;
    transition.TransitionPath = StateTransitionPath{source, destination};
    transition.TransitionCondition.condition = std::move(condition);
    stateMachine.AddTransition(std::move(transition));
}

void StateController::AddStateStartedHandler(int id, std::function<void()> callback) {
    specificStateStartedHandlerDict[id] = std::move(callback);
}

void StateController::OnStateStarting(BaseState* state) {
    // Listeners of the event run before the single registered callback, and both run before the
    // state's OnEnterState.
    OnStarting.Invoke(state);
    auto it = specificStateStartedHandlerDict.find(state->Type());
    if (it != specificStateStartedHandlerDict.end() && it->second) {
        auto callback = it->second;  // the callback may replace itself
        callback();
    }
}

void StateController::OnStateStarted(BaseState* state) {
    OnStarted.Invoke(state);
}

void StateController::OnStateEnding(BaseState* state) {
    OnEnding.Invoke(state);
}

void StateController::OnStateEnded(BaseState* state) {
    OnEnded.Invoke(state);
}

void StateController::HandleInput(const GameInput::InputData* input) {
    if (BaseState* current = CurrentState())
        current->HandleInput(input);
}

void StateController::LogicUpdate() {
    if (BaseState* current = CurrentState())
        current->LogicUpdate();
}

void StateController::PhysicsUpdate() {
    if (BaseState* current = CurrentState())
        current->PhysicsUpdate();
}

BaseState* StateController::AddState(std::unique_ptr<BaseState> state) {
    if (!state)
        throw std::logic_error("a null state cannot be added");
    // The id is read and the raw pointer taken before ownership moves into the map; the object's
    // address stays the same, so edges can keep it.
    int id = state->Type();
    if (states.contains(id))
        throw std::logic_error("a state with id " + std::to_string(id) + " is already added");
    BaseState* raw = state.get();
    states.emplace(id, std::move(state));
    stateOrder.push_back(id);
    return raw;
}

void StateController::InitializeStates(int startId) {
    // Checked before the loop, so a wrong start id throws before a state has been initialized.
    BaseState* start = GetState(startId);
    if (start == nullptr)
        throw std::logic_error("the first state " + std::to_string(startId) + " does not exist");
    // Follows stateOrder because an unordered_map gives no dependable iteration order.
    for (int id : stateOrder) {
        if (BaseState* state = GetState(id))
            state->Initialize();
    }
    // Comes last so that a change requested by the start state's entry already finds the
    // registered edges.
    stateMachine.Initialize(start);
}

}  // namespace Korvel::Hushling::State
