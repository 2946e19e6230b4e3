#pragma once

#include <nlohmann/json.hpp>

namespace Korvel::Platform::Render {

// Linear RGBA, each channel nominally 0..1 (HDR values above 1 are kept).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}

    static const Color white, black, clear, red, green, blue, gray;

    // t clamped to [0, 1].
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};

// [r, g, b(, a)] or {"r", "g", "b", "a"}; alpha defaults to 1.
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);

}  // namespace Korvel::Platform::Render
