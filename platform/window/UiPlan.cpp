/*
 * Turns the UI system's draw list into vertices and batches ready for a renderer. Each Build
 * starts both lists afresh and walks the entries in order; an image or label first picks a batch
 * through Use, then adds its corners through Quad, which counts them into the last batch. Measured
 * lines, ascenders and glyphs outlive the frame, so unchanged text costs little. Positions are
 * pixels with y upward, while atlas rows run downward, so texture v is swapped throughout.
 */
#include "platform/window/UiPlan.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteLibrary.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Utf8.h"

namespace Korvel::Platform::Window {

namespace {
constexpr float noFill[4] = {-1, 0, 0, 1};
}

const Ui::TextLayout& UiPlan::LinesOf(const Ui::Label& label, float width) {
    // A new entry has seen 0, which no built frame uses because Build raises the counter first, so
    // it is measured at once. Colour and alignment are not compared: AddLabel applies them after
    // measuring.
    Measured& m = measured[&label];
    if (m.seen == 0 || m.text != label.text() || m.font != label.font() || m.fontSize != label.fontSize ||
        m.wrap != label.wrap || m.width != width) {
        m.text = label.text();
        m.font = label.font();
        m.fontSize = label.fontSize;
        m.wrap = label.wrap;
        m.width = width;
        m.layout = label.Lines();
    }
    m.seen = frame;
    return m.layout;
}

// Keyed by the pixel size after scaling, so one font at two canvas scales gets two entries.
float UiPlan::AscenderOf(Ui::TextMeasure& measure, const std::string& font, int size) {
    auto key = std::make_pair(font, size);
    auto it = ascenders.find(key);
    if (it == ascenders.end())
        it = ascenders.emplace(key, measure.Ascender(font, size)).first;
    return it->second;
}

void UiPlan::Build(Engine::Runtime& runtime) {
    vertices.clear();
    batches.clear();
    ++frame;
    // Drops labels not drawn lately: at frame 240 an entry last seen at 119 goes and one seen at
    // 120 stays. The label pointers serve only as keys and are not followed here, so they may
    // outlive their labels.
    if (frame % 120 == 0)
        std::erase_if(measured, [&](const auto& entry) { return entry.second.seen + 120 < frame; });
    const Ui::UiSystem& ui = Ui::UiSystem::Of(runtime);
    for (const Ui::DrawEntry& entry : ui.DrawList()) {
        if (entry.graphic == nullptr || entry.graphic->IsDestroyed() || entry.worldRect.width <= 0 ||
            entry.worldRect.height <= 0)
            continue;
        // An empty clip hides the whole graphic, so it needs no batch.
        if (entry.clipped && (entry.clip.width <= 0 || entry.clip.height <= 0))
            continue;
        if (auto* label = dynamic_cast<const Ui::Label*>(entry.graphic))
            AddLabel(runtime, entry, *label);
        else if (auto* image = dynamic_cast<const Ui::Image*>(entry.graphic))
            AddImage(entry, *image);
    }
}

// Must run before Quad, which adds to the last batch without checking that there is one.
void UiPlan::Use(UiTexture texture, const std::shared_ptr<const Ui::AtlasPage>& page, const Ui::DrawEntry& entry) {
    int clip[4] = {0, 0, 0, 0};
    if (entry.clipped) {
        // Rounds outward so that partly covered pixels stay visible: x 10.4 with width 20.2 ends
        // at 30.6, giving a start of 10 and a width of 31 - 10 = 21.
        clip[0] = static_cast<int>(std::floor(entry.clip.x));
        clip[1] = static_cast<int>(std::floor(entry.clip.y));
        clip[2] = static_cast<int>(std::ceil(entry.clip.x + entry.clip.width)) - clip[0];
        clip[3] = static_cast<int>(std::ceil(entry.clip.y + entry.clip.height)) - clip[1];
    }
    if (!batches.empty()) {
        // Only the last batch may be extended. Joining an earlier one with the same texture would
        // draw this quad beneath graphics that came in between.
        const UiBatch& last = batches.back();
        if (last.texture == texture && last.page == page && last.clipped == entry.clipped &&
            (!entry.clipped || std::equal(clip, clip + 4, last.clip)))
            return;
    }
    UiBatch batch;
    batch.texture = texture;
    batch.page = page;
    batch.clipped = entry.clipped;
    std::copy(clip, clip + 4, batch.clip);
    batch.first = vertices.size();
    batches.push_back(std::move(batch));
}

// Two triangles sharing the diagonal from lower left to upper right. u0 and v0 belong to the lower
// left corner, so callers pass the larger atlas row as v0. The local coordinates run from 0 to 1
// across this quad, so a fill is measured on the rect as drawn, after any aspect change.
void UiPlan::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float color[4],
                  const float fill[4], bool coverage) {
    auto corner = [&](float x, float y, float u, float v, float lu, float lv) {
        vertices.push_back({x, y, u, v, color[0], color[1], color[2], color[3], lu, lv, fill[0], fill[1], fill[2],
                            fill[3], coverage ? 1.0f : 0.0f});
    };
    corner(x0, y0, u0, v0, 0, 0);
    corner(x1, y0, u1, v0, 1, 0);
    corner(x1, y1, u1, v1, 1, 1);
    corner(x0, y0, u0, v0, 0, 0);
    corner(x1, y1, u1, v1, 1, 1);
    corner(x0, y1, u0, v1, 0, 1);
    batches.back().count += 6;
}

void UiPlan::AddImage(const Ui::DrawEntry& entry, const Ui::Image& image) {
    Ui::Color c = image.EffectiveColor();
    if (c.a <= 0.0f)
        return;
    float fill[4] = {-1, 0, 0, 1};
    if (image.type == Ui::ImageType::Filled) {
        if (image.fillAmount() <= 0.0f)
            return;
        // The enum's number goes straight to the fragment shader, which compares it with 0 and 1
        // and takes other non-negative values as radial; reordering the enum would change the
        // fills drawn.
        fill[0] = static_cast<float>(static_cast<int>(image.fillMethod));
        fill[1] = static_cast<float>(image.fillOrigin);
        fill[2] = image.fillClockwise ? 1.0f : 0.0f;
        fill[3] = image.fillAmount();
    }
    const Ui::Sprite& sprite = image.sprite();
    Ui::UiRect r = entry.worldRect;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    std::shared_ptr<const Ui::AtlasPage> page;
    if (!sprite.IsDefault() && sprite.page && sprite.page->width > 0 && sprite.page->height > 0) {
        page = sprite.page;
        float w = static_cast<float>(page->width), h = static_cast<float>(page->height);
        // Half a texel in from the sprite's edges, so filtering never reaches its neighbours on the page. The
        // page's rows run from the top: the rect's top edge samples the sprite's top.
        const float insetX = sprite.width > 1 ? 0.5f : 0.0f, insetY = sprite.height > 1 ? 0.5f : 0.0f;
        // A sprite at x 64, 32 wide, on a page 256 wide samples from 64.5/256 to 95.5/256. A
        // sprite one texel wide gets no inset, which would bring both edges to the same
        // coordinate.
        u0 = (sprite.x + insetX) / w;
        u1 = (sprite.x + sprite.width - insetX) / w;
        v1 = (sprite.y + insetY) / h;
        v0 = (sprite.y + sprite.height - insetY) / h;
        if (image.preserveAspect && sprite.width > 0 && sprite.height > 0) {
            float aspect = static_cast<float>(sprite.width) / sprite.height;
            // Shrinks the longer side and centres the result: a square sprite in a 200 by 100 rect
            // becomes 100 wide and moves right by 50.
            if (r.width / r.height > aspect) {
                float w2 = r.height * aspect;
                r.x += (r.width - w2) * 0.5f;
                r.width = w2;
            } else {
                float h2 = r.width / aspect;
                r.y += (r.height - h2) * 0.5f;
                r.height = h2;
            }
        }
    }
    // Without a usable page the white texture leaves the plain tint colour.
    Use(page ? UiTexture::Page : UiTexture::White, page, entry);
    const float color[4] = {c.r, c.g, c.b, c.a};
    Quad(r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, u1, v1, color, fill, false);
}

void UiPlan::AddLabel(Engine::Runtime& runtime, const Ui::DrawEntry& entry, const Ui::Label& label) {
    Ui::Color c = label.EffectiveColor();
    if (c.a <= 0.0f || label.text().empty() || entry.rect == nullptr)
        return;
    Ui::TextMeasure& measure = Ui::TextMeasure::Of(runtime);
    // Lines are measured at the label's own unscaled width and font size; the scale is applied to
    // the result below, so a canvas scale change alone does not measure again.
    const Ui::TextLayout& layout = LinesOf(label, entry.rect->rect().width);
    if (layout.lines.empty())
        return;
    const float scale = std::max(entry.rect->WorldScale().y, 0.01f);
    // Glyphs are rasterised at their final size rather than stretched: font size 20 at scale 1.5
    // asks for 30 pixel glyphs.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(label.fontSize * scale)));
    const float lineHeight = layout.lineHeight * scale;
    const float ascender = AscenderOf(measure, label.font(), pixelSize);
    const Ui::UiRect& r = entry.worldRect;
    const float total = lineHeight * static_cast<float>(layout.lines.size());
    const int anchor = static_cast<int>(label.alignment);
    const int row = anchor / 3;     // 0 upper, 1 middle, 2 lower
    const int column = anchor % 3;  // 0 left, 1 centre, 2 right
    // The top edge of the text block. For a middle row in a rect at y 100, 60 high, with 40 of
    // text, top is 100 + 50 = 150, leaving 10 above and 10 below.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + total) * 0.5f : r.y + total;
    const float color[4] = {c.r, c.g, c.b, c.a};
    // Taken before the first Get, so a restart during any of this label's lines shows as a changed
    // number.
    const uint64_t generation = glyphs.generation;
    Use(UiTexture::Glyphs, nullptr, entry);
    const float inv = 1.0f / GlyphAtlas::Size;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        std::u32string text = Ui::Utf8::Decode(layout.lines[i].text);
        // The line is placed from 0 first, because centring and right alignment need its full
        // width before a quad can be positioned.
        placed.clear();
        float width = 0;
        for (char32_t ch : text) {
            const GlyphAtlas::Glyph* g = glyphs.Get(measure, label.font(), pixelSize, ch);
            placed.emplace_back(g, width);
            // A missing glyph still advances by half the pixel size, so the characters after it
            // keep their distance.
            width += g != nullptr ? g->advance : pixelSize * 0.5f;
        }
        if (glyphs.generation != generation)
            return;  // the page started over under the glyphs placed so far; the next frame draws the label
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - width) * 0.5f : r.x + r.width - width;
        // Whole pixel positions keep each atlas texel on one screen pixel; in between, linear
        // filtering would blur the text.
        x = std::round(x);
        float baseline = std::round(top - ascender - lineHeight * static_cast<float>(i));
        for (auto [g, at] : placed) {
            if (g == nullptr || g->width == 0 || g->height == 0)
                continue;
            float x0 = x + std::round(at) + g->left;
            // The bitmap's top is counted up from the baseline: baseline 100, top 12 and height 15
            // give 112 down to 97, three pixels below the baseline.
            float y1 = baseline + g->top;
            float y0 = y1 - g->height;
            Quad(x0, y0, x0 + g->width, y1, g->x * inv, (g->y + g->height) * inv, (g->x + g->width) * inv, g->y * inv,
                 color, noFill, true);
        }
    }
}

}  // namespace Korvel::Platform::Window
