#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/navigation/NavMeshAgent.h"

namespace Korvel::Hushling::Movement {

// The step and turn shared by character and decoy movement: subclasses set the direction, speed and turn time
// and call Move and Rotate from their frame. Main thread only.
class BaseMovementController {
public:
    static constexpr float moveMagnitudeThreshold = 0.1f;

    virtual ~BaseMovementController() = default;

    virtual float CurrentMoveSpeed() const { return currentMoveSpeed; }

protected:
    BaseMovementController() = default;
    BaseMovementController(Platform::Navigation::NavMeshAgent* agent, Engine::GameObject* object)
        : navMeshAgent(agent), objectTransform(object) {}

    virtual void SetCurrentMoveSpeed(float value) { currentMoveSpeed = value; }
    // The agent steps by the normalised direction at the current speed over this frame; nothing without an
    // enabled agent or with a zero direction.
    virtual void Move();
    // Turns the object's yaw toward the direction along the shorter way round, smoothed over turnSpeedInSec;
    // nothing for a direction shorter than moveMagnitudeThreshold.
    virtual void Rotate();

    Engine::Ref<Platform::Navigation::NavMeshAgent> navMeshAgent;
    Engine::Ref<Engine::GameObject> objectTransform;
    float turnSpeedInSec = 0.1f;
    float currentTurnSpeed = 0.0f;
    Engine::Vector3 moveDirection{0, 0, 0};

private:
    float currentMoveSpeed = 0.0f;
};

}  // namespace Korvel::Hushling::Movement
