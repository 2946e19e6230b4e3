#pragma once

#include <cstdint>
#include <memory>

#include "game/match/view/TransparentController.h"
#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/VirtualCamera.h"

namespace Korvel::Hushling::Gameplay {

// The match's view: a state-driven animator picks which of four virtual cameras the main camera follows (triggers
// "gameplay" and "explore", role booleans "seeker", "ghost" and "hider", exclusive), the main camera's culling mask
// follows the view (default, explore, inside a building), and the see-through test fades the scenery between the
// rig and the local player. Main thread only.
class CameraController final : public Engine::Component {
public:
    CameraController();
    ~CameraController() override;

    // Editor fields: stateDrivenAnimator, gameplaySeekerCam, gameplayGhostCam, gameplayHiderCam, exploreCam (object
    // paths), defaultMask, exploreMask, insideBuildingMask (layer names).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Animation::Animator> stateDrivenAnimator;
    Engine::Ref<Platform::Render::VirtualCamera> gameplaySeekerCam;
    Engine::Ref<Platform::Render::VirtualCamera> gameplayGhostCam;
    Engine::Ref<Platform::Render::VirtualCamera> gameplayHiderCam;
    Engine::Ref<Platform::Render::VirtualCamera> exploreCam;
    Engine::LayerMaskField defaultMask;
    Engine::LayerMaskField exploreMask;
    Engine::LayerMaskField insideBuildingMask;

    void Init();
    // The see-through test; the match calls it every physics step from PreGame until Result.
    void FixedUpdateLogic();
    void SetupGameplayCamera(Engine::Transform* playerCharacterTransform);
    static void SetCameraTarget(Platform::Render::VirtualCamera* cam, Engine::Transform* target);
    void SetupExploreCamera(Engine::Transform* navigator);
    void SwitchToGameplayCam();
    void SwitchToExploreCam();
    void SwitchToSeekerCam();
    void SwitchToGhostCam();
    void SwitchToHiderCam();
    void SetStateDrivenAnimatorBool(int32_t hash, bool value);
    void ResetStateDrivenAnimatorBool();
    void SetStateDrivenAnimatorTrigger(int32_t hash);
    void ResetStateDrivenAnimatorTrigger();
    static void SetMainCameraMask(uint32_t mask);
    void SwitchToGameplayCamInsideBuilding();
    void SwitchToGameplayCamOutsideBuilding();

    static Platform::Render::Camera* MainCamera();
    Transparent::TransparentController* GetTransparentController() const { return transparentController.get(); }

    const int32_t gameplay;
    const int32_t explore;
    const int32_t seeker;
    const int32_t ghost;
    const int32_t hider;

private:
    std::unique_ptr<Transparent::TransparentController> transparentController;
};

}  // namespace Korvel::Hushling::Gameplay
