#pragma once

#include <memory>
#include <string>

#include "services/stack/ServiceStackSettings.h"

namespace Korvel::Services::Stack {

// The local service stack started in-process: the backend (HTTP, its own thread) and the room server (UDP, its
// own thread), both on 127.0.0.1. What the game starts when no service addresses are configured, what the
// hushling-services program runs, and what end-to-end tests use. Several stacks may run in one process on
// different ports.
//
// Start, Stop, IsRunning and Addresses are called from the owning thread.
class ServiceStack {
public:
    explicit ServiceStack(ServiceStackSettings settings);
    // Stops whatever runs.
    ~ServiceStack();
    ServiceStack(const ServiceStack&) = delete;
    ServiceStack& operator=(const ServiceStack&) = delete;

    // Starts every service, backend first. False, with the reason in `error` (which service, which address, why),
    // when the settings are refused or one service cannot start; the services already started are stopped
    // again, so nothing is left running. Starting a running stack does nothing and returns true.
    bool Start(std::string* error = nullptr);
    // Stops every service, room server first. Idempotent; safe on a stack that never started.
    void Stop();
    bool IsRunning() const;

    // The running services' addresses; all empty while stopped.
    ServiceAddresses Addresses() const;

    // The remote configuration served, changeable while the stack runs; null while stopped.
    Backend::Deployment* GetDeployment() const;

    // Whether this build includes the room server (it is an optional part of the build).
    static bool HasRoomServer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Services::Stack
