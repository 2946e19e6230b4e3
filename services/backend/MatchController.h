#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "Match" and "Reroll" endpoints:
// - Match/start (PlayerId, RoomId, RavoduzazId): the room's host starts a match of the room's participants; the
//   same room and match-service id again answer the same match.
// - Match/end (PlayerId, Data): a player's score report (the match's whole result table and his own score and
//   result), refused with "2000301" and the rule it breaks, writing nothing, unless: Data is at most 64 KiB; the
//   PlayerId is its sender; the match is one this backend started and the sender took part in it; the table's ids
//   are unique participants, no more than a room holds; the sender's node carries his score and result; one winner
//   team explains every node by the game data's score table, every gold follows its gold rule, the best scorer
//   and the order of the hider list follow the scores. A report that passes waits, its answer held, until reports
//   of more than half of the table's players carry the same table: that settles the match, and each report of it,
//   then or later, is accepted, the others refused. The match's settle window (BackendSettings::
//   matchSettleSeconds from its first report) refuses what still waits and closes the match unsettled. An
//   accepted report credits in one transaction: its row, the gold its score earns added to the wallet, a win or
//   loss counted; its answer is the settled table with the player's master level. A repeat of an accepted report
//   gets the same answer, a different one a refusal; neither credits. The backend learns teams from no one, so a
//   majority telling the same lie settles the match, and a table of the sender alone is its own majority.
// - Reroll/hiding_object (PlayerId, MatchId, RavoduzazId): a participant pays the game data's cost of their next
//   roll of that match; the spending and the roll count land together or not at all.
namespace MatchController {
void Register(Router& router, BackendContext& context);
// Refuses the waiting reports of matches whose settle window has passed. On the answering strand.
void SweepResults(BackendContext& context);
}

}  // namespace Korvel::Services::Backend
