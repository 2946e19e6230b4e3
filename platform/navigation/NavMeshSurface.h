#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/navigation/NavMeshTypes.h"

namespace Korvel::Platform::Navigation {

class NavigationWorld;
class NavMeshBuildOperation;

// The mesh of a scene, built when the surface starts (in the frame its scene loads) from its scene's solid shapes on
// the layers of `layerMask`, inside the box `center`/`size` around the object (axis-aligned; the object's
// rotation and scale are not applied). Shapes come from the world's source collectors (see
// NavigationWorld::AddSourceCollector): the physics module supplies the colliders. The built data is
// registered while the surface is enabled, and removed when it is disabled or destroyed.
class NavMeshSurface final : public Engine::Component {
public:
    int agentTypeId = 0;
    uint32_t layerMask = 0xffffffffu;
    Vector3 center;
    Vector3 size{100, 20, 100};

    // Editor fields: agentTypeId, layerMask, center, size.
    void Fields(Engine::FieldVisitor& visitor) override;

    // Starts a new build from the scene as it is now; the data in use stays registered until the new one lands.
    void Rebuild();
    // The build under way or last finished (nullptr before the first).
    const std::shared_ptr<NavMeshBuildOperation>& buildOperation() const { return operation; }
    bool isBuilt() const { return data != nullptr; }
    const std::shared_ptr<const NavMeshData>& navMeshData() const { return data; }
    NavMeshDataHandle dataHandle() const { return handle; }
    Bounds WorldBounds() const;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Landed(std::shared_ptr<const NavMeshData> built);
    NavigationWorld* world = nullptr;
    std::shared_ptr<NavMeshBuildOperation> operation;
    std::shared_ptr<const NavMeshData> data;
    NavMeshDataHandle handle;
    bool buildStarted = false;
};

}  // namespace Korvel::Platform::Navigation
