/*
 * Turns pointer events and interactability into one visible state. The handlers only record
 * hovered and held, then call ApplyLook, which picks the state and pushes its tint and sprite to
 * the target graphic. The last state pushed is kept in shown, so repeated calls do not touch the
 * graphic again.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/FieldVisitor.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Korvel::Platform::Ui {

void Selectable::Fields(Engine::FieldVisitor& v) {
    v("interactable", isInteractable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
    v("normalSprite", normalSprite);
    v("pressedSprite", pressedSprite);
    v("disabledSprite", disabledSprite);
}

void Selectable::SetInteractable(bool value) {
    isInteractable = value;
    ApplyLook();
}

// Without a rect transform there are no groups to ask, and the own flag decides alone.
bool Selectable::IsInteractable() const {
    RectTransform* rt = rectTransform();
    return isInteractable && (rt == nullptr || rt->GroupsAllowInteraction());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    hovered = true;
    ApplyLook();
}
void Selectable::OnPointerExit(PointerEventData&) {
    hovered = false;
    ApplyLook();
}
void Selectable::OnPointerDown(PointerEventData&) {
    // A press that lands while the widget is not interactable is not held, so enabling it
    // mid-press does not show it pressed.
    held = IsInteractable();
    ApplyLook();
}
void Selectable::OnPointerUp(PointerEventData&) {
    held = false;
    ApplyLook();
}

void Selectable::Start() { ApplyLook(); }

// Canvas groups change without telling their widgets; the look follows them once per frame.
void Selectable::LateUpdate() {
    // Only a change into or out of Disabled is looked for, as hover and press changes call
    // ApplyLook themselves.
    if (!IsInteractable() != (shown == SelectionState::Disabled))
        ApplyLook();
}

void Selectable::OnDisable() {
    // Clears both flags so an old hover or press does not carry over into the next ApplyLook.
    hovered = false;
    held = false;
}

void Selectable::ApplyLook() {
    // The order is the priority: disabled beats pressed, and pressed beats hovered.
    if (!IsInteractable())
        state = SelectionState::Disabled;
    else if (held)
        state = SelectionState::Pressed;
    else if (hovered)
        state = SelectionState::Highlighted;
    else
        state = SelectionState::Normal;
    Graphic* g = targetGraphic.Get();
    // lookApplied lets the first call through even for Normal, which shown already holds by
    // default.
    if (g == nullptr || (lookApplied && shown == state))
        return;
    shown = state;
    lookApplied = true;
    const Color* tint = &normalColor;
    const std::string* sprite = &normalSprite;
    switch (state) {
    case SelectionState::Highlighted:
        tint = &highlightedColor;
        break;
    case SelectionState::Pressed:
        tint = &pressedColor;
        sprite = pressedSprite.empty() ? &normalSprite : &pressedSprite;
        break;
    case SelectionState::Disabled:
        tint = &disabledColor;
        sprite = disabledSprite.empty() ? &normalSprite : &disabledSprite;
        break;
    case SelectionState::Normal:
        break;
    }
    g->SetTint(*tint);
    // An empty sprite name leaves the current picture alone, and so does a graphic that is not an
    // Image.
    if (auto* image = dynamic_cast<Image*>(g); image != nullptr && !sprite->empty() && image->spriteName() != *sprite)
        image->SetSprite(*sprite);
}

}  // namespace Korvel::Platform::Ui
