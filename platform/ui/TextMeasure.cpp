/*
 * Measures, wraps and rasterises text with FreeType, using fonts found by file name on the system.
 * Find loads a face once and keeps it by name; Choose picks the face that has a glyph for a
 * character, and Advance, Layout and RenderGlyph build on that choice. A face has one pixel size
 * at a time, shared by the methods here, so each sets the size it needs before reading metrics or
 * loading a glyph. Without a usable font, measuring falls back to fixed proportions of the size.
 */
#include "platform/ui/TextMeasure.h"

#include <filesystem>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/engine/Runtime.h"
#include "platform/ui/Utf8.h"

namespace Korvel::Platform::Ui {

namespace {
// Tried in this order for characters the requested font lacks; the first also supplies line
// metrics when that font cannot load.
const char* const fallbackFonts[] = {"DejaVuSans", "Loma"};

// Searches both roots recursively for a file whose name without extension matches exactly. The
// error code overloads keep an unreadable folder from throwing; it ends the search of that root.
std::string FindFontFile(const std::string& name) {
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        if (!std::filesystem::is_directory(root, ec))
            continue;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const auto& p = it->path();
            if (p.stem() == name && (p.extension() == ".ttf" || p.extension() == ".otf"))
                return p.string();
        }
    }
    return "";
}

bool IsThai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool IsSpace(char32_t c) { return c == ' ' || c == '\t'; }
// Thai vowel and tone marks sit on the character before them; a line never breaks in front of one.
bool IsThaiMark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }
}  // namespace

// A null handle means FreeType failed to start, and LoadFont then reports that for new names.
struct TextMeasure::Library {
    FT_Library ft = nullptr;
    ~Library() {
        if (ft != nullptr)
            FT_Done_FreeType(ft);
    }
};

struct TextMeasure::Face {
    FT_Face face = nullptr;
    // The size last set on the face; 0 means none yet. Code that sets another size must update it,
    // or later glyphs load at the wrong size.
    int currentSize = 0;
    std::unordered_map<uint64_t, float> advances;  // (size << 32 | code point) -> pixels
    // FT_Done_FreeType also frees the faces of its library, so this has to run before it.
    ~Face() {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

TextMeasure& TextMeasure::Of(Engine::Runtime& runtime) { return runtime.Extension<TextMeasure>(); }

TextMeasure::TextMeasure() : library(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&library->ft) != 0)
        library->ft = nullptr;
}

// Faces go before the library that made them.
TextMeasure::~TextMeasure() { faces.clear(); }

bool TextMeasure::LoadFont(const std::string& name, std::string* error) {
    auto it = faces.find(name);
    // Failures are remembered as null faces, so a missing font does not walk the font folders
    // again on later calls.
    if (it != faces.end()) {
        if (!it->second && error != nullptr)
            *error = "font '" + name + "' cannot load";
        return it->second != nullptr;
    }
    std::string why;
    std::unique_ptr<Face> face;
    if (library->ft == nullptr) {
        why = "FreeType did not start";
    } else if (std::string path = FindFontFile(name); path.empty()) {
        why = "no font file '" + name + ".ttf' under /usr/share/fonts";
    } else {
        face = std::make_unique<Face>();
        if (FT_New_Face(library->ft, path.c_str(), 0, &face->face) != 0) {
            face->face = nullptr;
            face.reset();
            why = "FreeType cannot read '" + path + "'";
        }
    }
    // Stored even when null, which is what records a failure.
    faces[name] = std::move(face);
    if (!why.empty() && error != nullptr)
        *error = "font '" + name + "' cannot load: " + why;
    return why.empty();
}

TextMeasure::Face* TextMeasure::Find(const std::string& name) {
    LoadFont(name);
    // LoadFont has just made the entry, so this lookup adds nothing. The face is owned by the map;
    // callers only borrow it.
    return faces[name].get();
}

// Returns the face to draw with and sets glyph to its index there. Index 0 is FreeType's missing
// glyph: if no font has the character, the primary font (or the first fallback) is returned with
// 0, and its placeholder is used.
TextMeasure::Face* TextMeasure::Choose(char32_t c, Face* primary, unsigned& glyph) {
    glyph = 0;
    if (primary != nullptr && (glyph = FT_Get_Char_Index(primary->face, c)) != 0)
        return primary;
    for (const char* name : fallbackFonts) {
        Face* f = Find(name);
        if (f != nullptr && (glyph = FT_Get_Char_Index(f->face, c)) != 0)
            return f;
    }
    return primary != nullptr ? primary : Find(fallbackFonts[0]);
}

float TextMeasure::Advance(char32_t c, Face* primary, int size) {
    FT_UInt glyph = 0;
    Face* chosen = Choose(c, primary, glyph);
    if (chosen == nullptr)
        return size * 0.5f;
    // The key joins both parts in 64 bits: size 16 and 'A' (0x41) give 0x1000000041. The cache
    // belongs to the chosen face, so a fallback's widths are shared by the fonts that fall back to
    // it.
    uint64_t key = (static_cast<uint64_t>(size) << 32) | c;
    auto it = chosen->advances.find(key);
    if (it != chosen->advances.end())
        return it->second;
    float advance = size * 0.5f;
    if (chosen->currentSize != size) {
        FT_Set_Pixel_Sizes(chosen->face, 0, static_cast<FT_UInt>(size));
        chosen->currentSize = size;
    }
    // FreeType gives advances in 1/64 pixel, so 640 is 10 pixels. A glyph that fails to load keeps
    // half the size, and that is cached as well.
    if (FT_Load_Glyph(chosen->face, glyph, FT_LOAD_DEFAULT) == 0)
        advance = static_cast<float>(chosen->face->glyph->advance.x) / 64.0f;
    chosen->advances.emplace(key, advance);
    return advance;
}

// Sums the advances without kerning or line breaks.
float TextMeasure::Width(std::string_view utf8, const std::string& font, int size) {
    Face* primary = Find(font);
    float w = 0;
    for (char32_t c : Utf8::Decode(utf8))
        w += Advance(c, primary, size);
    return w;
}

TextLayout TextMeasure::Layout(std::string_view utf8, const std::string& font, int size, bool wrap, float maxWidth) {
    TextLayout out;
    Face* primary = Find(font);
    // Line height comes from one face for the whole text, even where single characters use a
    // fallback.
    Face* metrics = primary != nullptr ? primary : Find(fallbackFonts[0]);
    if (metrics != nullptr) {
        if (metrics->currentSize != size) {
            FT_Set_Pixel_Sizes(metrics->face, 0, static_cast<FT_UInt>(size));
            metrics->currentSize = size;
        }
        out.lineHeight = static_cast<float>(metrics->face->size->metrics.height) / 64.0f;
    } else {
        out.lineHeight = size * 1.2f;
    }

    std::u32string text = Utf8::Decode(utf8);
    std::u32string line;
    float lineWidth = 0;
    size_t breakAt = std::u32string::npos;  // index in `line` after which it may break
    // Takes a copy because it trims trailing spaces, which then count neither in the line's text
    // nor in its width.
    auto emit = [&](std::u32string content) {
        while (!content.empty() && IsSpace(content.back()))
            content.pop_back();
        float w = 0;
        for (char32_t c : content)
            w += Advance(c, primary, size);
        out.lines.push_back({Utf8::Encode(content), w});
        out.width = std::max(out.width, w);
    };
    for (char32_t c : text) {
        if (c == '\n') {
            emit(line);
            line.clear();
            lineWidth = 0;
            breakAt = std::u32string::npos;
            continue;
        }
        float a = Advance(c, primary, size);
        // A space never starts a wrap; it may hang over the edge and is trimmed by emit. The check
        // for an empty line lets a character wider than maxWidth stand alone, so each line makes
        // progress.
        if (wrap && maxWidth > 0 && lineWidth + a > maxWidth && !line.empty() && !IsSpace(c)) {
            std::u32string rest;
            // Carries the unfinished word to the next line. With characters 10 wide and maxWidth
            // 40, the last b of "aa bb" would reach 50: "aa " is cut at 3 and emitted as "aa", and
            // "b" starts the next line. With no break point, the line is cut right here.
            if (breakAt != std::u32string::npos && breakAt < line.size()) {
                rest = line.substr(breakAt);
                line.resize(breakAt);
            }
            emit(line);
            line = rest;
            lineWidth = 0;
            for (char32_t r : line)
                lineWidth += Advance(r, primary, size);
            breakAt = std::u32string::npos;
        }
        if (wrap && line.empty() && IsSpace(c))
            continue;  // a wrapped line does not start with the space it broke at
        // Read before the push: it tells whether the break point sits directly in front of this
        // character.
        bool breakBefore = breakAt == line.size();
        line.push_back(c);
        lineWidth += a;
        // A line may break after a space or a Thai base character. A mark that follows such a
        // break point pushes it along, so the mark stays with its base.
        if (IsSpace(c) || (IsThai(c) && !IsThaiMark(c)) || (breakBefore && IsThaiMark(c)))
            breakAt = line.size();
    }
    // Runs for empty text too, so a layout has at least one line, and a final newline adds an
    // empty one.
    emit(line);
    return out;
}

// Fills out with 8-bit coverage, rows from the top and without padding. On failure out stays
// cleared, apart from nothing else being written to it.
bool TextMeasure::RenderGlyph(char32_t c, const std::string& font, int size, GlyphBitmap& out) {
    out = GlyphBitmap{};
    if (size < 1)
        return false;
    FT_UInt glyph = 0;
    Face* chosen = Choose(c, Find(font), glyph);
    if (chosen == nullptr)
        return false;
    if (chosen->currentSize != size) {
        FT_Set_Pixel_Sizes(chosen->face, 0, static_cast<FT_UInt>(size));
        chosen->currentSize = size;
    }
    if (FT_Load_Glyph(chosen->face, glyph, FT_LOAD_RENDER) != 0)
        return false;
    // The slot is reused by the face's next glyph load, so what is needed is copied out before
    // returning.
    const FT_GlyphSlot slot = chosen->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return true;  // an outline-less glyph (a space) draws nothing but still advances
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.coverage.resize(static_cast<size_t>(out.width) * out.height);
    // FreeType rows are pitch bytes apart, which can be more than the width, so they are copied
    // pixel by pixel into tight rows.
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col)
            out.coverage[static_cast<size_t>(row) * out.width + col] = bitmap.buffer[row * bitmap.pitch + col];
    return true;
}

// Uses the same face choice as Layout's line height, so the two agree. With no face at all, size
// 20 gives 16.
float TextMeasure::Ascender(const std::string& font, int size) {
    Face* primary = Find(font);
    Face* metrics = primary != nullptr ? primary : Find(fallbackFonts[0]);
    if (metrics == nullptr)
        return size * 0.8f;
    if (metrics->currentSize != size) {
        FT_Set_Pixel_Sizes(metrics->face, 0, static_cast<FT_UInt>(size));
        metrics->currentSize = size;
    }
    return static_cast<float>(metrics->face->size->metrics.ascender) / 64.0f;
}

}  // namespace Korvel::Platform::Ui
