/*
 * Computes how many screen pixels a canvas unit takes and connects the three components to the UI.
 * Enabled canvases are registered with the runtime's UiSystem, while Attach and Detach maintain a
 * pointer to each component on its RectTransform.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Canvas, "Korvel.Platform.UI.Canvas")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::CanvasGroup, "Korvel.Platform.UI.CanvasGroup")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::RectMask, "Korvel.Platform.UI.RectMask")

namespace Korvel::Platform::Ui {

void Canvas::Fields(Engine::FieldVisitor& v) {
    v("sortingOrder", sortingOrder);
    v("overrideSorting", overrideSorting);
    v("scaleMode", scaleMode);
    v("scaleFactor", scaleFactor);
    v("referenceResolution", referenceResolution);
    v("screenMatchMode", screenMatchMode);
    v("matchWidthOrHeight", matchWidthOrHeight);
}

float Canvas::ScaleFor(float screenWidth, float screenHeight) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return scaleFactor > 0 ? scaleFactor : 1;
    // Rules out division by zero and the logarithm of zero or less further down.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return 1;
    float sx = screenWidth / referenceResolution.x;
    float sy = screenHeight / referenceResolution.y;
    // On a 2560x1080 screen with a 1920x1080 reference, sx is 1.33 and sy is 1. Expand takes 1, so
    // the whole reference area fits; Shrink takes 1.33, which leaves 810 units of height.
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
        return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    // Interpolated in log space, so a match of 0.5 treats doubling the width like doubling the height.
    float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With sx 2, sy 0.5 and t 0.5 the logarithms 1 and -1 cancel and the scale is 1; a plain
    // average would give 1.25.
    return std::pow(2.0f, std::log2(sx) * (1 - t) + std::log2(sy) * t);
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so this object's own canvas does not count.
    for (Engine::Transform* p = transform().parent(); p != nullptr; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>() != nullptr)
            return false;
    return true;
}

void Canvas::OnEnable() { UiSystem::Of(*GetRuntime()).AddCanvas(this); }
void Canvas::OnDisable() { UiSystem::Of(*GetRuntime()).RemoveCanvas(this); }
void Canvas::OnDestroy() {
    UiSystem::Of(*GetRuntime()).RemoveCanvas(this);
    UiBehaviour::OnDestroy();
}
void Canvas::Attach(RectTransform& r) { r.canvas = this; }
void Canvas::Detach(RectTransform& r) {
    // If another canvas has attached to this rect since, its pointer must survive; the group and
    // mask below follow the same rule.
    if (r.canvas == this)
        r.canvas = nullptr;
}

void CanvasGroup::Fields(Engine::FieldVisitor& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
}
void CanvasGroup::Attach(RectTransform& r) { r.group = this; }
void CanvasGroup::Detach(RectTransform& r) {
    if (r.group == this)
        r.group = nullptr;
}

// A mask has no fields, so this pointer is all it sets here.
void RectMask::Attach(RectTransform& r) { r.mask = this; }
void RectMask::Detach(RectTransform& r) {
    if (r.mask == this)
        r.mask = nullptr;
}

}  // namespace Korvel::Platform::Ui
