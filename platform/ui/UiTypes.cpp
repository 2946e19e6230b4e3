/*
 * Converts colours and rects to and from JSON, writing both as plain arrays and throwing a type
 * error when the outer shape is wrong.
 */
#include "platform/ui/UiTypes.h"

namespace Korvel::Platform::Ui {

void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }

void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_array()) {
        if (j.size() < 3 || j.size() > 4)
            throw nlohmann::json::type_error::create(302, "a colour is [r, g, b] or [r, g, b, a]", &j);
        // Three numbers mean an opaque colour: [1, 0, 0] reads with an alpha of 1.
        c = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.size() == 4 ? j.at(3).get<float>() : 1.0f};
        return;
    }
    if (!j.is_object())
        throw nlohmann::json::type_error::create(302, "a colour is an array or an object", &j);
    // Each missing key counts as 1, so an empty object is opaque white and one with only r set to
    // 0 reads as 0, 1, 1, 1.
    c = {j.value("r", 1.0f), j.value("g", 1.0f), j.value("b", 1.0f), j.value("a", 1.0f)};
}

void to_json(nlohmann::json& j, const UiRect& r) { j = nlohmann::json::array({r.x, r.y, r.width, r.height}); }

void from_json(const nlohmann::json& j, UiRect& r) {
    if (!j.is_array() || j.size() != 4)
        throw nlohmann::json::type_error::create(302, "a rect is [x, y, width, height]", &j);
    r = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

}  // namespace Korvel::Platform::Ui
