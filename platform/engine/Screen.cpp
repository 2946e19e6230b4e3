/*
 * Keeps a runtime's screen size, safe area and full-screen flag, and lets callers read the first
 * two without a runtime in hand. The record lives in the runtime as an extension, and the free
 * functions look it up again on each call.
 */
#include "platform/engine/Screen.h"

#include <algorithm>

#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

ScreenState& ScreenState::Of(Runtime& runtime) {
    return runtime.Extension<ScreenState>();
}

bool ScreenState::SetResolution(int newWidth, int newHeight) {
    if (newWidth < 1 || newHeight < 1)
        return false;
    width = newWidth;
    height = newHeight;
    safeArea = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    return true;
}

bool ScreenState::SetResolution(int newWidth, int newHeight, bool newFullScreen) {
    if (!SetResolution(newWidth, newHeight))
        return false;
    fullScreen = newFullScreen;
    return true;
}

void ScreenState::SetSafeArea(ScreenRect area) {
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    float x0 = std::clamp(area.x, 0.0f, w);
    // The far edges use the unclamped origin and stop at the near edges, so a negative size
    // becomes zero. At 1920x1080, x -10 with width 2000 gives x 0 and width 1920.
    float y0 = std::clamp(area.y, 0.0f, h);
    float x1 = std::clamp(area.x + area.width, x0, w);
    float y1 = std::clamp(area.y + area.height, y0, h);
    safeArea = {x0, y0, x1 - x0, y1 - y0};
}

namespace Screen {
namespace {
const ScreenState& State() {
    static const ScreenState headless{};
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? ScreenState::Of(*runtime) : headless;
}
}  // namespace
int width() {
    return State().width;
}
int height() {
    return State().height;
}
float dpi() {
    return State().dpi;
}
ScreenRect safeArea() {
    return State().safeArea;
}
}  // namespace Screen

}  // namespace Korvel::Engine
