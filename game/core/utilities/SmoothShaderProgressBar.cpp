/*
 * Eases a shown number towards a target and passes it to a shader float. SetValue only records the
 * target and the time of the change; Update then moves the shown value frame by frame until the
 * two are equal, and Write hands each result to the material.
 */
#include "game/core/utilities/SmoothShaderProgressBar.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Utilities::SmoothShaderProgressBar,
                            "Korvel.Hushling.Utilities.SmoothShaderProgressBar")

namespace Korvel::Hushling::Utilities {

void SmoothShaderProgressBar::Fields(Engine::FieldVisitor& v) {
    v("duration", duration);
}

void SmoothShaderProgressBar::Awake() {
    if (!barMaterial)
        if (auto* renderer = GetComponent<Platform::Render::Renderer>())
            barMaterial = renderer->material();
}

void SmoothShaderProgressBar::SetValue(float value) {
    // NaN compares unequal to everything, itself included, so as a target it would keep Update
    // from taking its early return.
    if (value == targetValue || std::isnan(value))
        return;
    targetValue = value;
    startTime = Engine::Time::time();
}

void SmoothShaderProgressBar::SetValueImmediately(float value) {
    if (std::isnan(value))
        return;
    currentValue = value;
    // With both values equal Update returns early, which also ends a move in progress.
    targetValue = value;
    Write();
}

void SmoothShaderProgressBar::Update() {
    if (currentValue == targetValue)
        return;
    // A duration of 0 or less would make t 0/0 on the frame of a change: the bar jumps to the target instead.
    if (!(duration > 0.0f)) {
        currentValue = targetValue;
    } else {
        float t = (Engine::Time::time() - startTime) / duration;
        // The easing starts from the value already shown, so each frame covers part of the
        // remaining distance: with duration 0.5, t is 0.2 after 0.1 s.
        currentValue = Engine::Mathf::SmoothStep(currentValue, targetValue, t);
    }
    Write();
}

void SmoothShaderProgressBar::Write() {
    if (barMaterial)
        barMaterial->SetFloat(progressBarKey, currentValue);
}

}  // namespace Korvel::Hushling::Utilities
