#include <string>

#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/render/Bounds.h"
#include "platform/render/Color.h"
#include "platform/render/LayerMaskValue.h"

namespace Korvel::Platform::Render {

void to_json(nlohmann::json& j, const Color& c) {
    j = nlohmann::json::array({c.r, c.g, c.b, c.a});
}

void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_array()) {
        c.r = j.at(0).get<float>();
        c.g = j.at(1).get<float>();
        c.b = j.at(2).get<float>();
        c.a = j.size() > 3 ? j.at(3).get<float>() : 1.0f;
    } else {
        c.r = j.at("r").get<float>();
        c.g = j.at("g").get<float>();
        c.b = j.at("b").get<float>();
        c.a = j.value("a", 1.0f);
    }
}

void to_json(nlohmann::json& j, const LayerMaskValue& mask) {
    j = nlohmann::json::array();
    for (int layer = 0; layer < 32; ++layer)
        if (mask.value & (1u << layer)) {
            std::string name = Engine::LayerMask::LayerToName(layer);
            if (name.empty())
                j.push_back(layer);
            else
                j.push_back(name);
        }
}

void from_json(const nlohmann::json& j, LayerMaskValue& mask) {
    if (j.is_number_integer()) {
        mask.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    uint32_t bits = 0;
    for (const auto& entry : j.get_ref<const nlohmann::json::array_t&>()) {
        int layer = -1;
        if (entry.is_number_integer())
            layer = entry.get<int>() >= 0 && entry.get<int>() < 32 ? entry.get<int>() : -1;
        else
            layer = Engine::LayerMask::NameToLayer(entry.get<std::string>());
        if (layer < 0) {
            Engine::Log::Error("layer mask names unknown layer " + entry.dump() + "; skipped");
            continue;
        }
        bits |= 1u << layer;
    }
    mask.value = bits;
}

Bounds Bounds::Transformed(const Engine::Matrix4x4& matrix) const {
    Engine::Vector3 lo = min(), hi = max();
    Bounds out;
    bool first = true;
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
