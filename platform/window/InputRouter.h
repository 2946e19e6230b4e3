#pragma once

#include <SDL2/SDL_events.h>

#include <map>

#include "platform/engine/Math.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Window {

// Turns SDL input events into the runtime's input records: the mouse's left button and position as UI pointer 0,
// each touch as a pointer of its own (1 up, in the order fingers went down), typed text and editing keys to the
// selected UI object, and WASD or the arrow keys into the "Horizontal" and "Vertical" axes. The axes are written
// only when a movement key changes, so the on-screen joystick keeps them while no key is held. Screen points
// become pixels from the bottom left of the drawable. Main thread only.
class InputRouter {
public:
    explicit InputRouter(Engine::Runtime& runtime) : runtime(runtime) {}

    // Window size in points and drawable size in pixels, for converting positions.
    void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    // False for an event that is not input.
    bool Handle(const SDL_Event& event);

private:
    Engine::Vector2 FromWindow(float x, float y) const;
    void UpdateAxes();

    Engine::Runtime& runtime;
    int windowWidth = 1, windowHeight = 1, pixelWidth = 1, pixelHeight = 1;
    bool mousePressed = false;
    Engine::Vector2 mousePosition{0, 0};
    std::map<long long, int> touches;  // SDL finger id -> pointer id
    bool left = false, right = false, up = false, down = false;
};

}  // namespace Korvel::Platform::Window
