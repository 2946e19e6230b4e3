#pragma once

#include <string>

#include "platform/assets/AssetType.h"

namespace Korvel::Platform::Assets {

// Where one catalogued asset lives. `address` is the primary key: a string address and the asset-reference id
// (`guid`) of the same asset resolve to the same location and so share one cache entry.
struct ResourceLocation {
    std::string address;
    std::string guid;  // the asset-reference id; may be empty
    std::string path;  // relative to the data folder, checked by AddressRules
    AssetType type = AssetType::Binary;
    std::string sceneName;  // scenes only: the name the engine's scene manager knows it by
};

}  // namespace Korvel::Platform::Assets
