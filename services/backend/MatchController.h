#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "Match" and "Reroll" endpoints:
// - Match/start (PlayerId, RoomId, RavoduzazId): the room's host starts a match of the room's participants; the
//   same room and match-service id again answer the same match.
// - Match/end (PlayerId, Data): stores the sender's score record for a match they took part in, once; the record
//   must be a score object whose sender is the PlayerId and whose nodes name only the match's participants. The
//   answer echoes the record's result nodes; no gold is credited here.
// - Reroll/hiding_object (PlayerId, MatchId, RavoduzazId): a participant pays the game data's cost of their next
//   roll of that match; the spending and the roll count land together or not at all.
namespace MatchController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
