#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace Korvel::Platform::Render {

// A layer bit mask as scene data writes it: a list of layer names, resolved through the current runtime's layer
// table (an unknown name is logged and left out), or a plain number. Written back as names.
struct LayerMaskValue {
    uint32_t value = 0xFFFFFFFFu;

    LayerMaskValue() = default;
    constexpr LayerMaskValue(uint32_t bits) : value(bits) {}
    constexpr operator uint32_t() const { return value; }
};

void to_json(nlohmann::json& j, const LayerMaskValue& mask);
void from_json(const nlohmann::json& j, LayerMaskValue& mask);

}  // namespace Korvel::Platform::Render
