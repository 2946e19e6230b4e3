#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Navigation {
class NavMeshObstacle;
}
namespace Korvel::Hushling::Transparent {
class TransparentObjectController;
}
namespace Korvel::Hushling::Stage {
class LightVfx;
}

namespace Korvel::Hushling::HidingObject {

// The root of a prop template: what a hider or a decoy turns into. The character model and the decoy seat it,
// switch its obstacle and lights and tell its see-through part whether it is the local player's own. Main thread
// only.
class HidingPropController : public Engine::Component {
public:
    // Editor fields: navMeshObstacle, transparent, lightVfxs (object paths; each may be absent).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Navigation::NavMeshObstacle> navMeshObstacle;
    Engine::Ref<Transparent::TransparentObjectController> transparent;
    std::vector<Engine::Ref<Stage::LightVfx>> lightVfxs;

    // The prop and every object under it.
    void SetLayer(int layer);
    void SetActive(bool isActive);
    void SetActiveNavMeshObstacle(bool isActive);
    // Each light plays when `isDay` matches its own day-light kind, else stops.
    void SetActiveLight(bool isDay);
    // A local prop is never faded by the camera's see-through test; the see-through collider is switched on.
    void SetActiveTransparent(bool isLocal);
    void ResetTransform();
    void Destroy();
};

}  // namespace Korvel::Hushling::HidingObject
