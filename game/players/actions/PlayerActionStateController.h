#pragma once

#include "game/core/state/BaseState.h"
#include "game/core/state/StateController.h"
#include "game/players/input/InputData.h"

namespace Korvel::Hushling::Players {

class PlayerController;
class PlayerActionStateController;
class PlayerMovementStateController;

// What every player state is built with.
struct PlayerStateParam {
    State::IStateHandler* Eventhandler = nullptr;
    PlayerController* playerController = nullptr;
    PlayerActionStateController* playerActionStateController = nullptr;
    PlayerMovementStateController* playerMovementStateController = nullptr;
};

class BasePlayerState : public State::BaseState {
public:
    explicit BasePlayerState(const PlayerStateParam& param)
        : BaseState(param.Eventhandler),
          playerController(param.playerController),
          playerActionStateController(param.playerActionStateController),
          playerMovementStateController(param.playerMovementStateController) {}

protected:
    PlayerController* playerController;
    PlayerActionStateController* playerActionStateController;
    PlayerMovementStateController* playerMovementStateController;
};

// An action's state: it runs the action with the record it is handed, or ends at once when the action may not run
// now, and ends the action when left.
class BasePlayerActionState : public BasePlayerState {
public:
    using BasePlayerState::BasePlayerState;
    // Back to Ready while this state is still the current one.
    virtual void OnActionCompleted();
};

// The player's actions as states (ids are the action input types). Every client feeds the same records into the
// same machine of the same player, so it runs alike everywhere. Owned by its player. Main thread only.
class PlayerActionStateController final : public State::StateController {
public:
    PlayerActionStateController(PlayerController& player, PlayerMovementStateController* movement);

    // Hit, Dead, Respawn and Revive are always tried; the other actions are dropped while the player is dying or
    // busy. The record goes to the new state only when the change succeeded; anything else is dropped.
    void HandleInput(const GameInput::InputData* input) override;
    void LogicUpdate() override {}
    void Reset() { ChangeState(static_cast<int>(GameInput::ActionInputType::Ready)); }

private:
    PlayerController& playerController;
};

}  // namespace Korvel::Hushling::Players
