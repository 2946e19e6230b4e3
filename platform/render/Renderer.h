#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Bounds.h"
#include "platform/render/Material.h"

namespace Korvel::Platform::Render {

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// What draws an object: materials (shared, or this renderer's own instances), shadow settings and world bounds.
// Enabled is the component's enabled flag. Main thread only.
class Renderer : public Engine::Component {
public:
    ~Renderer() override;

    // Editor fields: shadowCastingMode (0..3), receiveShadows, sortingOrder, materials (each a material object or
    // a material file under the data folder, shared by every renderer naming it).
    void Fields(Engine::FieldVisitor& visitor) override;

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;

    // The materials as held: shared ones, or this renderer's instances once materials() made them.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materialList; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    std::shared_ptr<Material> sharedMaterial() const { return materialList.empty() ? nullptr : materialList[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copies, made on first use ("<name> (Instance)") and kept: changing them changes no
    // other renderer. Setting shared materials drops them.
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();

    // World-space box around what it draws.
    Bounds bounds() const;
    // Box in the object's own space.
    virtual Bounds localBounds() const { return {}; }

protected:
    Renderer() = default;
    void Awake() override;
    // Builds the stored materials (once; what Awake does).
    void LoadStoredMaterials();
    // Enabled renderers are listed in the runtime's RenderSystem for the window's per-frame pass; derived classes
    // that override these call them.
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<Material>> materialList;
    std::vector<bool> instanced;
    nlohmann::json materialData;
};

}  // namespace Korvel::Platform::Render
