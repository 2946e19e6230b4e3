#pragma once

#include <memory>
#include <vector>

#include "platform/animation/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace Korvel::Hushling::Transparent {

// A scenery object that may stand between the camera and the local player: the see-through test fades its
// renderers' own materials out while it blocks the view and back in when it no longer does. Main thread only.
class TransparentObjectController : public Engine::Component {
public:
    static constexpr float transparentFXEnablePropertyValue = 0.912f;
    static constexpr float transparentFXDisablePropertyValue = 0.0f;
    static constexpr float disalbeAlphaPropertyValue = 1.0f;
    static constexpr float enableAlphaPropertyValue = 0.0f;
    static int TransparentFXProperty();
    static int DisableAlphaProperty();

    ~TransparentObjectController() override;

    // Editor fields: toApplyTransparentFXRenderer (object paths of renderers), transparentCollider (object path),
    // timeIntervalForTransParentFX (seconds).
    void Fields(Engine::FieldVisitor& visitor) override;

    std::vector<Engine::Ref<Platform::Render::Renderer>> toApplyTransparentFXRenderer;
    Engine::Ref<Engine::Collider> transparentCollider;
    Platform::Animation::AnimationCurve transParentFXCurvePerInterval;  // the pulse's strength over one interval
    float timeIntervalForTransParentFX = 0.2f;

    // Takes the renderers of the list with their own material instances.
    void Init();
    // A change only: immediate sets the end value; otherwise a fade over the interval runs on the shared routine
    // runner (an interval of 0 or less, or no runner, also sets the end value at once).
    void Transparent(bool isEnable, bool immediate);
    // On: "_TransParentFX" = value, "_DisableAlpha" = 0; off: 0 and 1. A value that is not finite writes 0.
    void SetTransparent(bool isOn, float value);
    void Dispose();
    void SetIsLocalObject(bool isLocal) { isLocalObject = isLocal; }
    bool IsTransparentable() const { return !isLocalObject; }
    bool IsTransparentFXEnabled() const { return isTransparentFXEnabled; }
    void SetActiveCollider(bool isActive);
    void SetCastShadow(bool isOn);
    void AddMeshRenderer(const std::vector<Platform::Render::Renderer*>& renderers);
    // The routine handle of the fade under way (empty when none).
    Engine::RoutineHandle FadeRoutine() const { return transparentFXRoutine; }

    // The pulse of the model base; kept for scenery that pulses, though the see-through test only fades.
    Engine::Routine BlinkTransparentFXRoutine();

protected:
    void OnDestroy() override;

private:
    Engine::Routine TransparentFXRoutine(bool isEnable);
    void StopFade();

    std::vector<Engine::Ref<Platform::Render::Renderer>> meshRenderers;
    std::vector<std::vector<std::shared_ptr<Platform::Render::Material>>> toApplyTransparentFXMats;
    bool isTransparentFXEnabled = false;
    bool isLocalObject = false;
    Engine::RoutineHandle transparentFXRoutine;
    bool fadeOnHelper = false;
};

}  // namespace Korvel::Hushling::Transparent
