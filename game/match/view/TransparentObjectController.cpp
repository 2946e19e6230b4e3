/*
 * Fades scenery between solid and see-through by writing two shader floats to materials collected
 * from its renderers. Init and AddMeshRenderer fill the material lists, Transparent chooses
 * between an instant switch and a fade routine on the shared helper, and the fade, the pulse and
 * Dispose all write through SetTransparent. Collect the renderers before asking for a change:
 * Transparent ignores a repeated request, so materials added later do not pick up a state that is
 * already set.
 */
#include "game/match/view/TransparentObjectController.h"

#include <algorithm>
#include <cmath>

#include "game/core/utilities/CoroutineHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Transparent {

using Platform::Render::Renderer;
using Utilities::CoroutineHelper;

HUSHLING_REGISTER_COMPONENT(TransparentObjectController, "Korvel.Hushling.Transparent.TransparentObjectController")

namespace {
// NaN and infinity become 0. std::clamp does not catch a NaN, so this is what keeps one out of the
// shader.
float Finite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}
}  // namespace

// The id is looked up on the first call and kept for the whole process, so the per-material writes
// never resolve the string again.
int TransparentObjectController::TransparentFXProperty() {
    static const int id = Platform::Render::Shader::PropertyToID("_TransParentFX");
    return id;
}

int TransparentObjectController::DisableAlphaProperty() {
    static const int id = Platform::Render::Shader::PropertyToID("_DisableAlpha");
    return id;
}

TransparentObjectController::~TransparentObjectController() = default;

void TransparentObjectController::Fields(Engine::FieldVisitor& v) {
    v("toApplyTransparentFXRenderer", toApplyTransparentFXRenderer);
    v("transparentCollider", transparentCollider);
    v("timeIntervalForTransParentFX", timeIntervalForTransParentFX);
}

// Rebuilds both lists from the editor field, which drops renderers added through AddMeshRenderer:
// call this first and add afterwards. Empty references are skipped.
void TransparentObjectController::Init() {
    meshRenderers.clear();
    toApplyTransparentFXMats.clear();
    for (const auto& renderer : toApplyTransparentFXRenderer)
        if (auto* r = renderer.Get()) {
            meshRenderers.emplace_back(r);
            // The stored list shares ownership of the materials, so SetTransparent can write to
            // them without asking the renderer again.
            toApplyTransparentFXMats.push_back(r->materials());
        }
}

void TransparentObjectController::AddMeshRenderer(const std::vector<Renderer*>& renderers) {
    for (auto* r : renderers)
        if (r != nullptr && !r->IsDestroyed()) {
            meshRenderers.emplace_back(r);
            toApplyTransparentFXMats.push_back(r->materials());
        }
}

void TransparentObjectController::Transparent(bool isEnable, bool immediate) {
    if (isTransparentFXEnabled == isEnable)
        return;
    // Holds the requested state, not the visible one: it flips here although a fade may still have
    // a whole interval to run.
    isTransparentFXEnabled = isEnable;
    auto* helper = CoroutineHelper::Get();
    // Without a positive interval there is nothing to spread the change over.
    if (immediate || !(timeIntervalForTransParentFX > 0.0f) || helper == nullptr) {
        // The running fade must end first, or its next step would overwrite the end value set
        // below.
        StopFade();
        SetTransparent(isEnable, transparentFXEnablePropertyValue);
        return;
    }
    StopFade();
    transparentFXRoutine = helper->Play(TransparentFXRoutine(isEnable));
    fadeOnHelper = static_cast<bool>(transparentFXRoutine);
}

void TransparentObjectController::StopFade() {
    if (transparentFXRoutine && fadeOnHelper)
        if (auto* helper = CoroutineHelper::Get())
            helper->Stop(transparentFXRoutine);
    transparentFXRoutine = {};
    fadeOnHelper = false;
}

// Moves the strength by the share of the interval each frame took and clamps it. Fading in over
// 0.2 s with 0.05 s frames writes 0.25, 0.5, 0.75 and then 0.912, the upper bound. The loop ends
// only once more than a full interval has passed, so the value has reached its bound by then.
// Transparent starts this only with a positive interval, which the division relies on.
Engine::Routine TransparentObjectController::TransparentFXRoutine(bool isEnable) {
    const float direction = isEnable ? 1.0f : -1.0f;
    float value = isEnable ? transparentFXDisablePropertyValue : transparentFXEnablePropertyValue;
    float elapsed = 0.0f;
    // The runner outlives the occluder; from the moment it is destroyed (its hook comes only at the end of the
    // frame) the fade writes nothing more.
    while (elapsed <= timeIntervalForTransParentFX && !IsDestroyed()) {
        float deltaTime = Engine::Time::DeltaTime();
        elapsed += deltaTime;
        value += deltaTime / timeIntervalForTransParentFX * direction;
        SetTransparent(true, std::clamp(value, transparentFXDisablePropertyValue, transparentFXEnablePropertyValue));
        co_await Engine::NextFrame{};
    }
    if (IsDestroyed())
        co_return;
    // Both directions keep "_DisableAlpha" at 0 while they run; only a finished fade-out switches
    // it back to 1.
    if (!isEnable)
        SetTransparent(false, transparentFXDisablePropertyValue);
    // The finished routine clears its own handle, so FadeRoutine reads empty and StopFade has
    // nothing left to stop.
    transparentFXRoutine = {};
    fadeOnHelper = false;
}

Engine::Routine TransparentObjectController::BlinkTransparentFXRoutine() {
    SetTransparent(true, transParentFXCurvePerInterval.Evaluate(0.0f));
    float pulseTime = 0.0f;
    co_await Engine::NextFrame{};
    while (true) {
        pulseTime += Engine::Time::DeltaTime();
        if (pulseTime >= timeIntervalForTransParentFX) {
            // The request is checked only at the end of an interval, so a pulse under way plays
            // out before the look is switched off.
            if (!isTransparentFXEnabled) {
                SetTransparent(false, transparentFXDisablePropertyValue);
                co_return;
            }
            // The overshoot carries into the next pulse to keep the rhythm even: at 0.2 s, a time
            // of 0.25 becomes 0.05, which is phase 0.25. With an interval of 0 or less each frame
            // counts as an end, and the phase stays at 1.
            pulseTime = timeIntervalForTransParentFX > 0.0f ? std::fmod(pulseTime, timeIntervalForTransParentFX) : 0.0f;
        }
        float phase = timeIntervalForTransParentFX > 0.0f ? pulseTime / timeIntervalForTransParentFX : 1.0f;
        SetTransparent(true, std::clamp(transParentFXCurvePerInterval.Evaluate(phase), 0.0f, 1.0f));
        co_await Engine::NextFrame{};
    }
}

void TransparentObjectController::SetTransparent(bool isOn, float value) {
    // Switching off ignores the value passed in and writes the disabled strength.
    const float strength = isOn ? Finite(value) : transparentFXDisablePropertyValue;
    const float alpha = isOn ? enableAlphaPropertyValue : disalbeAlphaPropertyValue;
    for (const auto& materials : toApplyTransparentFXMats)
        for (const auto& material : materials)
            if (material != nullptr) {
                material->SetFloat(TransparentFXProperty(), strength);
                material->SetFloat(DisableAlphaProperty(), alpha);
            }
}

void TransparentObjectController::Dispose() {
    StopFade();
    SetTransparent(false, transparentFXDisablePropertyValue);
}

void TransparentObjectController::SetActiveCollider(bool isActive) {
    if (auto* collider = transparentCollider.Get())
        collider->SetEnabled(isActive);
}

void TransparentObjectController::SetCastShadow(bool isOn) {
    for (const auto& renderer : meshRenderers)
        if (auto* r = renderer.Get())
            r->shadowCastingMode = isOn ? Platform::Render::ShadowCastingMode::On : Platform::Render::ShadowCastingMode::Off;
}

// A fade hosted on the shared runner would otherwise outlive the occluder it writes to.
void TransparentObjectController::OnDestroy() {
    StopFade();
}

}  // namespace Korvel::Hushling::Transparent
