#pragma once

#include <string>
#include <string_view>

namespace Korvel::AssetManagement {

// The serialisable handle to one catalogued asset that scene objects and game data store: its asset-reference id
// (the catalogue's "guid"). An empty id names nothing.
struct AssetReference {
    std::string assetGUID;

    const std::string& RuntimeKey() const { return assetGUID; }
    bool RuntimeKeyIsValid() const { return !assetGUID.empty(); }

    template <class V>
    void Members(V& v) {
        v("guid", assetGUID);
    }
    friend bool operator==(const AssetReference&, const AssetReference&) = default;
};

// The untyped key the asset manager passes on: a string address or an asset reference's id. Both resolve through
// the catalogue to the same primary key (the address), so either form reaches the same cache entry.
class AssetKey {
public:
    AssetKey() = default;
    AssetKey(std::string address) : text(std::move(address)) {}                  // NOLINT: a key stands in for its text
    AssetKey(std::string_view address) : text(address) {}                        // NOLINT
    AssetKey(const char* address) : text(address != nullptr ? address : "") {}   // NOLINT
    AssetKey(const AssetReference& reference) : text(reference.RuntimeKey()) {}  // NOLINT

    const std::string& Text() const { return text; }
    bool Empty() const { return text.empty(); }

private:
    std::string text;
};

}  // namespace Korvel::AssetManagement
