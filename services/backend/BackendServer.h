#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/backend/BackendSettings.h"

namespace Korvel::Services::Backend {

struct BackendContext;
class HubServer;

// The local backend: an HTTP/1.1 server answering the game's backend API with JSON envelopes, backed by SQLite.
// Start() opens the database, binds the port and serves on the configured I/O threads, each running the
// connections dealt to it, and one writer thread: the requests (one at a time per connection, while many
// connections stay open) are answered on the writer's answering strand, the only one that touches the database's
// connection, so every commit goes through it while the I/O threads go on serving sockets. The requests queued there are answered in batches of one transaction each, and
// every answer leaves only once its batch is committed, so nothing answered is lost when the process dies. A read
// that needs no ordering with the writes (the health answer) runs on its connection's thread on a reader of a
// file database. Stop() (or the destructor) ends it: open connections are dropped and the in-memory database is
// gone.
//
// Start, Stop, Port and RunOnServerThread are called from the owning thread, never from the server thread.
class BackendServer {
public:
    explicit BackendServer(BackendSettings settings);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // False (with the reason in `error` when given) when the database cannot be opened or the port not bound;
    // nothing is left running then. Starting a running server does nothing and returns true.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool IsRunning() const;

    // The bound port (the chosen one when the settings asked for 0); 0 while stopped.
    uint16_t Port() const;
    // "http://127.0.0.1:<port>" while running.
    std::string BaseUrl() const;

    // Runs `work` on the answering strand, between requests, and waits for it: how tests and tools look into the
    // database while the server runs. Returns false, without calling `work`, when the server is not running.
    bool RunOnServerThread(const std::function<void(BackendContext&)>& work);

    // The push hub on the same port while running (tests inject its faults through it); null while stopped.
    HubServer* Hub() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Services::Backend
