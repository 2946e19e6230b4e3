#pragma once

#include "platform/ui/UiTypes.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Ui {

// The screen of one runtime in pixels: its size, density and the safe area (the part no notch or rounded corner
// covers). The window and the options set it; canvases and the safe-area fitting read it. Headless runs keep the
// default 1920x1080 unless a test sets another.
struct ScreenRecord {
    int width = 1920;
    int height = 1080;
    float dpi = 96;
    UiRect safeArea{0, 0, 1920, 1080};

    static ScreenRecord& Of(Engine::Runtime& runtime);
    // Sets the size with a full-screen safe area.
    void SetSize(int w, int h) {
        width = w;
        height = h;
        safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    }
};

}  // namespace Korvel::Platform::Ui
