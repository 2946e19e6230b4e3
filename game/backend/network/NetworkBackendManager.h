#pragma once

#include "platform/engine/Component.h"

namespace Korvel::Generic::NetworkBackend {

// The backend request queue (registered while it exists). This first form has no requests to send; the backend
// issue gives it the queue, the transport and its events.
class NetworkBackendManager final : public Engine::Component {
public:
    // Drops every queued and running request without calling their callbacks.
    void ClearAllRequests() { ++clearCount; }
    int ClearCount() const { return clearCount; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int clearCount = 0;
};

}  // namespace Korvel::Generic::NetworkBackend
