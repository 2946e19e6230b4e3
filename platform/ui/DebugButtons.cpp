/*
 * Records the buttons game code asks for and answers at once whether the primary pointer clicked
 * them in this frame.
 */
#include "platform/ui/DebugButtons.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UiSystem.h"

namespace Korvel::Platform::Ui {

DebugButtons& DebugButtons::Of(Engine::Runtime& runtime) {
    auto& buttons = runtime.Extension<DebugButtons>();
    buttons.runtime = &runtime;
    return buttons;
}

bool DebugButtons::Button(const UiRect& r, const std::string& label) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr && Of(*runtime).Ask(r, label);
}

bool DebugButtons::Ask(const UiRect& r, const std::string& label) {
    // Listed before the early returns, so a button is recorded whether or not it is clicked.
    drawn.push_back({r, label});
    if (runtime == nullptr)
        return false;
    PointerState p = UiSystem::Of(*runtime).Events().Primary();
    if (!p.releasedThisFrame)
        return false;
    float h = static_cast<float>(Engine::ScreenState::Of(*runtime).height);
    // Flips the pointer's y to the rectangle's top-left origin: at height 1080, y 1060 becomes 20.
    auto inside = [&](Engine::Vector2 at) { return r.Contains({at.x, h - at.y}); };
    return inside(p.position) && inside(p.pressPosition);
}

}  // namespace Korvel::Platform::Ui
