#pragma once

#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Ui {

// What a pointer handler is told. Positions are screen pixels (origin lower left).
struct PointerEventData {
    int pointerId = 0;
    Engine::Vector2 position{0, 0};
    Engine::Vector2 delta{0, 0};
    Engine::Vector2 pressPosition{0, 0};
    bool dragging = false;
    // The object the pointer is over (the topmost raycast target), if any.
    Engine::Ref<Engine::GameObject> hovered;
};

// Keys the event system forwards to the selected object.
enum class UiKey { Backspace, Delete, Left, Right, Home, End, Submit, Cancel };

// Components implement the events they take. The event system finds the handler by walking up from the object
// under the pointer to the first active, enabled component implementing the interface, and calls every such
// component on that object.
struct IPointerEnterHandler {
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct ISelectHandler {
    virtual void OnSelect() = 0;
    virtual void OnDeselect() = 0;
};
struct ITextInputHandler {
    virtual void OnTextInput(std::string_view utf8) = 0;
    virtual void OnKey(UiKey key) = 0;
};

}  // namespace Korvel::Platform::Ui
