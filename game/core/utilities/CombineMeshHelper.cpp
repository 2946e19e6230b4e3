/*
 * Builds one mesh out of skinned and plain meshes and, on request, the material list to go with
 * it. Sources are gathered into one entry per submesh, skinned ones first, while their materials
 * are collected in the same source order. The materials are then combined into one or converted
 * one by one, and the entries are combined into a new mesh.
 */
#include "game/core/utilities/CombineMeshHelper.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Transform.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Utilities::CombineMeshHelper,
                            "Korvel.Hushling.Utilities.CombineMeshHelper")

namespace Korvel::Hushling::Utilities {

using Platform::Render::CombineInstance;
using Platform::Render::Material;
using Platform::Render::Mesh;

std::shared_ptr<Material> CombineMeshHelper::TransferToNewShader(std::shared_ptr<Material> m) {
    // Without a hook the material itself is returned, so the result shares it with the source
    // renderer.
    return OnTransferToNewShader ? OnTransferToNewShader(std::move(m)) : m;
}

void CombineMeshHelper::CombineSkinMeshsAndMeshs(const std::vector<Platform::Render::SkinnedMeshRenderer*>& skinmeshs,
                                                 const std::vector<Platform::Render::MeshFilter*>& meshFilters,
                                                 Engine::Transform* parent, bool isMergeSubMeshes,
                                                 bool isUpdateMaterials) {
    // A null parent gives zero, identity and one, so positions are taken as they are.
    Engine::Vector3 parentPosition = parent ? parent->position() : Engine::Vector3::zero;
    Engine::Quaternion parentRotation = parent ? parent->rotation() : Engine::Quaternion::identity;
    Engine::Vector3 parentScale = parent ? parent->localScale() : Engine::Vector3::one;
    auto placement = [&](const Engine::Transform& source) {
        return Engine::Matrix4x4::TRS(source.position() - parentPosition, parentRotation, parentScale);
    };

    std::vector<CombineInstance> entries;
    std::vector<std::shared_ptr<Material>> sourceMaterials;
    for (auto* skin : skinmeshs) {
        // A skipped source adds neither entries nor materials, which keeps the two lists in step.
        if (skin == nullptr || skin->IsDestroyed() || !skin->sharedMesh() || !skin->sharedMesh()->isReadable)
            continue;
        for (int i = 0; i < skin->sharedMesh()->subMeshCount(); ++i) {
            // A skinned mesh is baked so that the entry holds its current pose; plain meshes below
            // are used directly.
            auto baked = std::make_shared<Mesh>();
            skin->BakeMesh(*baked);
            entries.push_back({baked, i, placement(skin->transform())});
        }
        // Entries and materials match by position only when each source has one material per
        // submesh: a skin with 2 submeshes and a filter with 1 give 3 of each.
        if (isUpdateMaterials)
            for (const auto& m : skin->sharedMaterials())
                sourceMaterials.push_back(m);
    }
    for (auto* filter : meshFilters) {
        if (filter == nullptr || filter->IsDestroyed() || !filter->sharedMesh() || !filter->sharedMesh()->isReadable)
            continue;
        for (int i = 0; i < filter->sharedMesh()->subMeshCount(); ++i)
            entries.push_back({filter->sharedMesh(), i, placement(filter->transform())});
        if (isUpdateMaterials)
            if (auto* renderer = filter->GetComponent<Platform::Render::MeshRenderer>())
                for (const auto& m : renderer->sharedMaterials())
                    sourceMaterials.push_back(m);
    }

    if (isUpdateMaterials) {
        // Cleared only when materials are updated; otherwise the list from an earlier call stays.
        materials.clear();
        if (isMergeSubMeshes) {
            // Merging leaves exactly one material, even with no sources. The hook receives the
            // collected list with its duplicates.
            materials.push_back(OnCombineToMaterial ? OnCombineToMaterial(sourceMaterials)
                                                    : std::make_shared<Material>(combinedShader));
        } else {
            for (auto& m : sourceMaterials)
                materials.push_back(TransferToNewShader(m));
        }
    }
    // A new mesh object replaces the old one, so holders of the earlier result keep it unchanged.
    mesh = std::make_shared<Mesh>();
    mesh->CombineMeshes(entries, isMergeSubMeshes, true);
}

}  // namespace Korvel::Hushling::Utilities
