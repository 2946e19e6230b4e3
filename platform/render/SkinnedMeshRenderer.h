#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace Korvel::Platform::Render {

// Draws a mesh bound to bones. Nothing deforms here: the bones and the root bone are kept for the window and for
// combining, and a baked mesh is the mesh as it is.
class SkinnedMeshRenderer final : public Renderer {
public:
    // Editor fields: the renderer's, plus mesh (as MeshFilter's), bones (object paths, in the mesh's bone order)
    // and rootBone.
    void Fields(Engine::FieldVisitor& visitor) override;

    std::shared_ptr<Mesh> sharedMesh() const { return meshRef; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { meshRef = std::move(mesh); }
    std::vector<Engine::Ref<Engine::GameObject>> bones;
    Engine::Ref<Engine::GameObject> rootBone;

    // Builds the stored mesh and materials now, as Awake does: for a renderer that has not woken, such as one on
    // a template kept inactive that is read without being copied.
    void LoadStoredData();

    // Replaces `into` with the current pose (the mesh itself).
    void BakeMesh(Mesh& into) const;
    Bounds localBounds() const override;

protected:
    void Awake() override;

private:
    std::shared_ptr<Mesh> meshRef;
    nlohmann::json meshData;
};

}  // namespace Korvel::Platform::Render
