#pragma once

#include <string>

namespace Korvel::Platform::Window {

// Writes the current GL framebuffer (the back buffer before it is shown) as an RGBA PNG; false with the reason.
bool WriteFramebufferPng(int width, int height, const std::string& path, std::string& error);

}  // namespace Korvel::Platform::Window
