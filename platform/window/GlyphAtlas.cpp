/*
 * Packs rendered glyphs into one square coverage page, left to right in rows, with a texel between
 * neighbours. A lookup renders a glyph on first use; when the page is full, everything is dropped
 * and packing starts over, which invalidates the glyph pointers handed out before and raises the
 * generation.
 */
#include "platform/window/GlyphAtlas.h"

#include <algorithm>

#include "platform/ui/TextMeasure.h"

namespace Korvel::Platform::Window {

GlyphAtlas::GlyphAtlas() {
    Reset();
}

void GlyphAtlas::Reset() {
    page.assign(static_cast<size_t>(Size) * Size, 0);
    glyphs.clear();
    lastGlyphs = nullptr;
    penX = penY = 1;
    rowHeight = 0;
    dirty = true;
    ++generation;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(Ui::TextMeasure& measure, const std::string& font, int size, char32_t c) {
    if (lastGlyphs == nullptr || lastFont != font) {
        lastFont = font;
        lastGlyphs = &glyphs[font];
    }
    FontGlyphs& ofFont = *lastGlyphs;
    uint64_t key = (static_cast<uint64_t>(size) << 32) | c;
    if (auto it = ofFont.find(key); it != ofFont.end())
        return &it->second;
    Ui::GlyphBitmap bitmap;
    // A failure is not cached, so the same glyph is tried again on the next request.
    if (!measure.RenderGlyph(c, font, size, bitmap))
        return nullptr;
    // Capped so that a glyph fits an empty page: 1 + (Size - 2) + 1 is exactly Size. Hence the
    // retry after a reset cannot reset again.
    int w = std::min(bitmap.width, Size - 2);
    int h = std::min(bitmap.height, Size - 2);
    if (penX + w + 1 > Size) {
        penX = 1;
        penY += rowHeight + 1;
        rowHeight = 0;
    }
    if (penY + h + 1 > Size) {
        Reset();
        // Reset emptied the map that ofFont refers to, so the lookup starts afresh.
        return Get(measure, font, size, c);
    }
    Glyph g{penX, penY, w, h, bitmap.left, bitmap.top, bitmap.advance};
    for (int row = 0; row < h; ++row)
        std::copy_n(bitmap.coverage.data() + static_cast<size_t>(row) * bitmap.width, w,
                    page.data() + static_cast<size_t>(penY + row) * Size + penX);
    penX += w + 1;
    rowHeight = std::max(rowHeight, h);
    dirty = true;
    return &ofFont.emplace(key, g).first->second;
}

}  // namespace Korvel::Platform::Window
