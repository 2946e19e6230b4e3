#pragma once

#include "platform/engine/Ref.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiEvent.h"

namespace Korvel::Platform::Ui {

// A viewport over a larger content rect, moved by dragging and kept inside the viewport's bounds (no inertia).
// Normalised positions run 0..1: vertical 1 at the top, 0 at the bottom; horizontal 0 at the left.
class ScrollRect : public UiBehaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    Engine::Ref<RectTransform> content;
    Engine::Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    UiEvent<Engine::Vector2> onValueChanged;

    void Fields(Engine::FieldVisitor& v) override;

    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    bool IsDragging() const { return dragging; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    RectTransform* View() const;
    // How far the content can move on each axis, in content-parent units (0 when it fits).
    Engine::Vector2 Range() const;
    void Clamp();
    bool dragging = false;
};

}  // namespace Korvel::Platform::Ui
