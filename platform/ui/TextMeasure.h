#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Ui {

struct TextLine {
    std::string text;  // UTF-8, without the break
    float width = 0;   // pixels at the measured size
};

// One character as the window draws it: 8-bit coverage, rows from the top, placed from the pen on the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // pixels right of the pen
    int top = 0;   // pixels above the baseline
    float advance = 0;
    std::vector<unsigned char> coverage;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0;
    float width = 0;  // of the widest line
    float height() const { return lineHeight * static_cast<float>(lines.size()); }
};

// Text metrics from FreeType over the system's fonts (DejaVu for Latin, TLWG for Thai), the same the window draws
// with, so line breaks hold headless and drawn. A font is named by its file name without extension
// ("DejaVuSans", "Loma") and found under /usr/share/fonts; characters a font lacks come from the fallbacks
// (DejaVuSans, then Loma). When no font loads at all, every character advances half the size, so layout still
// works. One per runtime; main thread only.
class TextMeasure {
public:
    static TextMeasure& Of(Engine::Runtime& runtime);
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // Loads (once) a font by name; false with the reason when it cannot.
    bool LoadFont(const std::string& name, std::string* error = nullptr);
    // Advance width of one line of text, in pixels, at `size` pixels.
    float Width(std::string_view utf8, const std::string& font, int size);
    // Breaks at '\n' and, with wrap, where a line would pass maxWidth: after spaces, between Thai characters
    // (which use no spaces), or inside a word longer than a whole line.
    TextLayout Layout(std::string_view utf8, const std::string& font, int size, bool wrap, float maxWidth);

    // Rasterises one character at `size` pixels with the face Width and Layout take for it (fallbacks
    // included), so drawn text advances as it measures; false when no font loads.
    bool RenderGlyph(char32_t c, const std::string& font, int size, GlyphBitmap& out);
    // The distance from a line's top to its baseline at `size` pixels, for the font Layout measures lines with.
    float Ascender(const std::string& font, int size);

private:
    struct Face;
    float Advance(char32_t c, Face* primary, int size);
    // The face that draws `c` (primary, else the first fallback holding it, else primary or the first fallback)
    // and its glyph index; nullptr when no font loads.
    Face* Choose(char32_t c, Face* primary, unsigned& glyph);
    Face* Find(const std::string& name);

    struct Library;
    std::unique_ptr<Library> library;
    std::map<std::string, std::unique_ptr<Face>> faces;  // nullptr value: known not to load
};

}  // namespace Korvel::Platform::Ui
