#pragma once

#include <string>
#include <vector>

#include "game/match/view/BaseMovementController.h"
#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "game/stage/boosters/IScannerHandler.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "game/stage/clues/IClueNotifier.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Task.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Engine {
class Collider;
}
namespace Korvel::Platform::Render {
class Camera;
}
namespace Korvel::Hushling::Utilities {
class ColliderTrigger3DHelper;
}
namespace Korvel::Hushling::Layer {
class LayerController;
}
namespace Korvel::Hushling::HidingObject {
class HidingPropController;
}

namespace Korvel::Hushling::Booster {

// The decoy's hit detection on the master client: the weapon hit boxes touching it, in the order they came; the
// first live one raises HitboxDetected.
class DecoyCollisionController final : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Utilities::ColliderTrigger3DHelper> colliderHelper;
    Engine::Ref<Engine::Collider> decoyCollider;

    Engine::Event<> HitboxDetected;

    void Init();
    void Subscribe();
    void Unsubscribe();
    void Dispose();
    void EnableCollider();
    void HitboxTriggerDecoy(Engine::GameObject* object, bool isEnter);
    void VerifyHitboxActivated();
    std::size_t HitboxCount() const { return hitboxList.size(); }

protected:
    void OnDestroy() override { Unsubscribe(); }

private:
    void OnEntered(Engine::GameObject* object) { HitboxTriggerDecoy(object, true); }
    void OnExited(Engine::GameObject* object) { HitboxTriggerDecoy(object, false); }

    bool isSubscribed = false;
    // An object without a hit box enters as an empty entry.
    std::vector<Engine::Ref<Engine::Component>> hitboxList;
};

// The decoy's walk on the master client: it steps along its wanted direction over the navigation mesh, turns
// right or left at random where no path leads on, and turns back when the last step got nowhere.
class DecoyMovementController final : public Movement::BaseMovementController {
public:
    static constexpr float stopMovementRatio = 0.005f;

    DecoyMovementController(Platform::Navigation::NavMeshAgent* agent, Engine::Transform* transform,
                            Platform::Render::Camera* camera, float crouchingSpeed, float turnSpeedInSec);

    void SetDefaultValue();
    // v.x along the camera's right and v.z along its forward (the world axes without a camera); v.y ignored.
    Engine::Vector3 ConvertMovePosition(const Engine::Vector3& v) const;
    void CalculatePath();
    Engine::Vector3 TurnRight() const;
    Engine::Vector3 TurnLeft() const;
    Engine::Vector3 TurnBack() const;
    bool IsCrashSomething() const;
    void Move() override;
    void MoveDecoy();

    const Engine::Vector3& MoveToPosition() const { return moveToPosition; }
    void SetMoveToPosition(const Engine::Vector3& value) { moveToPosition = value; }
    void SetPreviousPosition(const Engine::Vector3& value) { previousPosition = value; }

private:
    Engine::Ref<Platform::Render::Camera> gameplayCamera;
    Platform::Navigation::NavMeshPath calculatePath;
    Engine::Ref<Engine::GameObject> decoyTransform;
    Engine::Vector3 previousPosition{0, 0, 0};
    Engine::Vector3 moveToPosition{0, 0, 1};
};

// The decoy's booster object: a randomly chosen prop that walks on the master, counts as a clue like a hider,
// shows a warning sign while scanner areas hold it, and ends its use as a success when a live hit box touches it.
class DecoyController final : public BaseBoosterObjectController,
                              public IScannerHandler,
                              public Stage::IClueNotifier,
                              public Stage::IClueMarkerHandler,
                              public Stage::IBuildingHandler {
public:
    DecoyController();
    ~DecoyController() override;

    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Engine::GameObject> warningSign;
    Engine::Ref<DecoyCollisionController> collisionController;

    DecoyCollisionController* CollisionController() const { return collisionController.Get(); }
    DecoyMovementController* MovementController() const { return movementController.get(); }
    HidingObject::HidingPropController* Prop() const;

    // The prop at the spawn record's sub-item address under this object; none when it fails to load.
    Engine::Task<> InstantiateSubItem();
    void EnableComponent();
    void Activate(Platform::Render::Camera* camera, float crouchingSpeed, float turnSpeedInSec);
    bool IsActivated() const { return movementController != nullptr; }
    void Move();
    void VerifyHitboxActivated();
    void Deactivate() override;
    std::string createVfxReferenceName() const override { return "Smoke"; }
    std::string destroyVfxReferenceName() const override { return "Smoke"; }

    // Master: the scanner area's change goes to every client once the agent's endpoint is ready.
    bool SetTriggerScannerArea(bool isActive, float timeout) override;
    // Every client: one scanner area entered or left; the sign follows after the time-out.
    void TriggerScannerArea(bool isActive, float timeout);
    int TriggerScannerCount() const { return triggerScannerCount; }
    bool IsWarningSignShown() const;

    std::string GetID() const override;
    Engine::Vector3 GetPosition() const override;
    Engine::Transform* GetTransform() const override;
    bool IsClue() const override { return true; }
    bool IsAffectWithMarker() const override { return false; }
    bool IsBuildingTargetLocalPlayer() const override { return false; }
    void SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) override;

private:
    Engine::Routine SendTriggerScannerArea(bool isActive, float timeout);
    static Engine::Routine ShowWarningSign(Engine::Ref<DecoyController> decoy, bool show, float timeout);

    std::unique_ptr<DecoyMovementController> movementController;
    std::unique_ptr<Layer::LayerController> layerController;
    Engine::Ref<HidingObject::HidingPropController> prop;
    Engine::RoutineHandle sendRoutine;
    Engine::RoutineHandle showRoutine;
    int triggerScannerCount = 0;
};

class DecoyActionController final : public BaseBoosterActionController {
public:
    using BaseBoosterActionController::BaseBoosterActionController;
    ~DecoyActionController() override;
    const BoosterType& Type() const override;
    void Init() override;
    void SetController(BaseBoosterObjectController* controller) override;
    void UpdateLogic() override;
    void BoosterActivating() override;
    void DeactivateBooster(bool isAutoDeactivate) override;
    void Subscribe();
    void Unsubscribe();
    DecoyController* Object() const { return decoyController.Get(); }
    bool IsReady() const { return isReady; }

private:
    void LoadMovementConfig();
    void InstantiateDecoy();
    Engine::Task<> Arrive(Engine::Ref<DecoyController> decoy);
    void StartWalk();
    void OnHitboxDetected() { SendRpcToDeactivateBooster(); }

    Engine::Ref<DecoyController> decoyController;
    float crouchingSpeed = 0;
    float turnSpeedInSec = 0;
    bool isSubscribed = false;
    bool isReady = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Booster
