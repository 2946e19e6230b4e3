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
    // The main display's own size (a headless run configures it; the window reads it from the display) and
    // whether the game fills it.
    int nativeWidth = 1920;
    int nativeHeight = 1080;
    bool fullScreen = true;

    static ScreenState& Of(Runtime& runtime);

    // Sizes below one pixel are refused (a camera divides by them); the safe area becomes the whole screen.
    bool SetResolution(int newWidth, int newHeight);
    // The same, choosing full screen or a window; the window applies both on its next frame.
    bool SetResolution(int newWidth, int newHeight, bool newFullScreen);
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
