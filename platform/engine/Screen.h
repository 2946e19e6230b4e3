#pragma once

namespace Korvel::Engine {

class Runtime;

// A rectangle in screen pixels, origin at the bottom left.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The one screen record of a runtime: the size the cameras and the UI lay out for, its density and the part of it
// not covered by notches or rounded corners. Headless runs keep the default 1920x1080; the window and the options
// set it. Main thread only.
struct ScreenState {
    int width = 1920;
    int height = 1080;
    float dpi = 96.0f;
    ScreenRect safeArea{0.0f, 0.0f, 1920.0f, 1080.0f};

    static ScreenState& Of(Runtime& runtime);

    // Sizes below one pixel are refused (a camera divides by them); the safe area becomes the whole screen.
    bool SetResolution(int newWidth, int newHeight);
    // Clipped to the screen.
    void SetSafeArea(ScreenRect area);
};

// Static access through the current runtime (the headless default when none is current).
namespace Screen {
int width();
int height();
float dpi();
ScreenRect safeArea();
}  // namespace Screen

}  // namespace Korvel::Engine
