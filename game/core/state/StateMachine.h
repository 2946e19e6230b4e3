#pragma once

#include <deque>
#include <unordered_map>

#include "game/core/state/StateTransition.h"

namespace Korvel::Hushling::State {

class BaseState;

// The current state and the registered edges between state objects. A change runs only along a registered edge
// whose guard holds: the current state exits (its exit hooks still see it as current), the destination becomes
// current, then it enters. A refused change has no effect at all.
//
// Nested changes. A change asked for inside a state's entry runs at once, by default, to completion before the
// outer entry resumes (so the outer state's "started" comes after the inner state entered; the application's
// first state relies on this). A change asked for inside an exit cannot run there without leaving a state entered
// and never exited, so it is queued and applied, in the order asked, once the outermost change has completed;
// such a call returns true for "queued" and the edge is tested when it is applied. With
// NestedChanges::Deferred every change asked for during a change is queued that way. Chains of nested changes are
// capped (kMaxNestedChanges deep, kMaxQueuedChanges applied per outer change); beyond that they are refused with
// an error line. Main thread only.
class StateMachine {
public:
    enum class NestedChanges { Immediate, Deferred };
    static constexpr int kMaxNestedChanges = 32;
    static constexpr int kMaxQueuedChanges = 64;

    BaseState* CurrentState() const { return currentState; }

    // Sets the first state and enters it; no edge is consulted and no state is exited.
    void Initialize(BaseState* start);
    // Throws std::logic_error for a path that already has an edge.
    void AddTransition(StateTransition transition);
    bool HasTransition(BaseState* source, BaseState* destination) const;
    bool ChangeState(BaseState* destination);

    void SetNestedChanges(NestedChanges policy) { nestedChanges = policy; }
    // True while an entry or exit is running.
    bool IsChanging() const { return changeDepth > 0; }

private:
    bool Apply(BaseState* destination);
    void DrainQueued();

    BaseState* currentState = nullptr;
    std::unordered_map<StateTransitionPath, StateTransition, StateTransitionPathHash> stateTransition;
    NestedChanges nestedChanges = NestedChanges::Immediate;
    int changeDepth = 0;
    int exitDepth = 0;
    bool draining = false;
    std::deque<BaseState*> queued;
};

}  // namespace Korvel::Hushling::State
