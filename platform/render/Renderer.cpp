/*
 * Keeps a renderer's materials and its place in the render list. Stored data becomes shared
 * materials on Awake, and materials() later swaps them for private copies. materialList and
 * instanced run in parallel, one flag per slot, so code that resizes one must resize the other.
 * The world box is built from the localBounds of the derived class.
 */
#include "platform/render/Renderer.h"

#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

namespace Korvel::Platform::Render {

void Renderer::Fields(Engine::FieldVisitor& v) {
    int mode = static_cast<int>(shadowCastingMode);
    v("shadowCastingMode", mode);
    // A number outside 0 to 3 becomes On.
    shadowCastingMode = mode >= 0 && mode <= 3 ? static_cast<ShadowCastingMode>(mode) : ShadowCastingMode::On;
    v("receiveShadows", receiveShadows);
    v("sortingOrder", sortingOrder);
    v("materials", materialData);
}

Renderer::~Renderer() {
    // Removing here as well keeps a dead renderer's pointer out of the list if OnDisable has not
    // run.
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).renderers.Remove(this);
}

void Renderer::OnEnable() {
    RenderSystem::Of(*GetRuntime()).renderers.Add(this);
}

void Renderer::OnDisable() {
    RenderSystem::Of(*GetRuntime()).renderers.Remove(this);
}

void Renderer::Awake() {
    LoadStoredMaterials();
}

void Renderer::LoadStoredMaterials() {
    // Materials set before Awake are kept, and the stored ones are then not loaded.
    if (!materialList.empty() || !materialData.is_array())
        return;
    RenderSystem& system = RenderSystem::Of(*GetRuntime());
    std::vector<std::shared_ptr<Material>> list;
    for (const auto& entry : materialData) {
        // A file name gives a material shared through the cache, an object a new one for this
        // renderer.
        if (entry.is_string())
            list.push_back(system.LoadMaterial(entry.get<std::string>()));
        else
            list.push_back(Material::FromJson(entry, gameObject()->name()));
    }
    SetSharedMaterials(std::move(list));
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    materialList = std::move(list);
    instanced.assign(materialList.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materialList.empty()) {
        SetSharedMaterials({std::move(material)});
        return;
    }
    // Only slot 0 changes; later slots keep their materials and flags.
    materialList[0] = std::move(material);
    instanced[0] = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < materialList.size(); ++i) {
        // Slots already copied keep their copy, so repeated calls return the same materials; null
        // slots stay null.
        if (instanced[i] || !materialList[i])
            continue;
        auto copy = std::make_shared<Material>(*materialList[i]);
        copy->name = materialList[i]->name + " (Instance)";
        materialList[i] = std::move(copy);
        instanced[i] = true;
    }
    return materialList;
}

std::shared_ptr<Material> Renderer::material() {
    const auto& list = materials();
    return list.empty() ? nullptr : list[0];
}

Bounds Renderer::bounds() const {
    const Engine::Transform& t = transform();
    return localBounds().Transformed(Engine::Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()));
}

}  // namespace Korvel::Platform::Render
