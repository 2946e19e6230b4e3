/*
 * Shows a sprite fetched by key and answers which part of a filled image covers a point. Start and
 * SetSprite lead to Resolve, whose callback replaces the current sprite or falls back to the
 * default one. IsFilledAt works from the rect, the fill settings and the clamped amount,
 * independently of the sprite.
 */
#include "platform/ui/Image.h"

#include <cmath>
#include <numbers>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteLibrary.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Ui::Image, "Korvel.Platform.UI.Image")

namespace Korvel::Platform::Ui {

void Image::Fields(Engine::FieldVisitor& v) {
    Graphic::Fields(v);
    v("sprite", spriteKey);
    v("type", type);
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
    v("fillAmount", fill);
    v("preserveAspect", preserveAspect);
}

// NaN is tested first because clamp's comparisons are false for it and would let it through.
void Image::SetFillAmount(float value) { fill = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void Image::Start() {
    // Fields writes the amount directly, bypassing the clamp.
    SetFillAmount(fill);
    if (!spriteKey.empty())
        Resolve();
}

void Image::SetSprite(const std::string& name) {
    spriteKey = name;
    if (name.empty()) {
        current = Sprite{};
        return;
    }
    Resolve();
}

void Image::Resolve() {
    std::string key = spriteKey;
    std::string who = transform().GetPath();
    // The key is captured to recognise an outdated answer: after requests for A and then B, a late
    // A is dropped. SetSprite with an empty name also invalidates a pending request this way.
    SpriteLibrary::Of(*GetRuntime()).Request(key, this, [this, key, who](const Sprite* found, const std::string& error) {
        if (spriteKey != key)
            return;  // a later SetSprite won
        if (found == nullptr) {
            Engine::Log::Error("Image on '" + who + "', field 'sprite': " + error + "; showing the default sprite");
            current = Sprite{};
            return;
        }
        current = *found;
    });
}

Engine::Vector2 Image::PreferredSize() const {
    if (current.IsDefault())
        return {-1, -1};
    return {static_cast<float>(current.width), static_cast<float>(current.height)};
}

bool Image::IsFilledAt(Engine::Vector2 p) const {
    RectTransform* rt = rectTransform();
    if (rt == nullptr)
        return false;
    const UiRect& r = rt->WorldRect();
    // The size test also protects the divisions below.
    if (!r.Contains(p) || r.width <= 0 || r.height <= 0)
        return false;
    if (type != ImageType::Filled)
        return true;
    if (fill <= 0)
        return false;
    if (fill >= 1)
        return true;
    float u = (p.x - r.x) / r.width;
    float v = (p.y - r.y) / r.height;
    switch (fillMethod) {
    case FillMethod::Horizontal:
        // With x = 100, width 200 and fill 0.25, a point at 140 has u = 0.2 and is filled; from
        // the right it counts as 0.8 and is not.
        return (fillOrigin == 1 ? 1 - u : u) <= fill;
    case FillMethod::Vertical:
        return (fillOrigin == 1 ? 1 - v : v) <= fill;
    case FillMethod::Radial360:
        break;
    }
    // The angle from the origin's direction (bottom, right, top, left), swept clockwise or counter-clockwise.
    float dx = u - 0.5f;
    float dy = v - 0.5f;
    constexpr float pi = std::numbers::pi_v<float>;
    static const float originAngle[4] = {-pi / 2, 0, pi / 2, pi};
    float a = std::atan2(dy, dx) - originAngle[std::clamp(fillOrigin, 0, 3)];
    if (fillClockwise)
        a = -a;
    // fmod keeps the sign, hence the added turn. From the top with fill 0.5, the right-hand middle
    // is a quarter turn clockwise, so filled, but three quarters counter-clockwise, so not.
    a = std::fmod(a, 2 * pi);
    if (a < 0)
        a += 2 * pi;
    return a <= fill * 2 * pi;
}

}  // namespace Korvel::Platform::Ui
