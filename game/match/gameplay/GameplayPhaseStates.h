#pragma once

#include "game/match/gameplay/BaseGameplayWithTransitionState.h"
#include "game/match/gameplay/GameplayState.h"

namespace Korvel::Hushling::Gameplay {

// The five timed phases: each counts down its transition, runs its timer (GameplayController::GameplayPlay) and
// then plays its music. They differ only in their tails and exits.
class GameplayPreDay1State final : public BaseGameplayWithTransitionState {
public:
    using BaseGameplayWithTransitionState::BaseGameplayWithTransitionState;
    int Type() const override { return State::GameplayState::PreDay1; }
    void Initialize() override;

protected:
    // Opens the explore view (the local seeker's client only), takes the match's start time and frame, then plays
    // the day music.
    void Tail() override;
    // Closes the explore view and the hiding-object choice window.
    void Exit() override;
};

class GameplayPlayDay1State final : public BaseGameplayWithTransitionState {
public:
    using BaseGameplayWithTransitionState::BaseGameplayWithTransitionState;
    int Type() const override { return State::GameplayState::PlayDay1; }
    void Initialize() override;

protected:
    void Tail() override;
};

class GameplayPreNight1State final : public BaseGameplayWithTransitionState {
public:
    using BaseGameplayWithTransitionState::BaseGameplayWithTransitionState;
    int Type() const override { return State::GameplayState::PreNight1; }
    void Initialize() override;

protected:
    void Tail() override;
    // Closes the hiding-object choice window.
    void Exit() override;
};

class GameplayPlayNight1State final : public BaseGameplayWithTransitionState {
public:
    using BaseGameplayWithTransitionState::BaseGameplayWithTransitionState;
    int Type() const override { return State::GameplayState::PlayNight1; }
    void Initialize() override;

protected:
    void Tail() override;
};

class GameplayPlayDay2State final : public BaseGameplayWithTransitionState {
public:
    using BaseGameplayWithTransitionState::BaseGameplayWithTransitionState;
    int Type() const override { return State::GameplayState::PlayDay2; }
    void Initialize() override;

protected:
    void Tail() override;
};

}  // namespace Korvel::Hushling::Gameplay
