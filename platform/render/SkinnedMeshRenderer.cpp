/*
 * Turns the stored mesh data into a live mesh once, on waking or on an earlier request, then
 * serves that mesh for bounds and for baking, which copies it or clears the target when there is
 * none.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::SkinnedMeshRenderer,
                            "Korvel.Platform.Render.SkinnedMeshRenderer")

namespace Korvel::Platform::Render {

void SkinnedMeshRenderer::Fields(Engine::FieldVisitor& v) {
    Renderer::Fields(v);
    v("mesh", meshData);
    v("bones", bones);
    v("rootBone", rootBone);
}

void SkinnedMeshRenderer::Awake() {
    Renderer::Awake();
    LoadStoredData();
}

void SkinnedMeshRenderer::LoadStoredData() {
    LoadStoredMaterials();
    // A mesh already present, from SetSharedMesh or an earlier call, is kept, so loading before
    // Awake and again in Awake does not build it twice.
    if (!meshRef && !meshData.is_null())
        meshRef = RenderSystem::Of(*GetRuntime()).MeshFromData(meshData, gameObject()->name());
}

void SkinnedMeshRenderer::BakeMesh(Mesh& into) const {
    if (meshRef)
        into = *meshRef;
    else
        into.Clear();
}

Bounds SkinnedMeshRenderer::localBounds() const {
    return meshRef ? meshRef->bounds() : Bounds();
}

}  // namespace Korvel::Platform::Render
