#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace Korvel::Platform::Ui {

// Linear RGBA, each 0..1. In data: [r, g, b, a] (a optional, 1) or {"r","g","b","a"}.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static Color White() { return {1, 1, 1, 1}; }
};
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);

// An axis-aligned rectangle: x, y is the lower-left corner (screen pixels grow right and up from the lower left).
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Engine::Vector2 min() const { return {x, y}; }
    Engine::Vector2 max() const { return {x + width, y + height}; }
    Engine::Vector2 size() const { return {width, height}; }
    Engine::Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the upper edges, so neighbouring rects never both contain a point.
    bool Contains(Engine::Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};
// In data: [x, y, width, height].
void to_json(nlohmann::json& j, const UiRect& r);
void from_json(const nlohmann::json& j, UiRect& r);

}  // namespace Korvel::Platform::Ui
