#pragma once

#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/ui/Label.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

// A choice among text options. A click opens a list below it, a child "Dropdown List" (on its own canvas above
// the others) holding one button per option named "Item <index>"; clicking an item selects it and closes the
// list, clicking the dropdown again closes it. Setting the value from code raises onValueChanged when it
// changes; the caption shows the chosen option.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    std::vector<std::string> options;
    Engine::Ref<Label> captionText;
    float itemHeight = 40;
    UiEvent<int> onValueChanged;

    void Fields(Engine::FieldVisitor& v) override;

    int value() const { return current; }
    // Clamped to the options; -1 with none.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void AddOptions(const std::vector<std::string>& more);
    void ClearOptions();
    void RefreshShownValue();

    bool IsExpanded() const { return static_cast<bool>(list); }
    void Show();
    void Hide();

    void OnPointerClick(PointerEventData& e) override;

protected:
    void Start() override;
    void OnDisable() override;

private:
    void Set(int index, bool notify);
    int current = 0;
    Engine::Ref<Engine::GameObject> list;
};

}  // namespace Korvel::Platform::Ui
