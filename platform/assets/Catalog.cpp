/*
 * Turns catalogue JSON into an index of locations and answers lookups by key or scene name. Parse
 * checks the JSON shape of each entry and hands it to Add, which checks the values and fills the
 * containers. Both maps store positions in the entries vector, so entries may be appended but not
 * removed or reordered. The lookups return pointers into that vector, and these stay valid only
 * until a later Add makes it grow.
 */
#include "platform/assets/Catalog.h"

#include <nlohmann/json.hpp>

#include "platform/assets/AddressRules.h"

namespace Korvel::Platform::Assets {

namespace {
// Absent and null members both read as empty. wrongShape is set but never cleared, so the caller
// can read several members and test the flag once.
std::string StringMember(const nlohmann::json& object, const char* name, bool& wrongShape) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string()) {
        wrongShape = true;
        return {};
    }
    return it->get<std::string>();
}
}  // namespace

Catalog Catalog::Parse(std::string_view text, std::vector<std::string>& problems) {
    Catalog catalog;
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        problems.push_back("the catalogue is not valid JSON");
        return catalog;
    }
    if (!document.is_object() || !document.contains("entries") || !document["entries"].is_array()) {
        problems.push_back("the catalogue has no \"entries\" array");
        return catalog;
    }
    size_t index = 0;
    for (const auto& item : document["entries"]) {
        // The index advances before any check, so skipped entries count too and the reported
        // number is the position in the array, from 0.
        std::string where = "catalogue entry " + std::to_string(index++);
        if (!item.is_object()) {
            problems.push_back(where + " is not an object");
            continue;
        }
        bool wrongShape = false;
        ResourceLocation location;
        location.address = StringMember(item, "address", wrongShape);
        location.guid = StringMember(item, "guid", wrongShape);
        location.path = StringMember(item, "path", wrongShape);
        location.sceneName = StringMember(item, "scene", wrongShape);
        std::string typeName = StringMember(item, "type", wrongShape);
        if (wrongShape) {
            problems.push_back(where + " has a member that is not a string");
            continue;
        }
        auto type = ParseAssetType(typeName);
        if (!type) {
            // A missing type reads as an empty name and ends up here too. At most 32 bytes are
            // quoted, which keeps the message short.
            problems.push_back(where + " has an unknown type '" + typeName.substr(0, 32) + "'");
            continue;
        }
        location.type = *type;
        if (location.type == AssetType::Scene && location.sceneName.empty())
            location.sceneName = location.address;
        std::string error;
        if (!catalog.Add(std::move(location), &error))
            problems.push_back(where + ": " + error);
    }
    return catalog;
}

// All checks come before the first change, so a refused location leaves the catalogue as it was.
bool Catalog::Add(ResourceLocation location, std::string* error) {
    auto fail = [&](std::string message) {
        if (error != nullptr)
            *error = std::move(message);
        return false;
    };
    if (auto problem = AddressRules::Check(location.address))
        return fail(*problem);
    if (!location.guid.empty())
        if (auto problem = AddressRules::Check(location.guid))
            return fail("asset-reference id: " + *problem);
    if (auto problem = AddressRules::Check(location.path))
        return fail("path: " + *problem);
    if (location.type == AssetType::Any)
        return fail("address '" + location.address + "' has no concrete type");
    if (location.type == AssetType::Scene) {
        if (location.sceneName.empty())
            location.sceneName = location.address;
        if (auto problem = AddressRules::Check(location.sceneName))
            return fail("scene name: " + *problem);
        if (byScene.count(location.sceneName) != 0)
            return fail("scene name '" + location.sceneName + "' is catalogued twice");
    }
    if (byKey.count(location.address) != 0)
        return fail("key '" + location.address + "' is catalogued twice");
    // The guid is compared with the entry's own address separately, because that address is not in
    // byKey yet.
    if (!location.guid.empty() && (byKey.count(location.guid) != 0 || location.guid == location.address))
        return fail("key '" + location.guid + "' is catalogued twice");

    // Taken before the append: with three entries stored, the new one gets index 3. The maps copy
    // their strings first, since the move below gives up the location's contents.
    size_t index = entries.size();
    byKey.emplace(location.address, index);
    if (!location.guid.empty())
        byKey.emplace(location.guid, index);
    if (location.type == AssetType::Scene)
        byScene.emplace(location.sceneName, index);
    entries.push_back(std::move(location));
    return true;
}

const ResourceLocation* Catalog::Locate(std::string_view key, std::string* error) const {
    if (auto problem = AddressRules::Check(key)) {
        if (error != nullptr)
            *error = *problem;
        return nullptr;
    }
    auto it = byKey.find(key);
    if (it == byKey.end()) {
        if (error != nullptr)
            *error = "no asset is catalogued under '" + std::string(key) + "'";
        return nullptr;
    }
    return &entries[it->second];
}

const ResourceLocation* Catalog::FindScene(std::string_view sceneName) const {
    auto it = byScene.find(sceneName);
    return it == byScene.end() ? nullptr : &entries[it->second];
}

}  // namespace Korvel::Platform::Assets
