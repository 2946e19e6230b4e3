#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rooms/wire/Transport.h"
#include "services/rooms/RoomHub.h"
#include "services/rooms/RoomWorker.h"

namespace Korvel::Services::Rooms {

// The room server: applications by id, the default lobby, rooms, and the shared clock, over one or more workers,
// each with its own transport (in-process loopback for tests, ENet/UDP for the service stack). A room's members
// may sit on different workers; the room's lock orders its messages, so every member sees one order.
// The clock is the server's monotonic time in seconds; ServerTime() counts from an epoch that restarts when a
// room is created while none is open, so the values the game narrows to floats stay small.
class RoomServer {
public:
    RoomServer(ServerSettings settings, Wire::Transport& transport, std::function<double()> clock);
    // One worker per transport (at most kMaxWorkers).
    RoomServer(ServerSettings settings, const std::vector<Wire::Transport*>& transports,
               std::function<double()> clock);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Start accepting traffic. Before Start and after Stop, Poll does nothing.
    void Start();
    // Closes every connection (disconnect by server) and removes every room. Workers driven by threads of their
    // own are stopped by those threads first.
    void Stop();
    bool IsRunning() const { return running; }

    // Drives every worker in turn from this thread, then lets each send what the others posted to it.
    void Poll();

    std::size_t WorkerCount() const { return workers.size(); }
    RoomWorker& Worker(std::size_t i) { return *workers[i]; }
    RoomHub& Hub() { return hub; }

    double ServerTime() const { return hub.ServerTime(); }
    std::size_t RoomCount() const { return hub.RoomCount(); }
    std::size_t ConnectionCount() const;
    const Room* FindRoom(const std::string& appId, const std::string& name) const;
    // The sum over the workers; read while no worker runs.
    ServerStats Stats() const;

private:
    RoomHub hub;
    std::vector<std::unique_ptr<RoomWorker>> workers;
    bool running = false;
};

}  // namespace Korvel::Services::Rooms
