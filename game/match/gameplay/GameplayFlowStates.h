#pragma once

#include "game/match/gameplay/BaseGameplayState.h"
#include "game/match/gameplay/GameplayState.h"

namespace Korvel::Hushling::Gameplay {

// PreGame: the players go to their spawn points, OnPreGameState is raised and the master asks for Start.
class GameplayPreGameState final : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;
    int Type() const override { return State::GameplayState::PreGame; }
    void Initialize() override;
    void OnEnterState() override;
};

// Start: StartStateStarted, then the master asks for the first phase one transition time from now.
class GameplayStartState final : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;
    int Type() const override { return State::GameplayState::Start; }
    void Initialize() override;
    void OnEnterState() override;
};

// Result: the music stops, the match's end time is taken and the result is worked out (OnGameplayResult).
class GameplayResultState final : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;
    int Type() const override { return State::GameplayState::Result; }
    void Initialize() override;
    void OnEnterState() override;
};

// End: every sound is released, the room is left and the application goes back to the main menu (which unloads
// the match scene).
class GameplayEndState final : public BaseGameplayState {
public:
    using BaseGameplayState::BaseGameplayState;
    int Type() const override { return State::GameplayState::End; }
    void Initialize() override;
    void OnEnterState() override;
    void OnExitState() override;

private:
    void GoToMainMenu();
    bool isWaitingForLeave = false;
};

}  // namespace Korvel::Hushling::Gameplay
