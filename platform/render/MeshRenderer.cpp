/*
 * Reports as local bounds those of the mesh its object's MeshFilter holds at the time of the call,
 * or default Bounds without filter or mesh.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/render/MeshFilter.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::MeshRenderer, "Korvel.Platform.Render.MeshRenderer")

namespace Korvel::Platform::Render {

Bounds MeshRenderer::localBounds() const {
    MeshFilter* filter = GetComponent<MeshFilter>();
    auto mesh = filter ? filter->sharedMesh() : nullptr;
    return mesh ? mesh->bounds() : Bounds();
}

}  // namespace Korvel::Platform::Render
