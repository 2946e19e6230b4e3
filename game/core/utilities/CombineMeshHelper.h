#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace Korvel::Platform::Render {
class MeshFilter;
class SkinnedMeshRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Utilities {

// Combines skinned and plain meshes into one mesh (the dash effect's after-image) with their materials. Main
// thread only.
class CombineMeshHelper : public Engine::Component {
public:
    using ConvertMaterial =
        std::function<std::shared_ptr<Platform::Render::Material>(std::shared_ptr<Platform::Render::Material>)>;
    using ConvertMaterials = std::function<std::shared_ptr<Platform::Render::Material>(
        const std::vector<std::shared_ptr<Platform::Render::Material>>&)>;

    static constexpr const char* combinedShader = "Shader Graphs/CelShadingBase";

    ConvertMaterial OnTransferToNewShader;
    ConvertMaterials OnCombineToMaterial;

    std::shared_ptr<Platform::Render::Mesh> GetMesh() const { return mesh; }
    const std::vector<std::shared_ptr<Platform::Render::Material>>& GetMaterials() const { return materials; }

    // One entry per sub-mesh of each readable skinned mesh (its current pose), then of each readable filter mesh,
    // each placed at (source position - parent position) with the parent's world rotation and local scale.
    // Unreadable meshes and null sources are skipped. With isUpdateMaterials the materials follow: one combined
    // material when merging sub-meshes, else the sources' materials, each through OnTransferToNewShader.
    void CombineSkinMeshsAndMeshs(const std::vector<Platform::Render::SkinnedMeshRenderer*>& skinmeshs,
                                  const std::vector<Platform::Render::MeshFilter*>& meshFilters,
                                  Engine::Transform* parent, bool isMergeSubMeshes, bool isUpdateMaterials);
    // The material through OnTransferToNewShader when set, else itself.
    std::shared_ptr<Platform::Render::Material> TransferToNewShader(std::shared_ptr<Platform::Render::Material> m);

private:
    std::shared_ptr<Platform::Render::Mesh> mesh;
    std::vector<std::shared_ptr<Platform::Render::Material>> materials;
};

}  // namespace Korvel::Hushling::Utilities
