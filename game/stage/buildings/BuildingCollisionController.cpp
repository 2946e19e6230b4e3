/*
 * Passes the enter and exit events of a trigger helper on as one event that carries the object's
 * building handler and a direction flag. Init has to run before anything is reported, and Dispose
 * or destruction ends the reporting.
 */
#include "game/stage/buildings/BuildingCollisionController.h"

#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(BuildingCollisionController, "Korvel.Hushling.Stage.BuildingCollisionController")

void BuildingCollisionController::Fields(Engine::FieldVisitor& visitor) {
    visitor("colliderHelper", colliderHelper);
}

void BuildingCollisionController::Init() {
    // Lets Init be called again: the earlier pair of subscriptions is dropped first, so an entry
    // is not reported twice.
    Unsubscribe();
    auto* helper = colliderHelper.Get();
    if (helper == nullptr) {
        Engine::Log::Error("[BuildingCollisionController] Init : no collider helper");
        return;
    }
    helper->Clear();
    // Both lambdas are registered under `this`, and Unsubscribe removes them by that same key,
    // since a lambda cannot be compared.
    helper->TriggerEntered().Subscribe(this, [this](Engine::GameObject* object) { OnTriggerArea(object, true); });
    helper->TriggerExited().Subscribe(this, [this](Engine::GameObject* object) { OnTriggerArea(object, false); });
    isSubscribed = true;
}

void BuildingCollisionController::OnTriggerArea(Engine::GameObject* object, bool isEnter) {
    if (object == nullptr) {
        Engine::Log::Error("[BuildingCollisionController] OnTriggerArea : Missing object");
        return;
    }
    // An object without a handler is still reported, with null, so listeners have to check for it
    // as BuildingController does.
    if (!TargetTriggerBuilding.Empty())
        TargetTriggerBuilding.Invoke(object->GetComponent<IBuildingHandler>(), isEnter);
}

void BuildingCollisionController::Dispose() {
    Unsubscribe();
}

void BuildingCollisionController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (auto* helper = colliderHelper.Get()) {
        helper->TriggerEntered().Unsubscribe(this);
        helper->TriggerExited().Unsubscribe(this);
    }
}

void BuildingCollisionController::OnDestroy() {
    Dispose();
}

}  // namespace Korvel::Hushling::Stage
