/*
 * Builds a filter's mesh from its stored data on Awake and hands it out either shared or as a
 * private copy made on demand.
 */
#include "platform/render/MeshFilter.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::MeshFilter, "Korvel.Platform.Render.MeshFilter")

namespace Korvel::Platform::Render {

void MeshFilter::Fields(Engine::FieldVisitor& v) {
    v("mesh", meshData);
}

void MeshFilter::Awake() {
    // A mesh set before Awake wins over the stored data.
    if (!meshRef && !meshData.is_null())
        SetSharedMesh(RenderSystem::Of(*GetRuntime()).MeshFromData(meshData, gameObject()->name()));
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    meshRef = std::move(mesh);
    // With the flag cleared, the next mesh() call copies the new mesh instead of handing out the
    // shared one.
    ownCopy = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (meshRef && !ownCopy) {
        meshRef = std::make_shared<Mesh>(*meshRef);
        meshRef->name += " Instance";
        ownCopy = true;
    }
    return meshRef;
}

}  // namespace Korvel::Platform::Render
