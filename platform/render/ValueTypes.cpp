/*
 * Converts colours to and from JSON, writing an array but reading either an array or an object,
 * and computes axis-aligned bounds after a matrix is applied.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "platform/render/Bounds.h"
#include "platform/render/Color.h"

namespace Korvel::Platform::Render {

void to_json(nlohmann::json& j, const Color& c) {
    j = nlohmann::json::array({c.r, c.g, c.b, c.a});
}

void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_array()) {
        c.r = j.at(0).get<float>();
        c.g = j.at(1).get<float>();
        c.b = j.at(2).get<float>();
        // Alpha may be left out in both forms and is then 1; a missing red, green or blue throws.
        c.a = j.size() > 3 ? j.at(3).get<float>() : 1.0f;
    } else {
        c.r = j.at("r").get<float>();
        c.g = j.at("g").get<float>();
        c.b = j.at("b").get<float>();
        c.a = j.value("a", 1.0f);
    }
}

Bounds Bounds::Transformed(const Engine::Matrix4x4& matrix) const {
    Engine::Vector3 lo = min(), hi = max();
    Bounds out;
    bool first = true;
    // Each bit of i picks the low or high side of one axis: i = 5 takes high x, low y and high z.
    // Every corner is needed because a rotation can make any of them the extreme.
    for (int i = 0; i < 8; ++i) {
        Engine::Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Engine::Vector3 p = matrix.MultiplyPoint3x4(corner);
        if (first) {
            out.center = p;
            out.extents = {};
            first = false;
        } else {
            out.Encapsulate(p);
        }
    }
    return out;
}

}  // namespace Korvel::Platform::Render
