/*
 * Keeps a switch's state, its check graphic and its group in step. The public setters and a click
 * all end in Set, which stores the state, updates the graphic, lets the group turn the others off
 * and raises the switch's own event last. The group stores references to its toggles rather than
 * their states, so which ones are on is worked out afresh at each query.
 */
#include "platform/ui/Toggle.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Toggle, "Korvel.Platform.UI.Toggle")
HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::ToggleGroup, "Korvel.Platform.UI.ToggleGroup")

namespace Korvel::Platform::Ui {

void Toggle::Fields(Engine::FieldVisitor& v) {
    Selectable::Fields(v);
    v("isOn", on);
    v("graphic", graphic);
    v("group", toggleGroup);
}

void Toggle::Start() {
    Selectable::Start();
    if (ToggleGroup* g = toggleGroup.Get())
        g->Register(this);
    // A switch loaded as on claims the group when it starts, so of two loaded on, the later to
    // start stays on.
    if (on && toggleGroup)
        toggleGroup->NotifyToggleOn(this);
    if (Graphic* g = graphic.Get())
        g->SetEnabled(on);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = toggleGroup.Get())
        g->Unregister(this);
    Selectable::OnDestroy();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = toggleGroup.Get())
        old->Unregister(this);
    toggleGroup.Reset(group);
    if (group != nullptr) {
        group->Register(this);
        if (on)
            group->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
    ToggleGroup* g = toggleGroup.Get();
    // With A the only one on, a click on A finds one active toggle and returns, raising no event.
    // The silent setter skips this guard.
    if (!value && on && g != nullptr && !g->allowSwitchOff && g->ActiveToggles().size() <= 1 && notify)
        return;  // the group keeps one on
    if (on == value)
        return;
    // Stored before the group is told, so listeners of the toggles being turned off already see
    // this one on.
    on = value;
    if (Graphic* check = graphic.Get())
        check->SetEnabled(on);
    if (on && g != nullptr)
        g->NotifyToggleOn(this);
    if (notify)
        onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable())
        SetIsOn(!on);
}

void ToggleGroup::Fields(Engine::FieldVisitor& v) { v("allowSwitchOff", allowSwitchOff); }

void ToggleGroup::Register(Toggle* toggle) {
    for (auto& t : toggles)
        if (t.Get() == toggle)
            return;
    toggles.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    std::erase_if(toggles, [&](const Engine::Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    // The listeners invoked below may register or unregister toggles, which would upset a loop
    // over the live list.
    auto snapshot = toggles;
    for (auto& t : snapshot)
        if (Toggle* other = t.Get(); other != nullptr && other != toggle && other->isOn()) {
            // Switching off silently gets past the keep-one-on guard; the event is then raised by
            // hand so listeners still hear of it.
            other->SetIsOnWithoutNotify(false);
            other->onValueChanged.Invoke(false);
        }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& t : toggles)
        if (Toggle* toggle = t.Get(); toggle != nullptr && toggle->isOn())
            out.push_back(toggle);
    return out;
}

}  // namespace Korvel::Platform::Ui
