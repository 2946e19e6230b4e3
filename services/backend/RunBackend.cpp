/*
 * Runs a backend server on the calling thread's time: it starts the server, reports the port,
 * sleeps until the stop flag is set and then stops the server.
 */
#include "services/backend/RunBackend.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "services/backend/BackendServer.h"

namespace Korvel::Services::Backend {

int RunBackend(const BackendSettings& settings, const std::atomic<bool>& stopRequested,
               const std::function<void(uint16_t port)>& onListening) {
    BackendServer server(settings);
    std::string error;
    if (!server.Start(&error)) {
        const std::string line = "Backend could not start: " + error;
        if (settings.logger) {
            settings.logger(BackendLogLevel::Error, line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        return 1;
    }
    // The callback runs on this thread before the wait begins, so the stop flag is not looked at
    // until it returns.
    if (onListening) {
        onListening(server.Port());
    }
    while (!stopRequested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.Stop();
    return 0;
}

}  // namespace Korvel::Services::Backend
