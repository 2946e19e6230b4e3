/*
 * Ties a listener to the hub controller it reaches through the backend manager. Without a manager
 * or controller, starting and stopping do nothing, and the attempt is not remembered.
 */
#include "game/backend/network/SignalRListener.h"

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Generic::NetworkBackend {

SignalRListenerBase::SignalRListenerBase(std::string eventName) : eventName(std::move(eventName)) {
    manager.Reset(::Korvel::Utilities::SharedContext::Get<NetworkBackendManager>());
}

SignalRListenerBase::ReceivedCallback SignalRListenerBase::GetOnReceivedEventCallbackAction() {
    std::weak_ptr<SignalRListenerBase> weak = weak_from_this();
    return [weak](const std::string& clientId, const std::string& data) {
        // The lock keeps the listener alive for the whole call, even if the callback drops its
        // last other holder.
        if (auto self = weak.lock()) {
            self->OnEventReceivedCallback(clientId, data);
        }
    };
}

NetworkBackendManager* SignalRListenerBase::Manager() {
    // Looked up again while none is held, so a listener may be constructed before the manager
    // exists.
    if (manager.Get() == nullptr) {
        manager.Reset(::Korvel::Utilities::SharedContext::Get<NetworkBackendManager>());
    }
    return manager.Get();
}

void SignalRListenerBase::StartListening() {
    if (NetworkBackendManager* owner = Manager(); owner != nullptr && owner->SignalRController() != nullptr) {
        // shared_from_this() throws unless a shared_ptr already owns the listener, so this cannot
        // run from a constructor.
        owner->SignalRController()->AddSignalREventListener(shared_from_this());
    }
}

void SignalRListenerBase::StopListening() {
    if (NetworkBackendManager* owner = Manager(); owner != nullptr && owner->SignalRController() != nullptr) {
        owner->SignalRController()->RemoveSignalREventListener(shared_from_this());
    }
}

}  // namespace Korvel::Generic::NetworkBackend
