#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Transparent {
class TransparentObjectController;
}
namespace Korvel::Hushling::Gameplay {
class CameraController;
}

namespace Korvel::Hushling::Stage {

class BuildingCollisionController;
class IBuildingHandler;

// A stage building: whatever enters its trigger moves to its inside-building layer twins and back on leaving;
// for this client's own player the building also hides its listed parts, switches the main camera to the inside
// mask and turns its see-through collider off, all reversed on leaving. It keeps no count of who is inside, so
// with overlapping triggers the first exit already restores the view.
class BuildingController final : public Engine::Component {
public:
    // Editor fields: transparentObjectController, collisionController, buildingComponentList (object paths).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Transparent::TransparentObjectController> transparentObjectController;
    Engine::Ref<BuildingCollisionController> collisionController;
    std::vector<Engine::Ref<Engine::GameObject>> buildingComponentList;

    void Init();
    void Dispose();
    void OnTriggerBuilding(IBuildingHandler* target, bool isEnter);
    void SetActiveBuildingComponent(bool isActive);
    void SetCameraLayerMask(bool isEnter);
    void SetActiveTransparent(bool isActive);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Ref<Gameplay::CameraController> cameraController;
    bool isSubscribed = false;
};

}  // namespace Korvel::Hushling::Stage
