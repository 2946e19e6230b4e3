/*
 * Draws a UiPlan in one pass over whatever the framebuffer already holds. Init builds the shader,
 * the vertex layout and an empty glyph texture, and must succeed before Draw. Draw then brings the
 * glyph texture up to date, uploads the frame's vertices together and issues one draw call per
 * non-empty batch, in plan order, because later quads blend over earlier ones without a depth
 * test. Every call here needs the GL context current.
 */
#include "platform/window/UiRenderer.h"

#include <epoxy/gl.h>

#include <cstddef>

#include "platform/window/GlTextures.h"

namespace Korvel::Platform::Window {

namespace {
// Maps pixels to clip space with the origin at the bottom left: on a screen 800 wide, x 0, 400 and
// 800 become -1, 0 and 1.
const char* const vertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPositionUv;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aFill;
layout(location = 4) in float aCoverage;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vFill;
out float vCoverage;
void main() {
    gl_Position = vec4(aPositionUv.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aPositionUv.zw;
    vColor = aColor;
    vLocal = aLocal;
    vFill = aFill;
    vCoverage = aCoverage;
}
)";
// The fill test is Image::IsFilledAt's: horizontal and vertical from an edge, radial from the origin's direction
// (bottom, right, top, left) swept clockwise or not.
const char* const fragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vFill;
in float vCoverage;
uniform sampler2D uTexture;
out vec4 fragColor;
const float PI = 3.14159265;
bool Filled() {
    int method = int(vFill.x + 0.5 * sign(vFill.x));
    float amount = vFill.w;
    if (method < 0 || amount >= 1.0)
        return true;
    int origin = int(vFill.y + 0.5);
    if (method == 0)
        return (origin == 1 ? 1.0 - vLocal.x : vLocal.x) <= amount;
    if (method == 1)
        return (origin == 1 ? 1.0 - vLocal.y : vLocal.y) <= amount;
    float originAngle = origin == 0 ? -PI / 2.0 : origin == 1 ? 0.0 : origin == 2 ? PI / 2.0 : PI;
    float a = atan(vLocal.y - 0.5, vLocal.x - 0.5) - originAngle;
    if (vFill.z > 0.5)
        a = -a;
    a = mod(a, 2.0 * PI);
    return a <= amount * 2.0 * PI;
}
void main() {
    if (!Filled())
        discard;
    vec4 t = texture(uTexture, vUv);
    fragColor = vCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";
}  // namespace

// The zero checks mean that an object whose Init never ran, or failed on its shaders, makes no
// delete calls here.
UiRenderer::~UiRenderer() {
    if (vao != 0)
        glDeleteVertexArrays(1, &vao);
    if (buffer != 0)
        glDeleteBuffers(1, &buffer);
    if (glyphTexture != 0)
        glDeleteTextures(1, &glyphTexture);
}

bool UiRenderer::Init(std::string& error) {
    if (!program.Build(vertexShader, fragmentShader, error))
        return false;
    screen = program.Uniform("uScreen");
    texture = program.Uniform("uTexture");
    glGenVertexArrays(1, &vao);
    // The vertex array records each attribute together with the buffer bound at that moment, so
    // both must be bound before the pointers are set.
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    // Reads x, y, u and v as one vec4, and the colour and fill attributes do likewise, so those
    // members of UiVertex must stay adjacent and in order.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, localU)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, fillMethod)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, coverage)));
    glBindVertexArray(0);
    glGenTextures(1, &glyphTexture);
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    // GL's default minifying filter expects mipmaps; with only level 0 present the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One byte of coverage per texel, held in red, where the fragment shader reads it. Passing
    // null only reserves the storage; Draw fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::Size, GlyphAtlas::Size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    return true;
}

void UiRenderer::Draw(UiPlan& plan, GlTextures& textures, int screenWidth, int screenHeight) {
    // Leaves the glyphs' dirty flag as it is, so a pending upload waits for the next plan with
    // vertices.
    if (plan.vertices.empty())
        return;
    if (plan.glyphs.dirty) {
        glBindTexture(GL_TEXTURE_2D, glyphTexture);
        // Single-byte rows are packed without gaps, whatever the atlas size; clearing the flag
        // afterwards spares unchanged atlases the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::Size, GlyphAtlas::Size, GL_RED, GL_UNSIGNED_BYTE,
                        plan.glyphs.pixels().data());
        plan.glyphs.dirty = false;
    }
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that blending does not thin an opaque target: 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour factor would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program.id());
    glUniform2f(screen, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    glUniform1i(texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    size_t bytes = plan.vertices.size() * sizeof(UiVertex);
    // Grows with room to spare: 1000 vertices of 60 bytes need 60000, so 90000 are reserved and
    // small increases keep the size.
    if (bytes > capacity)
        capacity = bytes * 3 / 2;
    // Asking for new storage each frame lets the driver keep the old one for draws still in flight
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), plan.vertices.data());
    for (const UiBatch& batch : plan.batches) {
        // A label can open a batch and then place no visible glyph.
        if (batch.count == 0)
            continue;
        unsigned tex = batch.texture == UiTexture::Glyphs ? glyphTexture
                       : batch.texture == UiTexture::Page ? textures.Page(batch.page)
                                                          : textures.White();
        glBindTexture(GL_TEXTURE_2D, tex);
        if (batch.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Scissor boxes count from the bottom left, as the plan does, so the clip needs no
            // flip.
            glScissor(batch.clip[0], batch.clip[1], batch.clip[2], batch.clip[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    }
    // The scissor also limits glClear, so left on it would confine the next frame's clear to the
    // last clip. Depth test and culling stay off; later drawing that needs them must enable them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace Korvel::Platform::Window
