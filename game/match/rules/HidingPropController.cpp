#include "game/match/rules/HidingPropController.h"

#include "game/match/view/TransparentObjectController.h"
#include "game/stage/environment/LightVfx.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/navigation/NavMeshObstacle.h"

namespace Korvel::Hushling::HidingObject {

HUSHLING_REGISTER_COMPONENT(HidingPropController, "Korvel.Hushling.HidingObject.HidingPropController")

namespace {
void SetLayerDown(Engine::Transform& node, int layer) {
    node.gameObject()->SetLayer(layer);
    for (size_t i = 0; i < node.childCount(); ++i)
        if (Engine::Transform* child = node.GetChild(i))
            SetLayerDown(*child, layer);
}
}  // namespace

void HidingPropController::Fields(Engine::FieldVisitor& visitor) {
    visitor("navMeshObstacle", navMeshObstacle);
    visitor("transparent", transparent);
    visitor("lightVfxs", lightVfxs);
}

void HidingPropController::SetLayer(int layer) {
    if (IsDestroyed())
        return;
    SetLayerDown(transform(), layer);
}

void HidingPropController::SetActive(bool isActive) {
    if (!IsDestroyed())
        gameObject()->SetActive(isActive);
}

void HidingPropController::SetActiveNavMeshObstacle(bool isActive) {
    if (auto* obstacle = navMeshObstacle.Get())
        obstacle->SetEnabled(isActive);
}

void HidingPropController::SetActiveLight(bool isDay) {
    for (auto& light : lightVfxs)
        if (auto* vfx = light.Get())
            vfx->SetActiveVfx(isDay);
}

void HidingPropController::SetActiveTransparent(bool isLocal) {
    auto* seeThrough = transparent.Get();
    if (seeThrough == nullptr)
        return;
    seeThrough->SetIsLocalObject(isLocal);
    seeThrough->SetActiveCollider(true);
}

void HidingPropController::ResetTransform() {
    if (IsDestroyed())
        return;
    transform().SetLocalPosition(Engine::Vector3(0, 0, 0));
    transform().SetLocalEulerAngles(Engine::Vector3(0, 0, 0));
}

void HidingPropController::Destroy() {
    if (!IsDestroyed())
        Engine::Object::Destroy(gameObject());
}

}  // namespace Korvel::Hushling::HidingObject
