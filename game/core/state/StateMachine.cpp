/*
 * Runs state changes along registered edges and decides whether a request is applied now, queued
 * or refused. ChangeState makes that choice, Apply tests the edge and performs the exit and entry,
 * and DrainQueued works off the waiting requests once changeDepth is back to 0. The two depth
 * counters tell a request where it was made: changeDepth covers exits and entries, exitDepth the
 * exit alone.
 */
#include "game/core/state/StateMachine.h"

#include <stdexcept>
#include <string>

#include "game/core/state/BaseState.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::State {

namespace {
// Restores a counter on every way out, errors of the hooks included.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
}  // namespace

void StateMachine::Initialize(BaseState* start) {
    currentState = start;
    if (start == nullptr)
        return;
    {
        // The block ends the guard before the depth test below; otherwise the count would still
        // include this entry and requests queued during it would not be drained here.
        DepthGuard change(changeDepth);
        start->EnterState();
    }
    if (changeDepth == 0)
        DrainQueued();
}

void StateMachine::AddTransition(StateTransition transition) {
    auto path = transition.TransitionPath;
    // Tested explicitly because emplace would silently keep the earlier edge.
    if (stateTransition.contains(path))
        throw std::logic_error("a state transition for this pair of states is already registered");
    stateTransition.emplace(path, std::move(transition));
}

bool StateMachine::HasTransition(BaseState* source, BaseState* destination) const {
    return stateTransition.contains(StateTransitionPath{source, destination});
}

bool StateMachine::ChangeState(BaseState* destination) {
    if (destination == nullptr || currentState == nullptr)
        return false;
    if (exitDepth > 0 || (nestedChanges == NestedChanges::Deferred && changeDepth > 0)) {
        queued.push_back(destination);
        return true;
    }
    // With 32 changes already open, the next nested one is refused; this ends entries that keep
    // sending each other on.
    if (changeDepth >= kMaxNestedChanges) {
        Engine::Log::Error("[StateMachine] ChangeState : more than " + std::to_string(kMaxNestedChanges) +
                           " nested state changes, change to state " + std::to_string(destination->Type()) +
                           " refused");
        return false;
    }
    bool changed = Apply(destination);
    if (changeDepth == 0)
        DrainQueued();
    return changed;
}

bool StateMachine::Apply(BaseState* destination) {
    auto it = stateTransition.find(StateTransitionPath{currentState, destination});
    if (it == stateTransition.end())
        return false;
    // Copied: the guard may register edges, which can rehash the table.
    auto condition = it->second.TransitionCondition;
    // Runs before the depth is raised, so a guard does not count as part of the change.
    if (!condition.IsOpen())
        return false;
    DepthGuard change(changeDepth);
    BaseState* leaving = currentState;
    {
        // Covers the exit only: a request made in the entry below must see exitDepth at 0 to run
        // at once.
        DepthGuard exiting(exitDepth);
        leaving->ExitState();
    }
    currentState = destination;
    destination->EnterState();
    return true;
}

void StateMachine::DrainQueued() {
    // A guard called while draining runs at depth 0, so a change it asks for could start a second
    // drain; the flag leaves the queue to the outer loop.
    if (draining)
        return;
    draining = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{draining};
    int applied = 0;
    while (!queued.empty()) {
        // 64 requests are handled, refused ones included; at the 65th, that one and the rest of
        // the queue are dropped.
        if (++applied > kMaxQueuedChanges) {
            Engine::Log::Error("[StateMachine] ChangeState : more than " + std::to_string(kMaxQueuedChanges) +
                               " queued state changes in one change, " + std::to_string(queued.size()) + " dropped");
            queued.clear();
            return;
        }
        BaseState* next = queued.front();
        queued.pop_front();
        if (!Apply(next)) {
            Engine::Log::Warning("[StateMachine] ChangeState : queued change to state " + std::to_string(next->Type()) +
                                 " refused by the edges");
        }
    }
}

}  // namespace Korvel::Hushling::State
