#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/ui/PointerEvents.h"

namespace Korvel::Engine {
class Runtime;
class GameObject;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Ui {

class UiSystem;

// Drives a runtime's UI like a user, by object path ("Canvas/Panel/Button": a root object's name, then names
// below it). Each gesture lays the UI out, feeds the pointer (id 0 unless given) or keys to the event system and
// processes them at once, without stepping the frame. A gesture on a path that names no active, laid-out object
// does nothing and says why; one whose point is covered by another object is still performed, as a user's
// would be, and says what lay on top.
class UiDriver {
public:
    struct Result {
        bool ok = true;
        std::string error;
        explicit operator bool() const { return ok; }
    };

    explicit UiDriver(Engine::Runtime& runtime);

    // nullptr when no object has that path.
    Engine::GameObject* Find(std::string_view path) const;

    Result Click(std::string_view path, int pointerId = 0);
    Result Press(std::string_view path, int pointerId = 0);
    Result Release(std::string_view path, int pointerId = 0);
    // Presses at the object's centre, moves by `delta` pixels in `steps` moves, releases.
    Result Drag(std::string_view path, Engine::Vector2 delta, int steps = 4, int pointerId = 0);
    // Clicks the field to select it, then types.
    Result Type(std::string_view path, std::string_view utf8);
    Result Key(UiKey key);

    // Raw pointer input at a screen point, processed at once.
    void PointerAt(Engine::Vector2 screen, bool pressed, int pointerId = 0);
    // The centre of the object's rect in screen pixels.
    Result CenterOf(std::string_view path, Engine::Vector2& out) const;

private:
    Result Check(std::string_view path, Engine::Vector2 point) const;
    Engine::Runtime& runtime;
    UiSystem& ui;
};

}  // namespace Korvel::Platform::Ui
