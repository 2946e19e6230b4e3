#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/TextMeasure.h"

#include "platform/window/GlyphAtlas.h"

namespace Korvel::Engine {
class Runtime;
}
namespace Korvel::Platform::Ui {
struct AtlasPage;
class Image;
class Label;
struct DrawEntry;
}  // namespace Korvel::Platform::Ui

namespace Korvel::Platform::Window {

// One corner of a UI quad: screen pixels (from the bottom left), texture coordinates, colour, the point's place
// in its rect (0..1, for fills) and the fill it is cut by (method -1 for none, 0 horizontal, 1 vertical,
// 2 radial; origin; clockwise; amount), and whether the texture is glyph coverage (1) or colour (0).
struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float localU, localV;
    float fillMethod, fillOrigin, fillClockwise, fillAmount;
    float coverage;
};

enum class UiTexture { White, Page, Glyphs };

// Consecutive quads with one texture and one clip rectangle.
struct UiBatch {
    UiTexture texture = UiTexture::White;
    std::shared_ptr<const Ui::AtlasPage> page;
    bool clipped = false;
    int clip[4] = {0, 0, 0, 0};
    size_t first = 0;  // vertex index; six vertices a quad
    size_t count = 0;
};

// The UI's draw list as quads, in the order the layout drew it: images with their sprites from atlas pages
// (preserved aspect, fills cut as Image::IsFilledAt tests them), labels as glyphs at the canvas's pixel size along
// the lines the toolkit measured, each colour being the graphic's effective colour (tint, fades and canvas
// groups), clipped by masks. CPU only; main thread.
class UiPlan {
public:
    void Build(Engine::Runtime& runtime);

    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    GlyphAtlas glyphs;

private:
    // A label's lines as last measured, with what they were measured from: the same inputs give the same lines,
    // so a label (or one made later at its address) is measured again only when one of them changes.
    struct Measured {
        std::string text, font;
        int fontSize = 0;
        bool wrap = true;
        float width = 0;
        Ui::TextLayout layout;
        uint64_t seen = 0;
    };
    const Ui::TextLayout& LinesOf(const Ui::Label& label, float width);
    float AscenderOf(Ui::TextMeasure& measure, const std::string& font, int size);

    void AddImage(const Ui::DrawEntry& entry, const Ui::Image& image);
    void AddLabel(Engine::Runtime& runtime, const Ui::DrawEntry& entry, const Ui::Label& label);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float color[4],
              const float fill[4], bool coverage);
    void Use(UiTexture texture, const std::shared_ptr<const Ui::AtlasPage>& page, const Ui::DrawEntry& entry);

    std::unordered_map<const Ui::Label*, Measured> measured;
    std::map<std::pair<std::string, int>, float> ascenders;
    uint64_t frame = 0;
    std::vector<std::pair<const GlyphAtlas::Glyph*, float>> placed;
};

}  // namespace Korvel::Platform::Window
