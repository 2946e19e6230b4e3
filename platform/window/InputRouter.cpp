/*
 * Turns SDL events into pointer, text, key and axis calls on one runtime's UI system. Handle is
 * the entry point: it picks the event type, converts positions and updates the button, touch and
 * movement state that outlives the event. SetSizes has to run before the first event and after a
 * resize, because mouse and finger positions are scaled by the sizes it stored. The movement flags
 * feed UpdateAxes, and the touch map keeps a finger on one pointer id from down to up.
 */
#include "platform/window/InputRouter.h"

#include "platform/engine/Runtime.h"
#include "platform/ui/InputAxes.h"
#include "platform/ui/UiSystem.h"

namespace Korvel::Platform::Window {

// Sizes of zero or less are stored as 1, which keeps the divisions in FromWindow defined.
void InputRouter::SetSizes(int ww, int wh, int pw, int ph) {
    windowWidth = ww > 0 ? ww : 1;
    windowHeight = wh > 0 ? wh : 1;
    pixelWidth = pw > 0 ? pw : 1;
    pixelHeight = ph > 0 ? ph : 1;
}

// With an 800x600 window on a 1600x1200 drawable, the point (200, 150) scales to (400, 300) and
// flips to (400, 900).
Engine::Vector2 InputRouter::FromWindow(float x, float y) const {
    float px = x * static_cast<float>(pixelWidth) / static_cast<float>(windowWidth);
    float py = y * static_cast<float>(pixelHeight) / static_cast<float>(windowHeight);
    return {px, static_cast<float>(pixelHeight) - py};
}

// Opposite keys held together cancel out: left and right both down give 1 - 1 = 0.
void InputRouter::UpdateAxes() {
    Ui::InputAxes& axes = Ui::InputAxes::Of(runtime);
    axes.Set("Horizontal", static_cast<float>(right) - static_cast<float>(left));
    axes.Set("Vertical", static_cast<float>(up) - static_cast<float>(down));
}

bool InputRouter::Handle(const SDL_Event& e) {
    Ui::EventSystem& events = Ui::UiSystem::Of(runtime).Events();
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id. The finger cases below
            // handle them, so passing these on would move pointer 0 as well.
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                return true;
            mousePosition = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            events.SetPointer(0, mousePosition, mousePressed);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            mousePressed = e.type == SDL_MOUSEBUTTONDOWN;
            mousePosition = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            events.SetPointer(0, mousePosition, mousePressed);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions arrive as fractions of the window from the top left, so they need
            // only the drawable size and a flip of y.
            Engine::Vector2 at{e.tfinger.x * static_cast<float>(pixelWidth),
                               (1.0f - e.tfinger.y) * static_cast<float>(pixelHeight)};
            auto it = touches.find(static_cast<long long>(e.tfinger.fingerId));
            if (it == touches.end()) {
                if (e.type != SDL_FINGERDOWN)
                    return true;  // a touch that began before the window had focus
                // Takes the lowest free id: with fingers on 1 and 2, lifting the first frees 1,
                // and the next finger down gets 1 again.
                int id = 1;
                auto taken = [&](int candidate) {
                    for (auto& [finger, pointer] : touches)
                        if (pointer == candidate)
                            return true;
                    return false;
                };
                while (taken(id))
                    ++id;
                it = touches.emplace(static_cast<long long>(e.tfinger.fingerId), id).first;
            }
            events.SetPointer(it->second, at, e.type != SDL_FINGERUP);
            // The release has already gone out under this id, so the pointer can now be removed
            // and its id freed.
            if (e.type == SDL_FINGERUP) {
                events.RemovePointer(it->second);
                touches.erase(it);
            }
            return true;
        }
        case SDL_TEXTINPUT:
            events.SendText(e.text.text);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool pressed = e.type == SDL_KEYDOWN;
            bool movement = true;
            switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_A:
                case SDL_SCANCODE_LEFT:
                    left = pressed;
                    break;
                case SDL_SCANCODE_D:
                case SDL_SCANCODE_RIGHT:
                    right = pressed;
                    break;
                case SDL_SCANCODE_W:
                case SDL_SCANCODE_UP:
                    up = pressed;
                    break;
                case SDL_SCANCODE_S:
                case SDL_SCANCODE_DOWN:
                    down = pressed;
                    break;
                default:
                    movement = false;
            }
            // Auto-repeat leaves the axes alone but still reaches the switch below, so a held
            // Backspace keeps sending its key.
            if (movement && e.key.repeat == 0)
                UpdateAxes();
            if (!pressed)
                return true;
            // Movement above goes by physical key position, editing here by the layout's key
            // symbol. The left arrow matches both and does both jobs.
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    events.SendKey(Ui::UiKey::Backspace);
                    break;
                case SDLK_DELETE:
                    events.SendKey(Ui::UiKey::Delete);
                    break;
                case SDLK_LEFT:
                    events.SendKey(Ui::UiKey::Left);
                    break;
                case SDLK_RIGHT:
                    events.SendKey(Ui::UiKey::Right);
                    break;
                case SDLK_HOME:
                    events.SendKey(Ui::UiKey::Home);
                    break;
                case SDLK_END:
                    events.SendKey(Ui::UiKey::End);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    events.SendKey(Ui::UiKey::Submit);
                    break;
                case SDLK_ESCAPE:
                    events.SendKey(Ui::UiKey::Cancel);
                    break;
                default:
                    break;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Korvel::Platform::Window
