#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Korvel::Engine {

// The 32 named layers of a project. Layer numbers are what objects carry; masks are bit sets of them.
class LayerTable {
public:
    static constexpr int Count = 32;
    LayerTable();

    // -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    // "" for unnamed or out-of-range layers.
    const std::string& LayerToName(int layer) const;
    // Refuses out-of-range numbers and names already taken by another layer.
    bool SetName(int layer, std::string name);
    // Unknown names are skipped.
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, Count> names;
};

// Static access through the current runtime.
namespace LayerMask {
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
uint32_t GetMask(std::initializer_list<std::string_view> names);
}  // namespace LayerMask

}  // namespace Korvel::Engine
