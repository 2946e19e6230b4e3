/*
 * Turns the flat speed fields of the document into one uniform record per role. A visitor passed
 * to Members reaches the fields by key, and the three role getters then pack the current values.
 * Each getter returns a copy, so a record taken earlier does not follow later changes to the
 * config.
 */
#pragma once

namespace Korvel::Hushling::GameData {

// One role's movement: speeds in units per second, acceleration, turn speed.
struct MovementData {
    // The role getters fill this struct by position, so a reordered or inserted float would shift
    // values into the wrong fields and still compile.
    float WalkingSpeed = 0;
    float SprintingSpeed = 0;
    float CrouchingSpeed = 0;
    float MoveAcceleration = 0;
    float TurnSpeedInSec = 0;
};

// Movement speeds per role (element "movement_config"); acceleration and turn speed are shared.
struct MovementConfig {
    float SeekerWalkingSpeed = 0, SeekerSprintingSpeed = 0, SeekerCrouchingSpeed = 0;
    float GhostWalkingSpeed = 0, GhostSprintingSpeed = 0, GhostCrouchingSpeed = 0;
    float HiderWalkingSpeed = 0, HiderSprintingSpeed = 0, HiderCrouchingSpeed = 0;
    float DefaultMoveAcceleration = 0;
    float DefaultTurnSpeedInSec = 0;

    // With walking 3, sprinting 6, crouching 1, acceleration 10 and turn speed 360, the result is
    // {3, 6, 1, 10, 360}.
    MovementData SeekerData() const {
        return {SeekerWalkingSpeed, SeekerSprintingSpeed, SeekerCrouchingSpeed, DefaultMoveAcceleration,
                DefaultTurnSpeedInSec};
    }
    MovementData GhostData() const {
        return {GhostWalkingSpeed, GhostSprintingSpeed, GhostCrouchingSpeed, DefaultMoveAcceleration,
                DefaultTurnSpeedInSec};
    }
    MovementData HiderData() const {
        return {HiderWalkingSpeed, HiderSprintingSpeed, HiderCrouchingSpeed, DefaultMoveAcceleration,
                DefaultTurnSpeedInSec};
    }

    template <class V>
    void Members(V& v) {
        v("seeker_walking_speed", SeekerWalkingSpeed);
        v("seeker_sprinting_speed", SeekerSprintingSpeed);
        v("seeker_crouching_speed", SeekerCrouchingSpeed);
        v("ghost_walking_speed", GhostWalkingSpeed);
        v("ghost_sprinting_speed", GhostSprintingSpeed);
        v("ghost_crouching_speed", GhostCrouchingSpeed);
        v("hider_walking_speed", HiderWalkingSpeed);
        v("hider_sprinting_speed", HiderSprintingSpeed);
        v("hider_crouching_speed", HiderCrouchingSpeed);
        // These two keys carry no role prefix because their values go into all three records.
        v("default_move_acceleration", DefaultMoveAcceleration);
        v("default_turn_speed", DefaultTurnSpeedInSec);
    }
};

}  // namespace Korvel::Hushling::GameData
