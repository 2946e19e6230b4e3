/*
 * Keeps a chosen index into the option texts and builds the pop-up list on demand. Start, both
 * setters and the item buttons go through Set, which clamps the index, refreshes the caption and
 * then raises the event if asked to. Show builds the list objects from the current options and
 * keeps a reference to their root. That reference is the whole open or closed state:
 * OnPointerClick tests it, and Hide clears it.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Dropdown, "Korvel.Platform.UI.Dropdown")

namespace Korvel::Platform::Ui {

namespace {
// Above every authored canvas, so an open list takes the pointer first.
constexpr int listSortingOrder = 30000;
}  // namespace

void Dropdown::Fields(Engine::FieldVisitor& v) {
    Selectable::Fields(v);
    v("options", options);
    v("value", current);
    v("captionText", captionText);
    v("itemHeight", itemHeight);
}

void Dropdown::Start() {
    Selectable::Start();
    // Fields hands over the stored index unclamped, so it is brought into range here without an
    // event: 7 with three options becomes 2, and with no options it becomes -1.
    Set(current, false);
}

void Dropdown::SetValue(int index) { Set(index, true); }
void Dropdown::SetValueWithoutNotify(int index) { Set(index, false); }

void Dropdown::Set(int index, bool notify) {
    int next = options.empty() ? -1 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    bool changed = next != current;
    current = next;
    RefreshShownValue();
    if (changed && notify)
        onValueChanged.Invoke(current);
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    // After ClearOptions the index is -1, so the first options added select entry 0 silently; if
    // `more` is empty too, Set leaves it at -1.
    if (current < 0)
        Set(0, false);
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    current = -1;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (Label* caption = captionText.Get())
        caption->SetText(current >= 0 && current < static_cast<int>(options.size()) ? options[current] : "");
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || options.empty())
        return;
    auto* root = Engine::GameObject::Create("Dropdown List", &transform());
    auto& rt = *root->AddComponent<RectTransform>();
    // Anchored across the dropdown's bottom edge with the pivot at the list's own top, so it hangs
    // downwards; three options of height 40 make it 120 high.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 0};
    rt.pivot = {0.5f, 1};
    rt.sizeDelta = {0, itemHeight * static_cast<float>(options.size())};
    auto* canvas = root->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = listSortingOrder;
    root->AddComponent<Image>();
    auto* column = root->AddComponent<VerticalLayoutGroup>();
    column->childForceExpandWidth = true;
    for (size_t i = 0; i < options.size(); ++i) {
        auto* item = Engine::GameObject::Create("Item " + std::to_string(i), &root->transform());
        item->AddComponent<RectTransform>()->sizeDelta = {0, itemHeight};
        auto* background = item->AddComponent<Image>();
        auto* button = item->AddComponent<Button>();
        button->targetGraphic.Reset(background);
        int index = static_cast<int>(i);
        button->onClick.AddListener(this, [this, index] {
            SetValue(index);
            Hide();
        });
        auto* text = Engine::GameObject::Create("Label", &item->transform());
        text->AddComponent<RectTransform>()->Stretch();
        auto* label = text->AddComponent<Label>();
        // The text ignores pointers, so the raycast lands on the item's image, which is the
        // button's target graphic.
        label->raycastTarget = false;
        label->SetText(options[i]);
    }
    list.Reset(root);
}

void Dropdown::Hide() {
    if (auto* go = list.Get())
        Engine::Object::Destroy(go);
    // Cleared at once so that IsExpanded turns false regardless of when the destroy takes effect.
    list.Reset();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

}  // namespace Korvel::Platform::Ui
