#pragma once

#include <memory>
#include <vector>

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
    void AddImage(const Ui::DrawEntry& entry, const Ui::Image& image);
    void AddLabel(Engine::Runtime& runtime, const Ui::DrawEntry& entry, const Ui::Label& label);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float color[4],
              const float fill[4], bool coverage);
    void Use(UiTexture texture, const std::shared_ptr<const Ui::AtlasPage>& page, const Ui::DrawEntry& entry);
};

}  // namespace Korvel::Platform::Window
