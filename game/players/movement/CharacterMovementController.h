#pragma once

#include <cstdint>

#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayResultObjective;
}

namespace Korvel::Engine {
class Rigidbody;
}
namespace Korvel::Platform::Navigation {
class NavMeshAgent;
class NavMeshObstacle;
}

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::GameInput {
class MovementInputData;
}

namespace Korvel::Hushling::Players {

class PlayerController;

// Moves one player: accelerates toward the speed of the record's kind (walk, sprint, crouch) for the player's
// role, slows to a stand when no direction is given, fades a cleared direction to zero over 0.1 s, and records
// still periods of 2 s or more as idle time. Only this client's own player is moved here; the others take the
// speed their owner streams. Movement runs from the match's Start until its result. Owned by its player, whose
// gameplay controller (if any) must outlive it. Main thread only.
//
// The player steps through its agent's navigation agent, so it keeps to the stage's walkable ground. A player at a
// stand is frozen: its navigation agent is off and its navigation obstacle carves the ground instead, so that the
// others walk round it, and its character's body is held in place. The navigation agent and obstacle are those on
// the object carrying the player's pose (its agent's, or its own without an agent); a player without a navigation
// agent steps its transform directly, and the parts a player lacks are skipped.
class CharacterMovementController {
public:
    static constexpr float lerpMoveDirectionTime = 0.1f;
    static constexpr float idleThreashold = 2.0f;

    CharacterMovementController(PlayerController& player, Gameplay::GameplayController* gameplayController);
    ~CharacterMovementController();
    CharacterMovementController(const CharacterMovementController&) = delete;
    CharacterMovementController& operator=(const CharacterMovementController&) = delete;

    float CurrentMoveSpeed() const { return currentMoveSpeed; }
    // Never below 0; a change to or from 0 freezes or frees the player, and the owner's value is streamed.
    void SetCurrentMoveSpeed(float value);
    float MoveSpeedRatio() const;
    const Engine::Vector3& MoveDirection() const { return moveDirection; }
    bool IsFrozen() const { return isFrozen; }
    bool IsActive() const { return isActive; }
    float WalkSpeed() const { return walkSpeed; }
    float SprintSpeed() const { return sprintSpeed; }
    bool IsCrouching() const { return isCrouching; }
    float CrouchSpeed() const { return crouchSpeed; }

    void UpdateLogic(float deltaTime);
    void ReceivedMovementInput(const GameInput::MovementInputData& record);
    void ClearMovementInput(bool isLerpMoveDirection);
    // The player's role changed: drop the input and load that role's speeds.
    void UpdateMovement();
    void Reset();

    // Showing (true) or hiding (false) the character: the navigation agent goes off, and the obstacle carves only
    // while the character is shown.
    void SetNavMeshObstacle(bool value);
    bool IsNavMeshObstacleActive() const { return isObstacleActive; }
    // The gameplay controller ended before this controller: nothing to unsubscribe from any more.
    void ForgetGameplayController() { gameplayController = nullptr; }

    // The match hooks, also reached through the gameplay controller's events.
    void OnStartStateStarted();
    void OnStateResult(const std::string& stageId, const Gameplay::GameplayResultObjective& result);

    // Rounds a still period to whole seconds, halves to the even number (2.5 s -> 2).
    static std::int32_t RoundIdleSeconds(float seconds);

private:
    void Move(float deltaTime);
    void Rotate(float deltaTime);
    void StepFade(float deltaTime);
    void FreezeMovement(bool isFreeze);
    void StopIdle();

    PlayerController& playerController;
    Gameplay::GameplayController* gameplayController;
    Engine::Ref<Platform::Navigation::NavMeshAgent> navMeshAgent;
    Engine::Ref<Platform::Navigation::NavMeshObstacle> navMeshObstacle;
    Engine::Ref<Engine::Rigidbody> characterRigidbody;
    bool hasNavMeshAgent = false;
    Engine::Vector3 moveDirection;
    float walkSpeed = 0, sprintSpeed = 0, crouchSpeed = 0, moveAcceleration = 0, turnSpeedInSec = 0;
    float currentTurnSpeed = 0;
    float currentMoveSpeed = 0;
    bool isControllable = false;
    bool isSprinting = false;
    bool isCrouching = false;
    bool isActive = false;
    bool isFrozen = true;
    bool isObstacleActive = true;
    float currentIdleTime = 0;
    bool isFading = false;
    Engine::Vector3 fadeStart;
    float fadeElapsed = 0;
};

}  // namespace Korvel::Hushling::Players
