/*
 * Turns components placed in the stage into build sources: one gives a box of a set size, the
 * other the vertices and indices of a filter's shared mesh. Both mark their source walkable and
 * place it with a matrix composed up the parent chain. Nothing is cached, so a call to GetSource
 * reads the transforms as they stand then.
 */
#include "game/stage/navigation/NavMeshSourceTag.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Transform.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(NavMeshBoxTag, "Korvel.Hushling.Stage.NavMeshBoxTag")
HUSHLING_REGISTER_COMPONENT(NavMeshMeshTag, "Korvel.Hushling.Stage.NavMeshMeshTag")

Engine::Matrix4x4 NavMeshSourceTag::LocalToWorld(const Engine::Transform& transform) {
    Engine::Matrix4x4 matrix =
        Engine::Matrix4x4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
    // Ancestors multiply from the left, so a point passes through the object's own matrix first
    // and the root's last. A child at x = 1 under a parent at x = 10 with scale 2 lands at 10 + 2
    // * 1 = 12.
    for (const Engine::Transform* parent = transform.parent(); parent != nullptr; parent = parent->parent())
        matrix =
            Engine::Matrix4x4::TRS(parent->localPosition(), parent->localRotation(), parent->localScale()) * matrix;
    return matrix;
}

void NavMeshBoxTag::Fields(Engine::FieldVisitor& visitor) {
    visitor("size", size);
}

NavMeshBuildSource NavMeshBoxTag::GetSource() const {
    NavMeshBuildSource source;
    source.shape = NavMeshBuildSource::Shape::Box;
    source.box.matrix = LocalToWorld(transform());
    source.box.size = size;
    source.box.area = Platform::Navigation::WalkableArea;
    return source;
}

void NavMeshMeshTag::Fields(Engine::FieldVisitor& visitor) {
    visitor("mesheFilter", mesheFilter);
}

NavMeshBuildSource NavMeshMeshTag::GetSource() const {
    NavMeshBuildSource source;
    source.shape = NavMeshBuildSource::Shape::Mesh;
    source.mesh.area = Platform::Navigation::WalkableArea;
    // The frame is the filter's, not this component's. Without a filter or mesh the vertices stay
    // empty, and NavMeshStageBuilder::UpdateNavMesh drops such a source.
    if (const Platform::Render::MeshFilter* filter = mesheFilter.Get()) {
        source.mesh.matrix = LocalToWorld(filter->transform());
        if (auto mesh = filter->sharedMesh()) {
            source.mesh.vertices = mesh->vertices();
            source.mesh.indices = mesh->triangles();
        }
    }
    return source;
}

}  // namespace Korvel::Hushling::Stage
