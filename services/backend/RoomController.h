#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "Room" endpoints but the queue (MatchQueue.h): create, join, leave, delete, sync_alive, migrate, list.
// Rooms have six-character ids (RoomStore) that join accepts in any letter case. The sender named by PlayerId (or
// HostId) must be a known player; leave, delete, sync_alive and migrate also need the sender in the room, and
// delete needs the host. Passwords are compared in constant time. A room whose last participant leaves is gone.
namespace RoomController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
