#pragma once

#include <memory>
#include <unordered_map>

namespace Korvel::Platform::Ui {
struct AtlasPage;
}

namespace Korvel::Platform::Window {

// GL textures of the atlas pages in use, uploaded once per page and dropped when the page is gone, plus a plain
// white texture and the magenta checker of the marked look. Needs a current GL context; main thread only.
class GlTextures {
public:
    GlTextures();
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    unsigned White() const { return white; }
    unsigned Missing() const { return missing; }
    // The page's texture, uploaded on first use; White() for nullptr or an empty page.
    unsigned Page(const std::shared_ptr<const Ui::AtlasPage>& page);
    // Drops the textures of pages that no longer exist.
    void Purge();

private:
    struct Entry {
        std::weak_ptr<const Ui::AtlasPage> page;
        unsigned texture = 0;
    };
    std::unordered_map<const Ui::AtlasPage*, Entry> pages;
    unsigned white = 0;
    unsigned missing = 0;
};

// Makes an RGBA8 texture from rows listed from the top (linear filtering, clamped).
unsigned MakeTexture(int width, int height, const unsigned char* rgba, bool nearest = false);

}  // namespace Korvel::Platform::Window
