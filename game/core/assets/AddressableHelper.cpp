/*
 * Looks up an asset reference in the current runtime's catalogue and gives its address; as this is
 * a coroutine, its exceptions reach the caller through the task.
 */
#include "game/core/assets/AddressableHelper.h"

#include <stdexcept>

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Utilities {

Engine::Task<std::string> AddressableHelper::GetAssetReferenceAddress(AssetManagement::AssetReference reference) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        throw std::logic_error("GetAssetReferenceAddress needs a current runtime");
    std::string error;
    // Locate reports its reason through error, which is read only when no location came back.
    const auto* location = Platform::Assets::AssetSystem::Of(*runtime).Locate(reference.RuntimeKey(), &error);
    if (location == nullptr)
        throw std::runtime_error("No resource location for asset reference '" + reference.RuntimeKey() + "': " + error);
    co_return location->address;
}

}  // namespace Korvel::Hushling::Utilities
