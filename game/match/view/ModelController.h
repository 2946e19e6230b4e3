#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "game/match/view/LayerController.h"
#include "platform/animation/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace Korvel::AssetManagement {
class AssetManager;
}

namespace Korvel::Hushling::Model {

// The base of the character and weapon models: a pulsing see-through effect on the model's skinned meshes (shadows
// off while it shows), object activation and the model's render layers. Main thread only.
class ModelController : public Engine::Component {
public:
    static constexpr float transparentFXEnablePropertyValue = 1.0f;
    static constexpr float transparentFXDisablePropertyValue = 0.0f;
    static constexpr float disalbeAlphaPropertyValue = 1.0f;
    static constexpr float enableAlphaPropertyValue = 0.0f;

    ~ModelController() override;

    // Editor fields: toApplyTransparentFXSkinnedMeshes (object paths), timeIntervalForTransParentFX (seconds).
    void Fields(Engine::FieldVisitor& visitor) override;

    std::vector<Engine::Ref<Platform::Render::SkinnedMeshRenderer>> toApplyTransparentFXSkinnedMeshes;
    Platform::Animation::AnimationCurve transParentFXCurvePerInterval;  // input 0..1 over one pulse
    float timeIntervalForTransParentFX = 0.2f;

    virtual void Init();
    void AddMeshRenderer(const std::vector<Platform::Render::Renderer*>& renderers);
    virtual void Dispose();
    virtual void SetBackupLayer();
    void SetMappingLayer(bool isEnter, std::string_view mappingLayer);
    // Enable starts the pulse (or sets full strength at once); a disable that is not immediate lets the pulse end
    // at the end of its interval.
    virtual void Transparent(bool enable, bool immediate);
    void SetActiveObjects(bool isActive, const std::vector<Engine::Ref<Engine::GameObject>>& objects);
    // On: "_TransParentFX" = value, "_DisableAlpha" = 0, shadows off; off: 0, 1, shadows on. A value that is not
    // finite writes 0.
    void SetTransparent(bool isOn, float value);

    bool IsTransparentFXEnabled() const { return isTransparentFXEnabled; }
    bool IsPulsing() const { return PulseRunning(); }
    Layer::LayerController* GetLayerController() const { return layerController.get(); }
    AssetManagement::AssetManager* GetAssetManager() const { return assetManager; }

private:
    Engine::Routine TransparentFXRoutine();
    bool PulseRunning() const;

    AssetManagement::AssetManager* assetManager = nullptr;
    std::unique_ptr<Layer::LayerController> layerController;
    std::vector<Engine::Ref<Platform::Render::Renderer>> meshRenderers;
    std::vector<std::vector<std::shared_ptr<Platform::Render::Material>>> toApplyTransparentFXMats;
    bool isTransparentFXEnabled = false;
    Engine::RoutineHandle transparentFXRoutine;
};

}  // namespace Korvel::Hushling::Model
