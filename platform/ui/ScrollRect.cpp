/*
 * Moves a content rect behind a viewport by writing its anchoredPosition, either from pointer
 * drags or from normalised positions. The position itself is not stored here: the normalised
 * getters derive it from the content's anchor and Range, so moves made elsewhere show up too.
 * Dragging and the setters raise onValueChanged with both axes, and only after a real move.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/ui/RectTransform.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::ScrollRect, "Korvel.Platform.UI.ScrollRect")

namespace Korvel::Platform::Ui {

using Engine::Vector2;

// Content is taken as anchored at the viewport's top left (pivot top left): anchoredPosition.y 0 shows its top,
// and grows as it scrolls down; x 0 shows its left edge, and goes negative as it scrolls right.
void ScrollRect::Fields(Engine::FieldVisitor& v) {
    v("content", content);
    v("viewport", viewport);
    v("horizontal", horizontal);
    v("vertical", vertical);
}

// Without a viewport of its own, the widget's own rect serves as the window.
RectTransform* ScrollRect::View() const {
    RectTransform* vp = viewport.Get();
    return vp != nullptr ? vp : rectTransform();
}

// Content 500 high in a 200 high view gives 300; content that fits gives 0, never a negative
// range.
Vector2 ScrollRect::Range() const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (c == nullptr || v == nullptr)
        return {0, 0};
    UiRect cr = c->rect();
    UiRect vr = v->rect();
    return {std::max(0.0f, cr.width - vr.width), std::max(0.0f, cr.height - vr.height)};
}

// With a range of 300 and y at 75 this gives 0.75. Content that fits counts as at the top, which
// also avoids dividing by zero.
float ScrollRect::verticalNormalizedPosition() const {
    RectTransform* c = content.Get();
    Vector2 range = Range();
    if (c == nullptr || range.y <= 0)
        return 1;
    return 1 - std::clamp(c->anchoredPosition.y / range.y, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    RectTransform* c = content.Get();
    if (c == nullptr)
        return;
    float before = c->anchoredPosition.y;
    c->anchoredPosition.y = (1 - std::clamp(value, 0.0f, 1.0f)) * Range().y;
    if (c->anchoredPosition.y != before)
        onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

float ScrollRect::horizontalNormalizedPosition() const {
    RectTransform* c = content.Get();
    Vector2 range = Range();
    if (c == nullptr || range.x <= 0)
        return 0;
    return std::clamp(-c->anchoredPosition.x / range.x, 0.0f, 1.0f);
}

// The sign flips because x runs from 0 down to -range: with a range of 400, 0.25 puts x at -100.
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    RectTransform* c = content.Get();
    if (c == nullptr)
        return;
    float before = c->anchoredPosition.x;
    c->anchoredPosition.x = -std::clamp(value, 0.0f, 1.0f) * Range().x;
    if (c->anchoredPosition.x != before)
        onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

void ScrollRect::Clamp() {
    RectTransform* c = content.Get();
    if (c == nullptr)
        return;
    Vector2 range = Range();
    c->anchoredPosition.x = std::clamp(c->anchoredPosition.x, -range.x, 0.0f);
    c->anchoredPosition.y = std::clamp(c->anchoredPosition.y, 0.0f, range.y);
}

void ScrollRect::OnBeginDrag(PointerEventData&) { dragging = true; }

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (c == nullptr || v == nullptr)
        return;
    // The delta is in screen units, so it is divided by the view's scale: 30 at scale 2 moves the
    // content 15. A zero scale leaves that axis still.
    Vector2 scale = v->WorldScale();
    Vector2 before = c->anchoredPosition;
    if (horizontal && scale.x != 0)
        c->anchoredPosition.x += e.delta.x / scale.x;
    if (vertical && scale.y != 0)
        c->anchoredPosition.y += e.delta.y / scale.y;
    // Clamping comes before the comparison, so pulling against an edge raises no event.
    Clamp();
    if (!(c->anchoredPosition == before))
        onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging = false; }

}  // namespace Korvel::Platform::Ui
