#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/backend/BackendSettings.h"
#include "services/backend/Deployment.h"

namespace Korvel::Services::Stack {

// The one address the stack binds: it is local-only by design, so anything else is refused by ServiceStack::Start.
inline constexpr std::string_view kLoopbackAddress = "127.0.0.1";
// The room server's application id when the settings name none.
inline constexpr std::string_view kDefaultApplicationId = "hushling-local";

enum class StackLogLevel { Info, Warning, Error };
// Receives the log lines of every service of the stack. Called from the services' own threads (and from the
// thread calling Start/Stop), possibly at the same time: it must be thread-safe. Lines never carry secrets.
using StackLogger = std::function<void(StackLogLevel, std::string_view)>;

// What a ServiceStack starts with. Plain data, copied by the stack.
struct ServiceStackSettings {
    // Must be kLoopbackAddress.
    std::string bindAddress = std::string(kLoopbackAddress);
    // TCP port of the backend; 0 picks a free one.
    uint16_t backendPort = 0;
    // UDP port of the room server; 0 picks a free one.
    uint16_t roomsPort = 0;
    // Folder of the backend's database (created when missing). Empty: in memory, gone when the stack stops.
    std::string dataFolder;
    // The deployment access password the backend expects with a token request. A secret: never logged.
    std::string accessPassword = std::string(Backend::kLocalAccessPassword);
    // The application id the room server accepts (and the game must connect with). Must not be empty.
    std::string applicationId = std::string(kDefaultApplicationId);
    // Requests whose "client_version" header is below this dotted version (or absent) are refused; empty: every
    // version is served.
    std::string minimumClientVersion;
    // How long a match's score reports wait for more than half of its players to report the same result.
    double matchSettleSeconds = 5.0;
    // False: the backend alone.
    bool startRoomServer = true;
    // Worker threads of the room server, each with its own socket on the one port. The stack inside the game
    // needs one; 0: the machine's cores, at most 8 (the standalone program's default).
    std::size_t roomWorkers = 1;
    // The remote configuration and data documents the stack serves on the backend's port.
    Backend::DeploymentOptions deployment;
    // Empty: lines go to stderr.
    StackLogger logger;
};

// Where the running services are, as the game needs them. Empty strings and zero ports for a service that is
// not running.
struct ServiceAddresses {
    std::string backendBaseUrl;  // "http://127.0.0.1:<port>"
    uint16_t backendPort = 0;
    std::string roomsHost;  // "127.0.0.1"
    uint16_t roomsPort = 0;
    std::string applicationId;
};

}  // namespace Korvel::Services::Stack
