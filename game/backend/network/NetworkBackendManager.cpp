#include "game/backend/network/NetworkBackendManager.h"

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Generic::NetworkBackend::NetworkBackendManager,
                            "Korvel.Generic.NetworkBackend.NetworkBackendManager")

namespace Korvel::Generic::NetworkBackend {

using ::Korvel::Utilities::SharedContext;

void NetworkBackendManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    SharedContext::Add<NetworkBackendManager>(this);
}

void NetworkBackendManager::OnDestroy() {
    if (SharedContext::Get<NetworkBackendManager>() == this)
        SharedContext::Remove<NetworkBackendManager>();
}

}  // namespace Korvel::Generic::NetworkBackend
