#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel::Platform::Ui {
class TextMeasure;
}

namespace Korvel::Platform::Window {

// Rasterised characters packed on one 8-bit coverage page, in rows of glyphs. A character is rasterised once
// per font and pixel size through the UI toolkit's TextMeasure (the faces it measures with). When the page is
// full it starts over empty and counts a new generation. CPU only; the window uploads the page when it changed.
class GlyphAtlas {
public:
    static constexpr int Size = 1024;

    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // on the page, rows from the top
        int left = 0, top = 0;
        float advance = 0;
    };

    GlyphAtlas();
    // nullptr when no font loads.
    const Glyph* Get(Ui::TextMeasure& measure, const std::string& font, int size, char32_t c);

    const std::vector<unsigned char>& pixels() const { return page; }
    // Set when pixels changed since the last ClearDirty.
    bool dirty = true;
    uint64_t generation = 0;

private:
    void Reset();
    std::vector<unsigned char> page;
    using FontGlyphs = std::unordered_map<uint64_t, Glyph>;  // size << 32 | code point
    std::unordered_map<std::string, FontGlyphs> glyphs;
    // The font of the last lookup: labels look up their characters one after another in one font.
    std::string lastFont;
    FontGlyphs* lastGlyphs = nullptr;
    int penX = 1, penY = 1, rowHeight = 0;
};

}  // namespace Korvel::Platform::Window
