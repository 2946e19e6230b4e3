#pragma once

#include <string>

#include "platform/window/GlProgram.h"
#include "platform/window/UiPlan.h"

namespace Korvel::Platform::Window {

class GlTextures;

// Draws a UiPlan over the scene with OpenGL 3.3: one vertex upload a frame, one draw per batch, alpha blended,
// fills cut in the fragment shader, clip rectangles as scissors. Needs a current GL context; main thread only.
class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(std::string& error);
    void Draw(UiPlan& plan, GlTextures& textures, int screenWidth, int screenHeight);

private:
    GlProgram program;
    int screen = -1, texture = -1;
    unsigned vao = 0, buffer = 0, glyphTexture = 0;
    size_t capacity = 0;
};

}  // namespace Korvel::Platform::Window
