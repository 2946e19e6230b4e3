/*
 * Reads the back buffer, flips it into top-down opaque rows and writes them as a PNG; it needs a
 * current GL context and must run before the buffers are swapped, since a swap leaves the back
 * buffer undefined.
 */
#include "platform/window/Screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <vector>

namespace Korvel::Platform::Window {

bool WriteFramebufferPng(int width, int height, const std::string& path, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the window has no pixels";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    // The copy below expects rows exactly width * 4 bytes apart; an alignment of 8 left over from
    // elsewhere would pad odd widths.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run from the bottom; PNG rows from the top. The picture is opaque whatever alpha the UI left.
    std::vector<unsigned char> rows(pixels.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With a height of 3, output row 0 takes GL row 2 and row 2 takes GL row 0.
        const unsigned char* from = pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
        unsigned char* to = rows.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; i += 4) {
            to[i] = from[i];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i + 2];
            to[i + 3] = 255;
        }
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rows.data(), static_cast<int>(stride)) == 0) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace Korvel::Platform::Window
