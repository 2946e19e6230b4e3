#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace Korvel::Engine {

// The 32 named layers of a project, which layers collide with which, and the mask casts use when the caller gives
// none. Layer numbers are what objects carry; masks are bit sets of them. Built-in names stand from construction;
// the project's table (data/layers.json) adds the rest when the runtime starts:
//   {"layers": [{"number": 8, "name": "Player"}, ...],
//    "ignoreCollisions": [{"layer": "UI", "with": ["*"]}, {"layer": "Player", "with": ["Decoy"]}, ...],
//    "defaultCastMaskExcept": ["Ignore Raycast"]}
// "*" stands for every layer. Pairs not listed collide.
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

    // Symmetric. Out-of-range layers collide with nothing.
    bool Collides(int a, int b) const;
    uint32_t CollisionMask(int layer) const;
    void SetCollides(int a, int b, bool collides);
    // Every layer but "Ignore Raycast" unless the table says otherwise.
    uint32_t DefaultCastMask() const { return defaultCastMask; }

    // Reads a table in the form above. A bad entry (a name given twice, a number outside 0..31, an unknown name in
    // a list, a renamed built-in layer) is logged with `file` and the entry and skipped; the rest is taken.
    // Returns the number of entries skipped.
    int Load(const nlohmann::json& table, std::string_view file);
    // Load of a file; a file that does not exist leaves the built-in table; unreadable JSON is logged.
    void LoadFile(const std::string& path);

private:
    std::array<std::string, Count> names;
    std::array<uint32_t, Count> collisionRows;
    uint32_t defaultCastMask;
};

// Static access through the current runtime.
namespace LayerMask {
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
uint32_t GetMask(std::initializer_list<std::string_view> names);
}  // namespace LayerMask

// A mask as stored in scene data: a list of layer names. Unknown names are logged and skipped; a bare number is
// taken as the bits themselves.
struct LayerMaskField {
    uint32_t value = 0;
};
void to_json(nlohmann::json& j, const LayerMaskField& mask);
void from_json(const nlohmann::json& j, LayerMaskField& mask);

}  // namespace Korvel::Engine
