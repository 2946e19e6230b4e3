#include "platform/navigation/NavMeshSurface.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavigationWorld.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Navigation::NavMeshSurface, "Korvel.Platform.Navigation.NavMeshSurface")

namespace Korvel::Platform::Navigation {

void NavMeshSurface::Fields(Engine::FieldVisitor& v) {
    v("agentTypeId", agentTypeId);
    v("layerMask", layerMask);
    v("center", center);
    v("size", size);
}

Bounds NavMeshSurface::WorldBounds() const {
    return Bounds{transform().position() + center, size};
}

void NavMeshSurface::OnEnable() {
    if (GetRuntime() == nullptr)
        return;
    world = &NavigationWorld::Of(*GetRuntime());
    if (data != nullptr && !world->Contains(handle))
        handle = world->AddData(data);
}

void NavMeshSurface::Start() {
    // Start, not OnEnable: by then every object of the loaded scene has been enabled, so the colliders that
    // register themselves on enabling are all there, whatever their order in the scene.
    if (!buildStarted)
        Rebuild();
}

void NavMeshSurface::OnDisable() {
    if (world != nullptr)
        world->RemoveData(handle);
    handle = {};
}

void NavMeshSurface::OnDestroy() {
    OnDisable();
}

void NavMeshSurface::Rebuild() {
    if (world == nullptr)
        return;
    buildStarted = true;
    NavMeshBuildRequest request;
    request.settings = world->GetAgentSettings(agentTypeId);
    request.bounds = WorldBounds();
    request.sources = world->CollectSources(SourceQuery{gameObject()->scene(), layerMask, request.bounds});
    Engine::Ref<NavMeshSurface> self(this);
    operation = world->BuildAsync(std::move(request), [self](const NavMeshBuildOperation& op) {
        // The surface may be gone (or have started a newer build) by the time the build lands.
        if (NavMeshSurface* surface = self.Get(); surface != nullptr && surface->operation.get() == &op)
            surface->Landed(op.data());
    });
}

void NavMeshSurface::Landed(std::shared_ptr<const NavMeshData> built) {
    data = std::move(built);
    if (world == nullptr)
        return;
    world->RemoveData(handle);
    handle = isActiveAndEnabled() ? world->AddData(data) : NavMeshDataHandle{};
}

}  // namespace Korvel::Platform::Navigation
