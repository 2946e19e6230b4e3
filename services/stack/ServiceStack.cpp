/*
 * Starts and stops the backend and, where built in and asked for, the room server as one unit.
 * Start checks the settings, loads the deployment, then starts the backend and the rooms; each
 * server's address goes into the deployment once its port is bound. When a step fails, Start takes
 * down whatever already runs, so no half-started stack remains. The backend pointer doubles as the
 * running state, and both servers log through one shared logger.
 */
#include "services/stack/ServiceStack.h"

#include <cstdio>
#include <utility>

#include "services/backend/BackendServer.h"
#include "services/backend/Deployment.h"

// The room server is an optional part of the build: CMake defines HUSHLING_STACK_HAS_ROOMS when the
// services_rooms target exists. Without it the stack runs the backend alone and reports no room address.
#if HUSHLING_STACK_HAS_ROOMS
#include "services/rooms/UdpRoomServer.h"
#endif

namespace Korvel::Services::Stack {

namespace {

void WriteToStderr(StackLogLevel level, std::string_view line) {
    const char* prefix = level == StackLogLevel::Error ? "error" : level == StackLogLevel::Warning ? "warning" : "info";
    // The view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "[services] %s: %.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

Backend::BackendSettings MakeBackendSettings(const ServiceStackSettings& settings, const StackLogger& log) {
    Backend::BackendSettings backend;
    backend.bindAddress = settings.bindAddress;
    backend.port = settings.backendPort;
    backend.dataFolder = settings.dataFolder;
    backend.accessPassword = settings.accessPassword;
    backend.minimumClientVersion = settings.minimumClientVersion;
    backend.matchSettleSeconds = settings.matchSettleSeconds;
    // The backend sizes rooms and matchmaking groups from the same game data the stack serves to the games.
    if (!settings.deployment.dataFolder.empty())
        backend.gameDataPath = settings.deployment.dataFolder + "/hushling-gamedata.json";
    // Captures a copy of the logger, so the callback does not depend on the caller's reference
    // staying valid.
    backend.logger = [log](Backend::BackendLogLevel level, std::string_view line) {
        const StackLogLevel mapped = level == Backend::BackendLogLevel::Error     ? StackLogLevel::Error
                                     : level == Backend::BackendLogLevel::Warning ? StackLogLevel::Warning
                                                                                  : StackLogLevel::Info;
        log(mapped, std::string("backend: ").append(line));
    };
    return backend;
}

// Used in start errors, where a requested port 0 is put in words because no real port is known.
std::string Endpoint(const std::string& address, uint16_t port) {
    return address + ":" + (port == 0 ? std::string("<any free port>") : std::to_string(port));
}

}  // namespace

struct ServiceStack::Impl {
    ServiceStackSettings settings;
    StackLogger log;
    std::unique_ptr<Backend::BackendServer> backend;
    std::shared_ptr<Backend::Deployment> deployment;
#if HUSHLING_STACK_HAS_ROOMS
    std::unique_ptr<Rooms::UdpRoomServer> rooms;
#endif

    bool CheckSettings(std::string& error) const {
        // Compared as text, so another spelling of the same address is refused too.
        if (settings.bindAddress != kLoopbackAddress) {
            error = "the service stack is local-only: it binds " + std::string(kLoopbackAddress) + ", not \"" +
                    settings.bindAddress + "\"";
            return false;
        }
        if (settings.applicationId.empty()) {
            error = "the room server needs an application id";
            return false;
        }
        return true;
    }

    // The deployment is loaded first because the backend receives it in its settings. On failure
    // both pointers are empty again, so Running stays false and a later Start begins afresh.
    bool StartBackend(std::string& error) {
        std::string reason;
        deployment = Backend::Deployment::Load(settings.deployment, reason);
        if (!deployment) {
            error = "the remote configuration could not be loaded: " + reason;
            return false;
        }
        Backend::BackendSettings backendSettings = MakeBackendSettings(settings, log);
        backendSettings.deployment = deployment;
        backend = std::make_unique<Backend::BackendServer>(std::move(backendSettings));
        if (!backend->Start(&reason)) {
            backend.reset();
            deployment.reset();
            error =
                "backend on " + Endpoint(settings.bindAddress, settings.backendPort) + " could not start: " + reason;
            return false;
        }
        // Has to follow the backend's start: with backendPort 0, the port to publish is known only
        // once it is bound.
        deployment->SetServiceAddress(settings.bindAddress, backend->Port());
        return true;
    }

    // Returns true without a server when the settings or the build leave it out, so the backend
    // keeps running; false means the UDP server itself could not start.
    bool StartRooms(std::string& error) {
        if (!settings.startRoomServer) {
            return true;
        }
#if HUSHLING_STACK_HAS_ROOMS
        Rooms::UdpServerOptions options;
        options.address = settings.bindAddress;
        options.port = settings.roomsPort;
        options.workers = settings.roomWorkers == 0 ? Rooms::DefaultRoomWorkers() : settings.roomWorkers;
        options.settings.appIds = {settings.applicationId};
        options.settings.log = [log = log](Platform::Rooms::LogLevel level, std::string_view line) {
            if (level == Platform::Rooms::LogLevel::Debug) {
                return;  // per-message detail; too chatty for the stack's log
            }
            const StackLogLevel mapped = level == Platform::Rooms::LogLevel::Error     ? StackLogLevel::Error
                                         : level == Platform::Rooms::LogLevel::Warning ? StackLogLevel::Warning
                                                                                       : StackLogLevel::Info;
            log(mapped, std::string("rooms: ").append(line));
        };
        std::string reason;
        rooms = Rooms::UdpRoomServer::Start(std::move(options), reason);
        if (!rooms) {
            error =
                "room server on " + Endpoint(settings.bindAddress, settings.roomsPort) + " could not start: " + reason;
            return false;
        }
        // StartBackend has run by now, so the deployment exists and can be told the port really
        // bound.
        if (deployment)
            deployment->SetRoomServerAddress(settings.bindAddress, rooms->Port());
        return true;
#else
        // Optional hook: this build has no room server; the backend runs alone and no room address is reported.
        log(StackLogLevel::Warning, "this build has no room server; starting the backend alone");
        (void)error;
        return true;
#endif
    }

    // Works from a partly started state, since each server is stopped only if it exists. Rooms go
    // first, the reverse of starting, and the deployment is released after the backend that was
    // given it.
    void StopAll() {
#if HUSHLING_STACK_HAS_ROOMS
        if (rooms) {
            rooms->Stop();
            rooms.reset();
        }
#endif
        if (backend) {
            backend->Stop();
            backend.reset();
            deployment.reset();
            log(StackLogLevel::Info, "backend stopped");
        }
    }

    bool Running() const {
        return backend != nullptr;
    }
};

ServiceStack::ServiceStack(ServiceStackSettings settings) : impl(std::make_unique<Impl>()) {
    // Read before the move below, which leaves settings.logger unspecified. An empty logger falls
    // back to stderr, so log can be called without a check.
    impl->log = settings.logger ? settings.logger : StackLogger(WriteToStderr);
    impl->settings = std::move(settings);
}

ServiceStack::~ServiceStack() {
    Stop();
}

bool ServiceStack::Start(std::string* error) {
    if (impl->Running()) {
        return true;
    }
    std::string reason;
    // Evaluation ends at the first false, so reason holds that step's message and no later step
    // runs.
    const bool started = impl->CheckSettings(reason) && impl->StartBackend(reason) && impl->StartRooms(reason);
    if (!started) {
        // If the room port is taken, for example, the backend is already running here and is
        // stopped again.
        impl->StopAll();
        impl->log(StackLogLevel::Error, "service stack could not start: " + reason);
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    return true;
}

// Does nothing when the stack is already stopped or never started, so the destructor can call it
// unconditionally.
void ServiceStack::Stop() {
    impl->StopAll();
}

bool ServiceStack::IsRunning() const {
    return impl->Running();
}

// Ports come from the running servers, not the settings, so a requested 0 shows as the real port.
// A server that is not running leaves its fields at their defaults.
ServiceAddresses ServiceStack::Addresses() const {
    ServiceAddresses addresses;
    if (impl->backend) {
        addresses.backendBaseUrl = impl->backend->BaseUrl();
        addresses.backendPort = impl->backend->Port();
    }
#if HUSHLING_STACK_HAS_ROOMS
    if (impl->rooms) {
        addresses.roomsHost = impl->settings.bindAddress;
        addresses.roomsPort = impl->rooms->Port();
        addresses.applicationId = impl->settings.applicationId;
    }
#endif
    return addresses;
}

// The pointer is borrowed and null while stopped. StopAll drops the stack's reference, so fetch it
// again after a restart instead of keeping it.
Backend::Deployment* ServiceStack::GetDeployment() const {
    return impl->deployment.get();
}

bool ServiceStack::HasRoomServer() {
    return HUSHLING_STACK_HAS_ROOMS != 0;
}

}  // namespace Korvel::Services::Stack
