#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/ui/PointerEvents.h"

namespace Korvel::Platform::Ui {

class UiSystem;

// A pointer as a poll sees it after the last processing.
struct PointerState {
    bool exists = false;
    Engine::Vector2 position{0, 0};
    bool pressed = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    bool overUi = false;
    Engine::Vector2 pressPosition{0, 0};
};

// Routes pointers (mouse and touches, by id; id 0 is the primary pointer) and text to the UI objects of one
// runtime. Enter/exit follow the topmost raycast target; down, up and click go to the handler found from the
// target pressed (a click only when released over the same click handler); a drag starts after the pointer moves
// dragThreshold pixels while pressed, and a drag starting on another handler than the press cancels the click.
// Targets are held by id: a destroyed handler gets no further event. Main thread only.
class EventSystem {
public:
    explicit EventSystem(UiSystem& ui) : ui(ui) {}

    float dragThreshold = 10;

    // Input from the window or a test: the pointer's state now. States are queued, so a press and a release
    // within one frame are both seen, in order, at the next Process.
    void SetPointer(int pointerId, Engine::Vector2 position, bool pressed);
    // A touch that ended (after its release was set).
    void RemovePointer(int pointerId);
    // Text typed and keys, for the selected object.
    void SendText(std::string_view utf8);
    void SendKey(UiKey key);

    // Runs the queued input against the current layout; with nothing queued, re-tests the pointers where they
    // are (what is under a still pointer changes when the UI moves).
    void Process();

    PointerState Pointer(int pointerId) const;
    PointerState Primary() const { return Pointer(0); }
    bool IsPointerOverUi(int pointerId = 0) const { return Pointer(pointerId).overUi; }

    Engine::GameObject* Selected() const { return selected.Get(); }
    void SetSelected(Engine::GameObject* object);

private:
    struct Sample {
        int pointerId;
        Engine::Vector2 position;
        bool pressed;
        bool remove;
    };
    struct Pointer_ {
        PointerState state;
        Engine::Vector2 pressPosition{0, 0};
        std::vector<Engine::Ref<Engine::GameObject>> hoverChain;  // the object under the pointer and its parents
        Engine::Ref<Engine::GameObject> press;
        Engine::Ref<Engine::GameObject> click;
        Engine::Ref<Engine::GameObject> drag;
        bool dragging = false;
    };
    void Apply(Pointer_& p, int id, Engine::Vector2 position, bool pressed);
    void UpdateHover(Pointer_& p, PointerEventData& e, Engine::GameObject* hit);

    UiSystem& ui;
    std::deque<Sample> queue;
    std::map<int, Pointer_> pointers;
    Engine::Ref<Engine::GameObject> selected;
};

}  // namespace Korvel::Platform::Ui
