#pragma once

#include "game/core/utilities/ObjectDragable.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"

namespace Korvel::Hushling::Utilities {

// A screen point as a point of the rect's own space: reference units from its pivot (screen-space canvas).
// (0, 0) when the rect has no size on screen.
Engine::Vector2 ScreenPointToLocalPoint(const Platform::Ui::RectTransform& rect, Engine::Vector2 screenPoint);

// `UIDragable<T>` drags a UI element inside the parent rect given to Init; `UIDragable<>` is the concrete
// component (the <void> form, as a class and its generic form cannot share a name in C++). Before Init, or once
// its rect or parent is gone, a drag moves nothing.
template <class T = void>
class UIDragable;

template <class T>
class UIDragable : public ObjectDragable<T> {
public:
    static constexpr float centerPivot = 0.5f;

    // The offset turns points measured from the parent's pivot into anchored positions of a child anchored at the
    // parent's centre. It needs the parent's laid-out size: a parent not yet laid out gives it at the drag's start.
    void Init(Platform::Ui::RectTransform* parent) {
        myParent.Reset(parent);
        myRect.Reset(this->gameObject()->template GetComponent<Platform::Ui::RectTransform>());
        offsetPending = parent != nullptr && !parent->IsLaidOut();
        offset = parent != nullptr && !offsetPending ? OffsetOf(*parent) : Engine::Vector2(0, 0);
    }

    Engine::Vector2 Offset() const { return offset; }

protected:
    Engine::Vector3 GetStartPosition(const Engine::Vector3& eventPosition) override {
        if (Platform::Ui::RectTransform* parent = myParent.Get();
            offsetPending && parent != nullptr && parent->IsLaidOut()) {
            offset = OffsetOf(*parent);
            offsetPending = false;
        }
        Platform::Ui::RectTransform* rect = myRect.Get();
        if (rect == nullptr)
            return eventPosition;
        return {rect->anchoredPosition.x, rect->anchoredPosition.y, 0};
    }
    Engine::Vector3 GetDragPosition(const Engine::Vector3& eventPosition) override {
        Platform::Ui::RectTransform* parent = myParent.Get();
        Platform::Ui::RectTransform* rect = myRect.Get();
        if (parent == nullptr)
            return rect != nullptr ? Engine::Vector3(rect->anchoredPosition.x, rect->anchoredPosition.y, 0)
                                   : eventPosition;
        Engine::Vector2 local = ScreenPointToLocalPoint(*parent, {eventPosition.x, eventPosition.y}) + offset;
        return {local.x, local.y, 0};
    }
    void SetPosition(const Engine::Vector3& position) override {
        if (Platform::Ui::RectTransform* rect = myRect.Get())
            rect->anchoredPosition = {position.x, position.y};
    }

    Engine::Ref<Platform::Ui::RectTransform> myRect;
    Engine::Ref<Platform::Ui::RectTransform> myParent;
    Engine::Vector2 offset{0, 0};

private:
    static Engine::Vector2 OffsetOf(const Platform::Ui::RectTransform& parent) {
        Platform::Ui::UiRect size = parent.rect();
        return {size.width * (parent.pivot.x - centerPivot), size.height * (parent.pivot.y - centerPivot)};
    }
    bool offsetPending = false;
};

template <>
class UIDragable<void> final : public UIDragable<UIDragable<void>> {};

}  // namespace Korvel::Hushling::Utilities
