#pragma once

#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

// A value between minValue and maxValue set by pressing or dragging along its rect (left to right). The fill
// rect's right anchor and the handle's anchors follow the normalised value. Setting the value from code raises
// onValueChanged when it changes.
class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Engine::Ref<RectTransform> fillRect;
    Engine::Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    void Fields(Engine::FieldVisitor& v) override;

    float value() const { return current; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override {}
    void OnDrag(PointerEventData& e) override;

protected:
    void Start() override;

private:
    void Set(float v, bool notify);
    void FromPointer(Engine::Vector2 screen);
    void UpdateVisuals();
    float current = 0;
};

}  // namespace Korvel::Platform::Ui
