#pragma once

#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Ui {

// Immediate-mode developer buttons at pixel rectangles, called every frame from game code (after the input
// phase). Rectangles are in screen pixels from the top-left corner, as immediate GUIs place them. A button
// reports a click in the frame the primary pointer is released inside it after being pressed inside it. The
// buttons asked for since the last input phase stay listed for the window to draw and tests to read.
class DebugButtons {
public:
    struct Drawn {
        UiRect rect;  // top-left origin
        std::string label;
    };

    static DebugButtons& Of(Engine::Runtime& runtime);
    // The current runtime's; false without one.
    static bool Button(const UiRect& topLeftPixels, const std::string& label);

    bool Ask(const UiRect& topLeftPixels, const std::string& label);
    const std::vector<Drawn>& Buttons() const { return drawn; }
    // Called by the UI's input phase: a new frame's buttons.
    void BeginFrame() { drawn.clear(); }

    Engine::Runtime* runtime = nullptr;

private:
    std::vector<Drawn> drawn;
};

}  // namespace Korvel::Platform::Ui
