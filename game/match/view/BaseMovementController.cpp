/*
 * Steps a navigation agent and smooths an object's yaw from one shared moveDirection; both calls
 * read the frame's delta time themselves, so the direction has to be set before them.
 */
#include "game/match/view/BaseMovementController.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Movement {

void BaseMovementController::Move() {
    auto* agent = navMeshAgent.Get();
    if (agent == nullptr || !agent->enabled())
        return;
    float length = moveDirection.Magnitude();
    // The negated comparison also catches NaN, and an infinite length would make the division
    // below NaN.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    agent->Move(moveDirection / length * CurrentMoveSpeed() * Engine::Time::DeltaTime());
}

void BaseMovementController::Rotate() {
    auto* object = objectTransform.Get();
    if (object == nullptr || !(moveDirection.Magnitude() >= moveMagnitudeThreshold))
        return;
    float deltaTime = Engine::Time::DeltaTime();
    if (!(deltaTime > 0.0f))
        return;
    constexpr float radiansToDegrees = 57.29578f;
    // Yaw is measured from +z, hence x before z: direction (1, 0, 0) gives 90 degrees, (0, 0, -1)
    // gives 180.
    float targetYaw = std::atan2(moveDirection.x, moveDirection.z) * radiansToDegrees;
    float currentYaw = object->transform().eulerAngles().y;
    float yaw = Engine::Mathf::SmoothDampAngle(currentYaw, targetYaw, currentTurnSpeed, turnSpeedInSec, deltaTime);
    object->transform().SetLocalRotation(Engine::Quaternion::Euler(0.0f, yaw, 0.0f));
}

}  // namespace Korvel::Hushling::Movement
