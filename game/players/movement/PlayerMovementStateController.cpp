/*
 * Turns movement records into the player's state and passes their direction on. HandleInput swaps
 * a kind the player may not use now, ChangeState commits the result, and outside Idle the record
 * goes to the movement controller.
 */
#include "game/players/movement/PlayerMovementStateController.h"

#include "game/players/agents/PlayerController.h"
#include "game/players/movement/CharacterMovementController.h"

namespace Korvel::Hushling::Players {

bool PlayerMovementStateController::IsAllowed(State type) const {
    switch (type) {
        case State::Idle:
            return true;
        case State::Walk:
            return playerController.IsWalkAble();
        case State::Sprint:
            return playerController.IsMovable();
        case State::Crouch:
            return playerController.IsCrouchAble();
    }
    return false;
}

bool PlayerMovementStateController::CanChange(State from, State to) const {
    if (from == to)
        return false;
    // Every state reaches every other; leaving for Idle is never guarded.
    return IsAllowed(to);
}

bool PlayerMovementStateController::ChangeState(State to) {
    if (!CanChange(currentState, to))
        return false;
    currentState = to;
    // Reached only on a real change, so repeated Idle records don't restart the fade. The
    // direction fades if the player can interact and is zeroed at once otherwise.
    if (to == State::Idle)
        if (auto* movement = playerController.MovementController())
            movement->ClearMovementInput(playerController.IsInteractAble());
    return true;
}

void PlayerMovementStateController::HandleInput(const GameInput::MovementInputData& record) {
    if (!record.IsWellFormed())
        return;
    GameInput::MovementInputData input = record;
    // For example, a Sprint record becomes Crouch when sprinting and walking are barred but
    // crouching is allowed.
    if (!IsAllowed(input.Type)) {
        if (playerController.IsWalkAble())
            input.SwitchTypeToWalk();
        else if (playerController.IsCrouchAble())
            input.SwitchTypeToCrouch();
        else if (playerController.IsMovable())
            input.SwitchTypeToSprint();
        else
            input.SwitchTypeToIdle();
    }
    // The result is ignored: a repeated Walk returns false, yet its new direction must still reach
    // the movement below.
    ChangeState(input.Type);
    if (currentState != State::Idle)
        if (auto* movement = playerController.MovementController())
            movement->ReceivedMovementInput(input);
}

}  // namespace Korvel::Hushling::Players
