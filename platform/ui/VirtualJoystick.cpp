/*
 * Turns pointer positions into a stick value, a thumb position and two input axes. Press and drag
 * share one path that measures the pointer against the background; release, disable and destroy
 * share another that zeroes everything. Both end in the same setter, which keeps the stick's own
 * value and the runtime's axes equal.
 */
#include "platform/ui/VirtualJoystick.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputAxes.h"
#include "platform/ui/RectTransform.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::VirtualJoystick, "Korvel.Platform.UI.VirtualJoystick")

namespace Korvel::Platform::Ui {

using Engine::Vector2;

void VirtualJoystick::Fields(Engine::FieldVisitor& v) {
    v("background", background);
    v("thumb", thumb);
    v("handleRange", handleRange);
    v("deadZone", deadZone);
    v("opacity", alpha);
}

void VirtualJoystick::Start() { SetOpacity(alpha); }

void VirtualJoystick::SetOpacity(float value) {
    alpha = std::clamp(value, 0.0f, 1.0f);
    // With no background assigned, the stick's own rect is faded, just as it is the one measured
    // when moving.
    RectTransform* bg = background.Get() != nullptr ? background.Get() : rectTransform();
    for (auto* r : {bg, thumb.Get()})
        if (r != nullptr && r->graphic != nullptr)
            r->graphic->color.a = alpha;
}

void VirtualJoystick::OnPointerDown(PointerEventData& e) { Move(e.position); }
void VirtualJoystick::OnDrag(PointerEventData& e) { Move(e.position); }
void VirtualJoystick::OnPointerUp(PointerEventData&) { Publish({0, 0}); }
void VirtualJoystick::OnDisable() { Publish({0, 0}); }
void VirtualJoystick::OnDestroy() {
    // Zeroed before the base class tears down, so the axes are not left at the last drag.
    Publish({0, 0});
    UiBehaviour::OnDestroy();
}

void VirtualJoystick::Move(Vector2 screen) {
    RectTransform* bg = background.Get() != nullptr ? background.Get() : rectTransform();
    if (bg == nullptr)
        return;
    // The world rect is compared with the screen position, while the thumb below is placed in the
    // background's own units, so any scale between the two cancels out.
    const UiRect& r = bg->WorldRect();
    float radius = std::min(r.width, r.height) * 0.5f;
    if (radius <= 0)
        return;
    Vector2 offset = (screen - r.center()) * (1.0f / radius);
    float magnitude = offset.Magnitude();
    if (magnitude > 1) {
        offset = offset * (1.0f / magnitude);
        magnitude = 1;
    }
    if (RectTransform* t = thumb.Get()) {
        Vector2 units = bg->rect().size();
        t->anchoredPosition = {offset.x * units.x * 0.5f * handleRange, offset.y * units.y * 0.5f * handleRange};
    }
    // The upper limit keeps 1 - dz above zero. As dz is never negative, a magnitude of 0 takes the
    // zero branch and is never divided by. With dz 0.1, a magnitude of 0.55 comes out as 0.45 /
    // 0.9 = 0.5 in the same direction.
    float dz = std::clamp(deadZone, 0.0f, 0.99f);
    SetAxes(magnitude <= dz ? Vector2{0, 0} : offset * (((magnitude - dz) / (1 - dz)) / magnitude));
}

void VirtualJoystick::Publish(Vector2 v) {
    if (RectTransform* t = thumb.Get())
        t->anchoredPosition = {0, 0};
    SetAxes(v);
}

void VirtualJoystick::SetAxes(Vector2 v) {
    value = v;
    if (GetRuntime() == nullptr)
        return;
    auto& axes = InputAxes::Of(*GetRuntime());
    axes.Set(horizontalAxis, v.x);
    axes.Set(verticalAxis, v.y);
}

}  // namespace Korvel::Platform::Ui
