/*
 * Uploads atlas pages to GL on demand and keeps one texture per live page. The cache is keyed by
 * the page's address and holds the page weakly, so it never keeps a page alive; stale entries go
 * when their address is reused or at the next purge. Two built-in textures are made up front.
 */
#include "platform/window/GlTextures.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/ui/SpriteLibrary.h"

namespace Korvel::Platform::Window {

// Leaves the new texture bound to GL_TEXTURE_2D on the active unit, replacing what was bound
// there.
unsigned MakeTexture(int width, int height, const unsigned char* rgba, bool nearest) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

GlTextures::GlTextures() {
    const unsigned char one[4] = {255, 255, 255, 255};
    white = MakeTexture(1, 1, one);
    std::vector<unsigned char> checker(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Squares of 2x2 texels alternate: x 2, y 0 gives 1 + 0, odd and dark; x 2, y 2 gives
            // 1 + 1, even and bright.
            bool on = ((x / 2) + (y / 2)) % 2 == 0;
            unsigned char* p = &checker[(y * 8 + x) * 4];
            p[0] = on ? 255 : 40;
            p[1] = 0;
            p[2] = on ? 255 : 40;
            p[3] = 255;
        }
    missing = MakeTexture(8, 8, checker.data(), true);
}

GlTextures::~GlTextures() {
    for (auto& [key, entry] : pages)
        glDeleteTextures(1, &entry.texture);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &missing);
}

unsigned GlTextures::Page(const std::shared_ptr<const Ui::AtlasPage>& page) {
    // Also catches a page whose pixel data is too short, which the upload would read past: 64x64
    // needs 16384 bytes.
    if (!page || page->width <= 0 || page->height <= 0 ||
        page->rgba.size() < static_cast<size_t>(page->width) * page->height * 4)
        return white;
    auto it = pages.find(page.get());
    if (it != pages.end()) {
        // An equal address is not proof of the same page; an expired entry locks to null and fails
        // this test.
        if (it->second.page.lock() == page)
            return it->second.texture;
        // A new page at the address of one that is gone.
        glDeleteTextures(1, &it->second.texture);
        pages.erase(it);
    }
    unsigned id = MakeTexture(page->width, page->height, page->rgba.data());
    pages.emplace(page.get(), Entry{page, id});
    return id;
}

void GlTextures::Purge() {
    for (auto it = pages.begin(); it != pages.end();) {
        if (it->second.page.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = pages.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Korvel::Platform::Window
