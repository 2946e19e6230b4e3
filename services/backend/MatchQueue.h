#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// GET /api/Room/queue (PlayerId, MapId): puts the player into the match queue of that map and answers the number
// of players queued ahead of them. Queuing is idempotent per player, since the game may repeat a GET: a player
// already queued keeps their place (a new map moves the entry to that map's queue at the same place in time).
//
// Grouping rule, per map, in queue order: as soon as max_player_per_room players wait, the first that many form
// a group; and when the longest-waiting player has waited default_matchmaking_wait_time seconds and at least
// min_player_per_room wait, all of them (up to the maximum) form a group. Both sizes come from the game data, so a
// run with ten players gives the stack a document that allows ten. A group becomes a fresh room (its first player
// the host, the game data's default character), leaves the queue in the same transaction, and is then handed to
// the push hub on the same port (each member's player group gets "MATCH_MAKING") and to the settings'
// MatchmakingPush. The rule runs after every queue request and on the server's sweep timer.
namespace MatchQueue {
void Register(Router& router, BackendContext& context);
// Forms every group the rule allows now; the server calls it from its sweep timer.
void Sweep(BackendContext& context);
}  // namespace MatchQueue

}  // namespace Korvel::Services::Backend
