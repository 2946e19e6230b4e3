#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "services/backend/BackendSettings.h"

namespace Korvel::Services::Backend {

// Runs the backend until `stopRequested` becomes true (checked every 50 ms), for the service program. Calls
// `onListening` with the bound port once it serves. Returns 0 after a clean stop, 1 when it could not start (the
// reason goes to the settings' logger, or to stderr when none is set).
int RunBackend(const BackendSettings& settings, const std::atomic<bool>& stopRequested,
               const std::function<void(uint16_t port)>& onListening = {});

}  // namespace Korvel::Services::Backend
