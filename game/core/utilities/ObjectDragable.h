#pragma once

#include "game/core/assets/pooling/PoolObject.h"
#include "platform/engine/Event.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"
#include "platform/ui/PointerEvents.h"

namespace Korvel::Hushling::Utilities {

// A pooled object the pointer drags. A drag counts only when it begins while `dragable`: the move and end events
// of a gesture that began otherwise do nothing, even if `dragable` turns on meanwhile. Subclasses say where the
// drag starts, where the pointer puts the object and how it is placed. Main thread only.
template <class T>
class ObjectDragable : public Pooling::PoolObject<T>,
                       public Platform::Ui::IBeginDragHandler,
                       public Platform::Ui::IDragHandler,
                       public Platform::Ui::IEndDragHandler {
public:
    Engine::Event<> Draging;
    Engine::Event<> DragStarted;
    Engine::Event<> DragEnded;

    Engine::Vector3 startPosition{0, 0, 0};
    bool isDraging = false;
    bool dragable = true;

    // Editor field: dragable, besides the pooled object's own.
    void Fields(Engine::FieldVisitor& v) override {
        Pooling::PoolObject<T>::Fields(v);
        v("dragable", dragable);
    }

    void OnBeginDrag(Platform::Ui::PointerEventData& e) override {
        if (!dragable)
            return;
        startPosition = GetStartPosition(Engine::Vector3(e.position.x, e.position.y, 0));
        DragStart();
    }
    void OnDrag(Platform::Ui::PointerEventData& e) override {
        if (!isDraging)
            return;
        SetPosition(GetDragPosition(Engine::Vector3(e.position.x, e.position.y, 0)));
        Drag();
    }
    void OnEndDrag(Platform::Ui::PointerEventData&) override {
        if (isDraging)
            DragEnd();
    }

protected:
    virtual Engine::Vector3 GetStartPosition(const Engine::Vector3& eventPosition) { return eventPosition; }
    virtual Engine::Vector3 GetDragPosition(const Engine::Vector3& eventPosition) { return eventPosition; }
    virtual void SetPosition(const Engine::Vector3& position) { this->transform().SetPosition(position); }
    virtual void DragStart() {
        isDraging = true;
        DragStarted.Invoke();
    }
    virtual void Drag() { Draging.Invoke(); }
    virtual void DragEnd() {
        isDraging = false;
        DragEnded.Invoke();
    }
};

}  // namespace Korvel::Hushling::Utilities
