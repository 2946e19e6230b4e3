/*
 * Keeps the table of layer names, the collision matrix and the default cast mask, and converts
 * masks to and from JSON. A table starts with the built-in names and everything colliding; Load
 * then applies a project's JSON on top, names first, because the later lists refer to layers by
 * name. The LayerMask functions and the mask converters look names up in the current runtime's
 * table, or in a built-in one when no runtime is current.
 */
#include "platform/engine/Layers.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

namespace {
constexpr int IgnoreRaycastLayer = 2;
constexpr uint32_t AllLayers = 0xFFFFFFFFu;
}  // namespace

LayerTable::LayerTable() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[IgnoreRaycastLayer] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    // Bit b of row a says whether layers a and b collide.
    collisionRows.fill(AllLayers);
    // Clearing bit 2 gives 0xFFFFFFFB.
    defaultCastMask = AllLayers & ~(1u << IgnoreRaycastLayer);
}

int LayerTable::NameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this test an empty name would match the first
    // of them.
    if (name.empty())
        return -1;
    for (int i = 0; i < Count; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
    // The result is a reference, so the empty string has to outlive the call.
    static const std::string empty;
    return layer >= 0 && layer < Count ? names[layer] : empty;
}

bool LayerTable::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= Count)
        return false;
    // An empty name is found nowhere, so it passes and clears the layer's name. Giving a layer the
    // name it already has also succeeds.
    int existing = NameToLayer(name);
    if (existing >= 0 && existing != layer)
        return false;
    names[layer] = std::move(name);
    return true;
}

uint32_t LayerTable::GetMask(std::initializer_list<std::string_view> list) const {
    uint32_t mask = 0;
    for (auto name : list) {
        int layer = NameToLayer(name);
        // With the built-in names, "Default" and "UI" give bits 0 and 5, a mask of 0x21.
        if (layer >= 0)
            mask |= 1u << layer;
    }
    return mask;
}

bool LayerTable::Collides(int a, int b) const {
    if (a < 0 || a >= Count || b < 0 || b >= Count)
        return false;
    return (collisionRows[a] >> b) & 1u;
}

uint32_t LayerTable::CollisionMask(int layer) const {
    return layer >= 0 && layer < Count ? collisionRows[layer] : 0u;
}

void LayerTable::SetCollides(int a, int b, bool collides) {
    if (a < 0 || a >= Count || b < 0 || b >= Count)
        return;
    // Both rows change together; this keeps Collides(a, b) equal to Collides(b, a) and lets
    // CollisionMask return a single row.
    if (collides) {
        collisionRows[a] |= 1u << b;
        collisionRows[b] |= 1u << a;
    } else {
        collisionRows[a] &= ~(1u << b);
        collisionRows[b] &= ~(1u << a);
    }
}

int LayerTable::Load(const nlohmann::json& table, std::string_view file) {
    int skipped = 0;
    auto bad = [&](const std::string& what, const nlohmann::json& entry) {
        ++skipped;
        Log::Error("Layer table " + std::string(file) + ": " + what + " in " + entry.dump() + "; entry skipped");
    };
    if (!table.is_object()) {
        bad("the table must be a JSON object", table);
        return skipped;
    }
    // A fresh table to compare with, so the built-in names are known even after this table's names
    // have been changed.
    static const LayerTable builtIn;
    if (auto it = table.find("layers"); it != table.end()) {
        // A value that is not an array is treated as a list of one, so a single layer object may
        // stand without brackets.
        for (const auto& entry : it->is_array() ? *it : nlohmann::json::array({*it})) {
            auto number = entry.is_object() ? entry.find("number") : entry.end();
            auto name = entry.is_object() ? entry.find("name") : entry.end();
            if (number == entry.end() || name == entry.end() || !number->is_number_integer() || !name->is_string()) {
                bad("a layer needs an integer \"number\" and a \"name\" string", entry);
                continue;
            }
            // Range-checked as 64 bits before narrowing: 4294967304 would turn into 8 if it were
            // cut to 32 bits first.
            int64_t layer = number->get<int64_t>();
            std::string text = name->get<std::string>();
            if (layer < 0 || layer >= Count) {
                bad("layer number " + std::to_string(layer) + " is outside 0..31", entry);
                continue;
            }
            if (text.empty()) {
                bad("a layer name must not be empty", entry);
                continue;
            }
            const std::string& fixed = builtIn.LayerToName(static_cast<int>(layer));
            // Repeating a built-in layer under its own name is accepted; only a different name is
            // refused.
            if (!fixed.empty() && fixed != text) {
                bad("layer " + std::to_string(layer) + " is the built-in \"" + fixed + "\"", entry);
                continue;
            }
            int existing = NameToLayer(text);
            if (existing >= 0 && existing != layer) {
                bad("\"" + text + "\" already names layer " + std::to_string(existing), entry);
                continue;
            }
            // The first name given to a number wins. The same pair listed twice passes, which also
            // makes loading the same table again harmless.
            if (!names[layer].empty() && names[layer] != text) {
                bad("layer " + std::to_string(layer) + " is already named \"" + names[layer] + "\"", entry);
                continue;
            }
            names[layer] = std::move(text);
        }
    }
    // Both lists name layers; an unknown name spoils only its own entry.
    auto readNames = [&](const nlohmann::json& list, const nlohmann::json& entry, uint32_t& mask) {
        if (!list.is_array()) {
            bad("a layer list must be an array of names", entry);
            return false;
        }
        // Collected locally, so the caller's mask stays untouched when a name further on turns out
        // to be unknown.
        uint32_t bits = 0;
        for (const auto& item : list) {
            if (item.is_string() && item.get<std::string>() == "*") {
                // Names after "*" are still checked, and an unknown one still rejects the entry.
                bits = AllLayers;
                continue;
            }
            int layer = item.is_string() ? NameToLayer(item.get<std::string>()) : -1;
            if (layer < 0) {
                bad("unknown layer " + item.dump(), entry);
                return false;
            }
            bits |= 1u << layer;
        }
        mask = bits;
        return true;
    };
    if (auto it = table.find("ignoreCollisions"); it != table.end()) {
        for (const auto& entry : it->is_array() ? *it : nlohmann::json::array({*it})) {
            auto layerName = entry.is_object() ? entry.find("layer") : entry.end();
            auto with = entry.is_object() ? entry.find("with") : entry.end();
            if (layerName == entry.end() || with == entry.end() || !layerName->is_string()) {
                bad("an entry needs a \"layer\" name and a \"with\" list", entry);
                continue;
            }
            int layer = NameToLayer(layerName->get<std::string>());
            if (layer < 0) {
                bad("unknown layer \"" + layerName->get<std::string>() + "\"", entry);
                continue;
            }
            uint32_t mask = 0;
            // The entry is dropped as a whole here: one unknown name in "with" leaves even its
            // known layers colliding.
            if (!readNames(*with, entry, mask))
                continue;
            for (int other = 0; other < Count; ++other)
                if ((mask >> other) & 1u)
                    SetCollides(layer, other, false);
        }
    }
    if (auto it = table.find("defaultCastMaskExcept"); it != table.end()) {
        uint32_t except = 0;
        // The list replaces the default exception instead of adding to it. "Ignore Raycast" with
        // "UI" gives 0x24 and a cast mask of 0xFFFFFFDB, while an empty list lets casts hit every
        // layer.
        if (readNames(*it, *it, except))
            defaultCastMask = AllLayers & ~except;
    }
    return skipped;
}

void LayerTable::LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return;
    // With exceptions switched off, the parser reports bad input as a discarded value.
    nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
    if (table.is_discarded()) {
        Log::Error("Layer table " + path + " is not valid JSON; the built-in layers stand");
        return;
    }
    Load(table, path);
}

namespace LayerMask {
namespace {
const LayerTable& Table() {
    // Built on first use, so lookups work before a runtime exists.
    static const LayerTable defaults;
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->Layers() : defaults;
}
}  // namespace
int NameToLayer(std::string_view name) {
    return Table().NameToLayer(name);
}
std::string LayerToName(int layer) {
    return Table().LayerToName(layer);
}
uint32_t GetMask(std::initializer_list<std::string_view> names) {
    return Table().GetMask(names);
}
}  // namespace LayerMask

void to_json(nlohmann::json& j, const LayerMaskField& mask) {
    j = nlohmann::json::array();
    for (int layer = 0; layer < LayerTable::Count; ++layer) {
        if (!((mask.value >> layer) & 1u))
            continue;
        std::string name = LayerMask::LayerToName(layer);
        if (name.empty()) {
            // The number replaces the names gathered so far, since a partial list would lose the
            // bit. If layer 3 is unnamed, a mask with bits 0 and 3 is stored as 9. An empty mask
            // is stored as an empty list.
            j = mask.value;  // an unnamed layer has no name to store
            return;
        }
        j.push_back(name);
    }
}

void from_json(const nlohmann::json& j, LayerMaskField& mask) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // Keeps the low 32 bits, so -1 selects every layer.
        mask.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    if (!j.is_array()) {
        Log::Error("Layer mask: " + j.dump() + " is neither a list of layer names nor a number; no layers");
        mask.value = 0;
        return;
    }
    uint32_t bits = 0;
    for (const auto& item : j) {
        // Layer numbers stand for themselves, as a mask written for an unnamed layer stores them.
        int layer = -1;
        if (item.is_string())
            layer = LayerMask::NameToLayer(item.get<std::string>());
        else if (item.is_number_integer() && item.get<int64_t>() >= 0 && item.get<int64_t>() < LayerTable::Count)
            layer = static_cast<int>(item.get<int64_t>());
        // Only the bad item is dropped, unlike in the table's lists: "UI", an unknown name and 3
        // still give bits 5 and 3, a mask of 40.
        if (layer < 0) {
            Log::Error("Layer mask: unknown layer " + item.dump() + " skipped");
            continue;
        }
        bits |= 1u << layer;
    }
    mask.value = bits;
}

}  // namespace Korvel::Engine
