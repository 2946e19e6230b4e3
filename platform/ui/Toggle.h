#pragma once

#include <vector>

#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

class ToggleGroup;

// An on/off switch. Setting isOn from code raises onValueChanged like a click does (the screens rely on it);
// SetIsOnWithoutNotify does not. The graphic (a check mark) is enabled while on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Engine::Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    void Fields(Engine::FieldVisitor& v) override;

    bool isOn() const { return on; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return toggleGroup.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Set(bool value, bool notify);
    bool on = false;
    Engine::Ref<ToggleGroup> toggleGroup;
};

// Toggles that exclude each other: turning one on turns the others off. Without allowSwitchOff a click on the
// one that is on keeps it on.
class ToggleGroup : public Engine::Component {
public:
    bool allowSwitchOff = false;
    void Fields(Engine::FieldVisitor& v) override;
    bool ReportsUnknownFields() const override { return true; }

    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;

private:
    std::vector<Engine::Ref<Toggle>> toggles;
};

}  // namespace Korvel::Platform::Ui
