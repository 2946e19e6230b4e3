#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/ResourceLocation.h"

namespace Korvel::Platform::Assets {

// The addressable catalogue: keys (addresses and asset-reference ids) to locations. Read from JSON:
//   {"entries": [{"address": "ui/Button", "guid": "0f3c...", "type": "prefab", "path":
//   "prefabs/ui/Button.prefab.json"},
//                {"address": "Login", "type": "scene", "path": "scenes/Login.scene.json", "scene": "Login"}, ...]}
// "guid" is optional; "scene" defaults to the address. A bad entry (unknown type, unsafe address or path, a key
// used twice) is skipped and reported; the others are kept. Main thread only.
class Catalog {
public:
    // Reads what it can; every skipped entry or document fault adds a line to `problems`.
    static Catalog Parse(std::string_view text, std::vector<std::string>& problems);

    // False (with the reason) when the location's keys or path are unsafe or a key is already taken.
    bool Add(ResourceLocation location, std::string* error = nullptr);

    // The location of an address or asset-reference id; nullptr (with the reason) for refused or unknown keys.
    const ResourceLocation* Locate(std::string_view key, std::string* error = nullptr) const;
    // The scene location whose engine scene name is `sceneName`, or nullptr.
    const ResourceLocation* FindScene(std::string_view sceneName) const;

    const std::vector<ResourceLocation>& Entries() const { return entries; }
    size_t size() const { return entries.size(); }

private:
    std::vector<ResourceLocation> entries;
    std::map<std::string, size_t, std::less<>> byKey;  // address and guid -> index in entries
    std::map<std::string, size_t, std::less<>> byScene;
};

}  // namespace Korvel::Platform::Assets
