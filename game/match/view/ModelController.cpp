/*
 * Runs the see-through pulse on a model's materials and forwards layer changes to a
 * LayerController made in Init. Transparent sets the wanted state, and the coroutine reads that
 * flag only at the end of an interval, so a soft disable lets the pulse finish and an enable in
 * the meantime keeps it going. Both write through SetTransparent, which covers the collected
 * materials and renderers. Init has to come before AddMeshRenderer, because it clears both lists.
 */
#include "game/match/view/ModelController.h"

#include <algorithm>
#include <cmath>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/view/TransparentObjectController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RoutineRunner.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Model {

using Platform::Render::Renderer;
using Transparent::TransparentObjectController;

HUSHLING_REGISTER_COMPONENT(ModelController, "Korvel.Hushling.Model.ModelController")

ModelController::~ModelController() = default;

void ModelController::Fields(Engine::FieldVisitor& v) {
    v("toApplyTransparentFXSkinnedMeshes", toApplyTransparentFXSkinnedMeshes);
    v("timeIntervalForTransParentFX", timeIntervalForTransParentFX);
}

void ModelController::Init() {
    assetManager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    // No backup is taken here, so until SetBackupLayer runs, a reset puts the whole tree on the
    // layer this object has now.
    layerController = std::make_unique<Layer::LayerController>(&transform(), gameObject()->layer(), false);
    meshRenderers.clear();
    toApplyTransparentFXMats.clear();
    for (const auto& mesh : toApplyTransparentFXSkinnedMeshes)
        if (auto* r = mesh.Get()) {
            meshRenderers.emplace_back(r);
            toApplyTransparentFXMats.push_back(r->materials());
        }
}

void ModelController::AddMeshRenderer(const std::vector<Renderer*>& renderers) {
    for (auto* r : renderers)
        if (r != nullptr && !r->IsDestroyed()) {
            meshRenderers.emplace_back(r);
            // The material list is stored at this moment; a material given to the renderer later
            // is not in it and does not fade.
            toApplyTransparentFXMats.push_back(r->materials());
        }
}

void ModelController::Dispose() {
    Transparent(false, true);
}

void ModelController::SetBackupLayer() {
    if (layerController)
        layerController->SetBackupLayer();
}

void ModelController::SetMappingLayer(bool isEnter, std::string_view mappingLayer) {
    if (layerController)
        layerController->SetMappingLayer(isEnter, mappingLayer);
}

void ModelController::Transparent(bool enable, bool immediate) {
    if (enable) {
        if (isTransparentFXEnabled)
            return;
        isTransparentFXEnabled = true;
        // An enable that arrives after a soft disable finds the old pulse still running; with the
        // flag set again, that pulse carries on past its interval instead of a second one
        // starting.
        if (PulseRunning())
            return;  // the running pulse goes on
        // Without a positive interval a pulse has no length: full strength at once.
        if (immediate || !(timeIntervalForTransParentFX > 0.0f) || !isActiveAndEnabled())
            SetTransparent(true, transparentFXEnablePropertyValue);
        else
            transparentFXRoutine = StartCoroutine(TransparentFXRoutine());
        return;
    }
    if (!isTransparentFXEnabled)
        return;
    isTransparentFXEnabled = false;
    if (!immediate && PulseRunning())
        return;
    // The routine has to stop before the off values are written, or its next frame would switch
    // the effect on again.
    if (PulseRunning())
        StopCoroutine(transparentFXRoutine);
    transparentFXRoutine = {};
    SetTransparent(false, transparentFXEnablePropertyValue);
}

Engine::Routine ModelController::TransparentFXRoutine() {
    SetTransparent(true, transParentFXCurvePerInterval.Evaluate(0.0f));
    float pulseTime = 0.0f;
    // Waiting here lets the curve's start value stand for a frame before any time is added.
    co_await Engine::NextFrame{};
    while (true) {
        pulseTime += Engine::Time::DeltaTime();
        if (pulseTime >= timeIntervalForTransParentFX) {
            // The flag is checked only at an interval's end, so the effect goes out at the end of
            // the curve and not in the middle of it.
            if (!isTransparentFXEnabled) {
                SetTransparent(false, transparentFXDisablePropertyValue);
                transparentFXRoutine = {};
                co_return;
            }
            // The overshoot is carried into the next pulse to keep the rhythm even: with an
            // interval of 0.2, a time of 0.25 becomes 0.05, which is phase 0.25. The interval is
            // tested again because it is a public field that may drop to zero during a pulse, and
            // fmod by zero gives NaN.
            pulseTime = timeIntervalForTransParentFX > 0.0f ? std::fmod(pulseTime, timeIntervalForTransParentFX) : 0.0f;
        }
        float phase = timeIntervalForTransParentFX > 0.0f ? pulseTime / timeIntervalForTransParentFX : 1.0f;
        // The curve may swing outside 0..1, so its result is clamped; NaN passes through the clamp
        // and is turned into 0 by SetTransparent.
        SetTransparent(true, std::clamp(transParentFXCurvePerInterval.Evaluate(phase), 0.0f, 1.0f));
        co_await Engine::NextFrame{};
    }
}

// A pulse also ends when the model's object is deactivated, which leaves the handle behind.
bool ModelController::PulseRunning() const {
    return transparentFXRoutine && GetRuntime() != nullptr && GetRuntime()->Routines().IsRunning(transparentFXRoutine);
}

void ModelController::SetActiveObjects(bool isActive, const std::vector<Engine::Ref<Engine::GameObject>>& objects) {
    for (const auto& object : objects)
        if (auto* go = object.Get())
            go->SetActive(isActive);
}

void ModelController::SetTransparent(bool isOn, float value) {
    // When switching off, the value is ignored: SetTransparent(false, 1.0f) writes 0, so
    // Transparent can pass its enable value there without effect.
    const float strength = isOn && std::isfinite(value) ? value : transparentFXDisablePropertyValue;
    const float alpha = isOn ? enableAlphaPropertyValue : disalbeAlphaPropertyValue;
    for (const auto& materials : toApplyTransparentFXMats)
        for (const auto& material : materials)
            if (material != nullptr) {
                material->SetFloat(TransparentObjectController::TransparentFXProperty(), strength);
                material->SetFloat(TransparentObjectController::DisableAlphaProperty(), alpha);
            }
    // Renderers are held by reference and skipped once destroyed, while the shared pointers above
    // keep their materials alive.
    for (const auto& renderer : meshRenderers)
        if (auto* r = renderer.Get())
            r->shadowCastingMode = isOn ? Platform::Render::ShadowCastingMode::Off : Platform::Render::ShadowCastingMode::On;
}

}  // namespace Korvel::Hushling::Model
