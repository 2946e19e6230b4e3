/*
 * Keeps a value within a range and mirrors it in the anchors of the fill and the handle. Pointer
 * presses and drags become a fraction of the rect's width, then a value, and end in Set like calls
 * from code do. Set is where limits, rounding, visuals and the event are handled.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/ui/RectTransform.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Slider, "Korvel.Platform.UI.Slider")

namespace Korvel::Platform::Ui {

void Slider::Fields(Engine::FieldVisitor& v) {
    Selectable::Fields(v);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("wholeNumbers", wholeNumbers);
    v("value", current);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
}

void Slider::Start() {
    Selectable::Start();
    // Brings the starting value within the limits without raising the event.
    Set(current, false);
    UpdateVisuals();
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    // NaN would pass through clamp and differ from any current value, so it is dropped here.
    if (std::isnan(v))
        return;
    // The limits may be given in reverse, but clamp needs them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    bool changed = v != current;
    current = v;
    // Value and visuals are updated before the event, so listeners see the new state.
    UpdateVisuals();
    if (changed && notify)
        onValueChanged.Invoke(current);
}

// Works for reversed limits too: from 10 to 0, a value of 7.5 gives 0.25. Equal limits give 0
// instead of a division by zero.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (current - minValue) / (maxValue - minValue);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.Get())
        f->anchorMax.x = t;
    if (RectTransform* h = handleRect.Get())
        h->anchorMin.x = h->anchorMax.x = t;
}

void Slider::FromPointer(Engine::Vector2 screen) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr || !IsInteractable() || rt->WorldRect().width <= 0)
        return;
    const UiRect& r = rt->WorldRect();
    // A pointer at x 150 on a rect starting at 100 and 200 wide gives 0.25; points outside the
    // rect are clamped to its ends.
    SetNormalizedValue((screen.x - r.x) / r.width);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    FromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) { FromPointer(e.position); }

}  // namespace Korvel::Platform::Ui
