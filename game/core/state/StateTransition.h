#pragma once

#include <cstddef>
#include <functional>

namespace Korvel::Hushling::State {

class BaseState;

// An ordered pair of state objects; equal when both name the same two objects.
struct StateTransitionPath {
    BaseState* SourceState = nullptr;
    BaseState* DestinationState = nullptr;
    friend bool operator==(const StateTransitionPath&, const StateTransitionPath&) = default;
};

// An optional guard; an absent function means the edge is always open.
struct StateTransitionCondition {
    std::function<bool()> condition;
    bool IsOpen() const { return !condition || condition(); }
};

struct StateTransition {
    StateTransitionPath TransitionPath;
    StateTransitionCondition TransitionCondition;
};

struct StateTransitionPathHash {
    size_t operator()(const StateTransitionPath& path) const {
        size_t a = std::hash<const void*>{}(path.SourceState);
        size_t b = std::hash<const void*>{}(path.DestinationState);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

}  // namespace Korvel::Hushling::State
