/*
 * Points virtual cameras at their targets, drives the animator that selects among them and swaps
 * the main camera's culling mask. Init creates the see-through controller; before that the physics
 * step and the target setup skip it, so a SetupGameplayCamera made too early leaves the
 * see-through test without a target. View switches share the animator's parameters: triggers are
 * cleared before one is set, and role booleans before one becomes true. Without an animator the
 * switches still change the mask where they set one.
 */
#include "game/match/view/CameraController.h"

#include "game/core/utilities/AnimatorExtension.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Gameplay {

using Platform::Animation::Animator;
using Platform::Render::Camera;
using Platform::Render::VirtualCamera;

HUSHLING_REGISTER_COMPONENT(CameraController, "Korvel.Hushling.Gameplay.CameraController")

CameraController::CameraController()
    : gameplay(Animator::StringToHash("gameplay")),
      explore(Animator::StringToHash("explore")),
      seeker(Animator::StringToHash("seeker")),
      ghost(Animator::StringToHash("ghost")),
      hider(Animator::StringToHash("hider")) {}

CameraController::~CameraController() = default;

void CameraController::Fields(Engine::FieldVisitor& v) {
    v("stateDrivenAnimator", stateDrivenAnimator);
    v("gameplaySeekerCam", gameplaySeekerCam);
    v("gameplayGhostCam", gameplayGhostCam);
    v("gameplayHiderCam", gameplayHiderCam);
    v("exploreCam", exploreCam);
    v("defaultMask", defaultMask);
    v("exploreMask", exploreMask);
    v("insideBuildingMask", insideBuildingMask);
}

// A second call replaces the controller together with its targets and caches, so
// SetupGameplayCamera has to follow it.
void CameraController::Init() {
    transparentController = std::make_unique<Transparent::TransparentController>();
}

void CameraController::FixedUpdateLogic() {
    if (transparentController)
        transparentController->CheckVision();
}

void CameraController::SetupGameplayCamera(Engine::Transform* playerCharacterTransform) {
    // The three role cameras share one target, so a later role switch needs no new setup.
    SetCameraTarget(gameplaySeekerCam.Get(), playerCharacterTransform);
    SetCameraTarget(gameplayGhostCam.Get(), playerCharacterTransform);
    SetCameraTarget(gameplayHiderCam.Get(), playerCharacterTransform);
    if (transparentController)
        transparentController->SetupTarget(&transform(), playerCharacterTransform);
}

void CameraController::SetCameraTarget(VirtualCamera* cam, Engine::Transform* target) {
    if (cam == nullptr)
        return;
    // A null target clears both references, which releases the camera from the object it followed
    // before.
    Engine::GameObject* object = target != nullptr ? target->gameObject() : nullptr;
    cam->follow.Reset(object);
    cam->lookAt.Reset(object);
}

void CameraController::SetupExploreCamera(Engine::Transform* navigator) {
    SetCameraTarget(exploreCam.Get(), navigator);
}

void CameraController::SwitchToGameplayCam() {
    // A trigger stays set until a transition consumes it, so a pending "explore" could otherwise
    // still fire after this switch.
    ResetStateDrivenAnimatorTrigger();
    SetStateDrivenAnimatorTrigger(gameplay);
    SetMainCameraMask(defaultMask.value);
}

void CameraController::SwitchToExploreCam() {
    ResetStateDrivenAnimatorTrigger();
    SetStateDrivenAnimatorTrigger(explore);
    SetMainCameraMask(exploreMask.value);
}

void CameraController::SwitchToSeekerCam() {
    // Leaves the explore view and restores the default mask before the role is chosen; the ghost
    // and hider switches change the role booleans alone.
    SwitchToGameplayCam();
    SetStateDrivenAnimatorBool(seeker, true);
}

void CameraController::SwitchToGhostCam() {
    SetStateDrivenAnimatorBool(ghost, true);
}

void CameraController::SwitchToHiderCam() {
    SetStateDrivenAnimatorBool(hider, true);
}

void CameraController::SetStateDrivenAnimatorBool(int32_t hash, bool value) {
    // Clearing first keeps the roles exclusive: going from seeker to ghost writes false to all
    // three, then true to ghost.
    ResetStateDrivenAnimatorBool();
    if (auto* animator = stateDrivenAnimator.Get())
        animator->SetBool(hash, value);
}

void CameraController::ResetStateDrivenAnimatorBool() {
    if (auto* animator = stateDrivenAnimator.Get())
        for (int32_t role : {seeker, ghost, hider})
            animator->SetBool(role, false);
}

void CameraController::SetStateDrivenAnimatorTrigger(int32_t hash) {
    if (auto* animator = stateDrivenAnimator.Get())
        animator->SetTrigger(hash);
}

void CameraController::ResetStateDrivenAnimatorTrigger() {
    Utilities::AnimatorExtension::ResetAllTriggers(stateDrivenAnimator.Get());
}

void CameraController::SetMainCameraMask(uint32_t mask) {
    // The mask is not remembered here, so a request made while there is no main camera is dropped.
    if (auto* camera = MainCamera())
        camera->cullingMask.value = mask;
}

void CameraController::SwitchToGameplayCamInsideBuilding() {
    SetMainCameraMask(insideBuildingMask.value);
}

void CameraController::SwitchToGameplayCamOutsideBuilding() {
    SetMainCameraMask(defaultMask.value);
}

Camera* CameraController::MainCamera() {
    return Camera::main();
}

}  // namespace Korvel::Hushling::Gameplay
