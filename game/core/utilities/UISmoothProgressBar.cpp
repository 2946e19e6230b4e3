#include "game/core/utilities/UISmoothProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Time.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Utilities::UISmoothProgressBar,
                            "Korvel.Hushling.Utilities.UISmoothProgressBar")

namespace Korvel::Hushling::Utilities {

void UISmoothProgressBar::Fields(Engine::FieldVisitor& v) {
    Slider::Fields(v);
    v("speed", speed);
}

void UISmoothProgressBar::Start() {
    Slider::Start();
    // A bar placed at a value in data stays there until code gives it another.
    if (!started)
        targetValue = Slider::value();
    started = true;
}

void UISmoothProgressBar::SetValue(float value) {
    if (std::isnan(value))
        return;
    value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers)
        value = std::round(value);
    started = true;
    if (value == targetValue)
        return;
    targetValue = value;
    startTime = Engine::Time::time();
}

void UISmoothProgressBar::Update() {
    float shown = Slider::value();
    if (shown == targetValue)
        return;
    // A speed of 0 or less would make t 0/0 on the frame of a change: the bar jumps to the target instead.
    if (!(speed > 0.0f))
        Slider::SetValue(targetValue);
    else
        Slider::SetValue(Engine::Mathf::SmoothStep(shown, targetValue, (Engine::Time::time() - startTime) / speed));
}

}  // namespace Korvel::Hushling::Utilities
