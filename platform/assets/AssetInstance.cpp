/*
 * Listeners run first, while a held handle still keeps the asset loaded.
 */
#include "platform/assets/AssetInstance.h"

namespace Korvel::Platform::Assets {

void AssetInstance::OnDestroy() {
    destroyed.Invoke(address, gameObject());
    handle.Release();
}

}  // namespace Korvel::Platform::Assets
