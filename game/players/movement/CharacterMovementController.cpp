#include "game/players/movement/CharacterMovementController.h"

#include <algorithm>
#include <cmath>

#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/view/CameraController.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/input/InputData.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "game/players/agents/PlayerAgentController.h"
#include "platform/engine/GameObject.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Hushling::Players {

namespace {
constexpr float kMovingLength = 0.1f;
}

CharacterMovementController::CharacterMovementController(PlayerController& player,
                                                         Gameplay::GameplayController* gameplayController)
    : playerController(player), gameplayController(gameplayController), isControllable(player.IsLocalPlayer()) {
    // The navigation components sit on the object that carries the player's pose: its agent, or the player
    // itself when it has none.
    auto* agent = player.PlayerAgent();
    if (Engine::GameObject* pose = agent != nullptr ? agent->gameObject() : player.gameObject()) {
        navMeshAgent.Reset(pose->GetComponent<Platform::Navigation::NavMeshAgent>());
        navMeshObstacle.Reset(pose->GetComponent<Platform::Navigation::NavMeshObstacle>());
        hasNavMeshAgent = navMeshAgent.Get() != nullptr;
    }
    characterRigidbody.Reset(player.characterRigidbody.Get());
    // A new player stands: its components start in the frozen set-up its speed of 0 stands for.
    FreezeMovement(true);
    if (gameplayController != nullptr) {
        gameplayController->StartStateStarted.Subscribe(this, &CharacterMovementController::OnStartStateStarted);
        gameplayController->OnResultState.Subscribe(this, &CharacterMovementController::OnStateResult);
    }
}

CharacterMovementController::~CharacterMovementController() {
    if (gameplayController != nullptr) {
        gameplayController->StartStateStarted.Unsubscribe(this, &CharacterMovementController::OnStartStateStarted);
        gameplayController->OnResultState.Unsubscribe(this, &CharacterMovementController::OnStateResult);
    }
}

void CharacterMovementController::SetCurrentMoveSpeed(float value) {
    if (!std::isfinite(value))
        return;
    value = std::max(value, 0.0f);
    if (value == currentMoveSpeed)
        return;
    FreezeMovement(value == 0);
    currentMoveSpeed = value;
    if (isControllable)
        playerController.PlayerProperty().CharacterMovementCurrentMoveSpeed = value;
}

float CharacterMovementController::MoveSpeedRatio() const {
    if (isCrouching || sprintSpeed <= 0)
        return 0;
    return currentMoveSpeed / sprintSpeed;
}

void CharacterMovementController::FreezeMovement(bool isFreeze) {
    isFrozen = isFreeze;
    auto* agent = navMeshAgent.Get();
    auto* obstacle = navMeshObstacle.Get();
    // Every change of speed asks again; switching components already as asked would take the agent out of its
    // crowd and lose the frame's step while it is placed anew.
    const bool asAsked = agent != nullptr && agent->enabled() == !isFreeze &&
                         (obstacle == nullptr || obstacle->enabled() == isFreeze);
    if (agent != nullptr && !asAsked) {
        agent->SetEnabled(false);
        if (obstacle != nullptr)
            obstacle->SetEnabled(false);
        agent->SetEnabled(!isFreeze);
        if (obstacle != nullptr)
            obstacle->SetEnabled(isFreeze);
    }
    // The worn prop carves like the body: while the player stands, not under its own walk.
    if (auto* model = playerController.ModelController())
        model->SetActiveHONavMeshObstacle(isFreeze);
    if (auto* body = characterRigidbody.Get())
        body->constraints = isFreeze ? Engine::RigidbodyConstraints::FreezeAll : Engine::RigidbodyConstraints::None;
}

void CharacterMovementController::SetNavMeshObstacle(bool value) {
    isObstacleActive = value;
    if (auto* agent = navMeshAgent.Get())
        agent->SetEnabled(false);
    if (auto* obstacle = navMeshObstacle.Get()) {
        obstacle->SetEnabled(false);
        obstacle->SetEnabled(value);
    }
}

void CharacterMovementController::UpdateLogic(float deltaTime) {
    StepFade(deltaTime);
    if (!isActive)
        return;
    if (!isControllable) {
        // A streamed speed that no owner could have written (negative, not finite) is ignored.
        float streamed = playerController.PlayerProperty().CharacterMovementCurrentMoveSpeed;
        if (std::isfinite(streamed) && streamed >= 0)
            SetCurrentMoveSpeed(streamed);
        return;
    }
    Move(deltaTime);
    Rotate(deltaTime);
    if (moveDirection.Magnitude() < kMovingLength)
        currentIdleTime += deltaTime;
    else
        StopIdle();
}

void CharacterMovementController::Move(float deltaTime) {
    float m = moveDirection.Magnitude();
    float s = currentMoveSpeed;
    bool speedUpAllowed = !((!isSprinting && s > walkSpeed) || (isCrouching && s > crouchSpeed));
    if (m > kMovingLength && speedUpAllowed) {
        float target = isCrouching ? crouchSpeed : isSprinting ? sprintSpeed : walkSpeed;
        if (const auto* status = playerController.GetStatusController())
            target = status->CalculateStatusSpeedMultipliers(target);
        SetCurrentMoveSpeed(std::min(s + moveAcceleration * deltaTime, target));
    } else if (s > 0) {
        SetCurrentMoveSpeed(s - moveAcceleration * deltaTime);
    }
    // The player walks on the ground: the view's pitch tilts the direction, not the walk.
    Engine::Vector3 ground(moveDirection.x, 0, moveDirection.z);
    if (!(currentMoveSpeed > 0) || !(ground.Magnitude() > 0))
        return;
    const Engine::Vector3 step = ground.Normalized() * (currentMoveSpeed * deltaTime);
    // Showing or hiding the character switches the agent off; a player still walking takes it back here rather
    // than stand stuck until its speed next changes.
    if (!isFrozen)
        FreezeMovement(false);
    if (!hasNavMeshAgent) {
        playerController.SetPosition(playerController.Position() + step);
        return;
    }
    if (auto* agent = navMeshAgent.Get(); agent != nullptr && agent->enabled())
        agent->Move(step);
}

// Turns the player toward its direction, smoothed over the role's turn time.
void CharacterMovementController::Rotate(float deltaTime) {
    Engine::Vector3 ground(moveDirection.x, 0, moveDirection.z);
    if (moveDirection.Magnitude() < kMovingLength || ground.Magnitude() <= 0 || deltaTime <= 0)
        return;
    const float target = std::atan2(ground.x, ground.z) * 57.29577951f;
    const float current = playerController.Rotation().EulerAngles().y;
    const float yaw = turnSpeedInSec > 0
                          ? Engine::Mathf::SmoothDampAngle(current, target, currentTurnSpeed, turnSpeedInSec, deltaTime)
                          : target;
    playerController.SetPositionAndRotation(playerController.Position(), Engine::Quaternion::Euler(0, yaw, 0));
}

// A fade toward zero keeps the start's direction and shortens it evenly (a spherical interpolation toward the
// zero vector has no other direction to turn to).
void CharacterMovementController::StepFade(float deltaTime) {
    if (!isFading)
        return;
    if (fadeElapsed >= lerpMoveDirectionTime) {
        moveDirection = Engine::Vector3();
        isFading = false;
        return;
    }
    float t = fadeElapsed / lerpMoveDirectionTime;
    moveDirection = fadeStart.Normalized() * (fadeStart.Magnitude() * (1 - t));
    fadeElapsed += deltaTime;
}

void CharacterMovementController::ReceivedMovementInput(const GameInput::MovementInputData& record) {
    isFading = false;
    // The stick's x is the view's right and its z the view's forward; without a gameplay camera the view looks
    // along the world's forward axis.
    if (auto* camera = Gameplay::CameraController::MainCamera()) {
        const Engine::Transform& view = camera->transform();
        moveDirection = view.right() * record.Direction.x + view.forward() * record.Direction.z;
    } else {
        moveDirection = Engine::Vector3(record.Direction.x, 0, record.Direction.z);
    }
    isSprinting = record.Type == GameInput::MovementInputType::Sprint;
    isCrouching = record.Type == GameInput::MovementInputType::Crouch;
}

void CharacterMovementController::ClearMovementInput(bool isLerpMoveDirection) {
    isFading = false;
    if (isLerpMoveDirection) {
        isFading = true;
        fadeStart = moveDirection;
        fadeElapsed = 0;
    } else {
        moveDirection = Engine::Vector3();
    }
    isSprinting = isCrouching = false;
}

void CharacterMovementController::UpdateMovement() {
    ClearMovementInput(false);
    const auto* gameData = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>();
    if (gameData == nullptr)
        return;
    GameData::MovementData data =
        gameData->GetMovementDataByTeam(playerController.CurrentPlayerTeam(), playerController.IsGhost());
    walkSpeed = data.WalkingSpeed;
    sprintSpeed = data.SprintingSpeed;
    crouchSpeed = data.CrouchingSpeed;
    moveAcceleration = data.MoveAcceleration;
    turnSpeedInSec = data.TurnSpeedInSec;
}

std::int32_t CharacterMovementController::RoundIdleSeconds(float seconds) {
    return static_cast<std::int32_t>(std::nearbyint(seconds));
}

void CharacterMovementController::StopIdle() {
    if (currentIdleTime >= idleThreashold)
        playerController.StatsTracker().Hider().SetIdleTime(RoundIdleSeconds(currentIdleTime));
    currentIdleTime = 0;
}

void CharacterMovementController::OnStartStateStarted() {
    isActive = true;
    FreezeMovement(true);
    StopIdle();
}

void CharacterMovementController::OnStateResult(const std::string& /*stageId*/,
                                                const Gameplay::GameplayResultObjective& /*result*/) {
    isActive = false;
    FreezeMovement(true);
    StopIdle();
    ClearMovementInput(false);
}

void CharacterMovementController::Reset() {
    ClearMovementInput(false);
    currentIdleTime = 0;
}

}  // namespace Korvel::Hushling::Players
