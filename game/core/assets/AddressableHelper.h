#pragma once

#include <string>

#include "game/core/assets/AssetKey.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Utilities {

// Turns an asset reference into the address the catalogue files it under (what scene loads and spawn messages
// send). Completes with an error when the catalogue does not know the reference. Main thread only.
class AddressableHelper {
public:
    static Engine::Task<std::string> GetAssetReferenceAddress(AssetManagement::AssetReference reference);
};

}  // namespace Korvel::Hushling::Utilities
