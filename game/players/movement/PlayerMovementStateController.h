#pragma once

#include "game/players/input/InputData.h"

namespace Korvel::Hushling::Players {

class PlayerController;

// The player's movement state (Idle, Walk, Sprint, Crouch) on the client that owns it. A record whose kind the
// player may not do now is rewritten once to the first kind it may (Walk, Crouch, Sprint, Idle), so the player
// moves in the way it can. Owned by its player. Main thread only.
class PlayerMovementStateController {
public:
    using State = GameInput::MovementInputType;

    explicit PlayerMovementStateController(PlayerController& player) : playerController(player) {}

    State CurrentState() const { return currentState; }
    // Whether the edge from `from` to `to` is open for the player now.
    bool CanChange(State from, State to) const;
    // Changes along an open edge; entering Idle fades the movement out.
    bool ChangeState(State to);
    // Chooses the state for the record's kind (rewritten when not allowed) and gives the record's direction to
    // the movement in Walk, Sprint and Crouch. A kind outside the four is refused.
    void HandleInput(const GameInput::MovementInputData& record);
    void Reset() { ChangeState(State::Idle); }

private:
    bool IsAllowed(State type) const;

    PlayerController& playerController;
    State currentState = State::Idle;
};

}  // namespace Korvel::Hushling::Players
