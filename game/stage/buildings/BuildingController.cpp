/*
 * Reacts to objects that cross a building's trigger. Start subscribes to the collision controller,
 * whose event leads to OnTriggerBuilding; there the target's layers are switched first, and then,
 * for the local player alone, the building parts, the camera mask and the see-through collider
 * change together. The flag isSubscribed keeps Init and Dispose paired.
 */
#include "game/stage/buildings/BuildingController.h"

#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/view/CameraController.h"
#include "game/match/view/MappingLayer.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/stage/buildings/BuildingCollisionController.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(BuildingController, "Korvel.Hushling.Stage.BuildingController")

void BuildingController::Fields(Engine::FieldVisitor& visitor) {
    visitor("transparentObjectController", transparentObjectController);
    visitor("collisionController", collisionController);
    visitor("buildingComponentList", buildingComponentList);
}

void BuildingController::Start() {
    Init();
}

void BuildingController::Init() {
    // A second Init, for instance by hand after Start, replaces the subscription instead of adding
    // another.
    Dispose();
    // The camera is looked up here and not at each trigger; if there is no gameplay controller by
    // now, a first Init leaves the reference unset and the mask switch does nothing.
    if (auto* gameplay = ::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>())
        cameraController.Reset(gameplay->GetCameraController());
    auto* collision = collisionController.Get();
    if (collision == nullptr) {
        Engine::Log::Error("[BuildingController] Init : no collision controller");
        return;
    }
    collision->Init();
    collision->TargetTriggerBuilding.Subscribe(this, &BuildingController::OnTriggerBuilding);
    isSubscribed = true;
}

void BuildingController::Dispose() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (auto* collision = collisionController.Get()) {
        collision->Dispose();
        collision->TargetTriggerBuilding.Unsubscribe(this, &BuildingController::OnTriggerBuilding);
    }
}

void BuildingController::OnDestroy() {
    Dispose();
}

void BuildingController::OnTriggerBuilding(IBuildingHandler* target, bool isEnter) {
    if (target == nullptr) {
        Engine::Log::Error("[BuildingController] OnTriggerBuilding : Missing object");
        return;
    }
    // Comes before the local player check because the layers change for other players and objects
    // too, while the view below belongs to this client.
    target->SetTriggerBuilding(isEnter, std::string(Layer::MappingLayer::BuildingLayer));
    if (!target->IsBuildingTargetLocalPlayer())
        return;
    SetActiveBuildingComponent(isEnter);
    SetCameraLayerMask(isEnter);
    SetActiveTransparent(isEnter);
}

void BuildingController::SetActiveBuildingComponent(bool isActive) {
    // The flag means that the player is inside, so it is inverted: true hides the parts, false
    // shows them. Entries whose object is gone are skipped.
    for (auto& part : buildingComponentList)
        if (auto* object = part.Get())
            object->SetActive(!isActive);
}

void BuildingController::SetCameraLayerMask(bool isEnter) {
    auto* cameras = cameraController.Get();
    if (cameras == nullptr)
        return;
    Gameplay::CameraController::SetMainCameraMask(isEnter ? cameras->insideBuildingMask.value
                                                          : cameras->defaultMask.value);
}

void BuildingController::SetActiveTransparent(bool isActive) {
    // Inverted in the same way: the collider is off while the player is inside.
    if (auto* transparent = transparentObjectController.Get())
        transparent->SetActiveCollider(!isActive);
}

}  // namespace Korvel::Hushling::Stage
