/*
 * Starts matches, lets the players' own reports decide the result, pays out gold and charges for
 * rerolls. A start copies the room's participants into the match, and those rows later decide who
 * may report or reroll. An end report that passes the checks waits in memory, grouped by the text
 * of its result table, until one table has a majority; Settle then records that table and credits
 * its reports. Waiting reports live in `context.matchResults`, which Register creates, while
 * decisions and accepted reports live in the database. An expired wait is closed by the next
 * report that reaches it or by SweepResults.
 */
#include "services/backend/MatchController.h"

#include <algorithm>

#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/FieldReader.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/MatchResults.h"
#include "services/backend/PlayerStore.h"
#include "services/backend/RoomStore.h"
#include "services/backend/Router.h"

namespace Korvel::Services::Backend {

namespace {

// A score record is small; anything far larger is no score record.
constexpr size_t kMaxScoreRecordBytes = 64 * 1024;

// Logs the failure under the endpoint's name and builds the refusal, so the player gets a general
// message while the log says which request lost its write.
BackendReply StoreFailed(BackendContext& context, std::string_view name, std::string_view code) {
    context.Log(BackendLogLevel::Error, std::string(name) + ": the database refused the write");
    return Refusal(context, name, code, "The request could not be stored.");
}

struct MatchRow {
    std::string id;
    std::string roomId;
    int64_t createdAt = 0;
};

// Returns nullopt for an unknown id. The id itself is not selected but copied from the argument,
// so the row is complete without a third column.
std::optional<MatchRow> FindMatch(BackendDatabase& database, std::string_view matchId) {
    Statement select(database, "SELECT room_id, created_at FROM matches WHERE id = ?1");
    select.Bind(1, matchId);
    if (!select.Step()) {
        return std::nullopt;
    }
    return MatchRow{std::string(matchId), select.ColumnText(0), select.ColumnInt(1)};
}

// Tells two cases apart that a plain number would merge: nullopt means the player has no row in
// this match, while 0 means a participant who has not rerolled yet.
std::optional<int64_t> MatchRerolls(BackendDatabase& database, std::string_view matchId, std::string_view playerId) {
    Statement select(database, "SELECT rerolls FROM match_participants WHERE match_id = ?1 AND player_id = ?2");
    select.Bind(1, matchId).Bind(2, playerId);
    if (!select.Step()) {
        return std::nullopt;
    }
    return select.ColumnInt(0);
}

// Builds the answer for a new match and for a repeated start alike, so both give the same id and
// creation time. The room is read afresh, so its part shows the room as it is now, and it is null
// when the room can no longer be found.
BackendReply MatchAnswer(BackendContext& context, const MatchRow& match) {
    nlohmann::ordered_json model;
    model["Id"] = match.id;
    model["CreatedDate"] = PlayerStore::IsoTime(match.createdAt);
    const std::optional<RoomStore::RoomRow> room = RoomStore::Find(context.database, match.roomId);
    model["Room"] = room ? RoomStore::RoomModel(context.database, *room) : nlohmann::ordered_json();
    return Envelope::Success("start", std::move(model), context.NowMillis());
}

BackendReply Start(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> typedRoom = fields.Id("RoomId");
    const std::optional<std::string> teamfightId = fields.Id("RavoduzazId");
    // The optionals above are dereferenced without further tests below, so this check has to stay
    // ahead of their first use.
    if (fields.Failed()) {
        return Refusal(context, "start", ErrorCodes::kStartMatch, fields.Error());
    }
    BackendDatabase& database = context.database;
    const std::optional<std::string> roomId = RoomStore::NormaliseRoomId(*typedRoom);
    // An id that cannot be normalised and an id with no room behind it end in the same refusal.
    const std::optional<RoomStore::RoomRow> room = roomId ? RoomStore::Find(database, *roomId) : std::nullopt;
    if (!room) {
        return Refusal(context, "start", ErrorCodes::kRoomNotFound, "No room has this id.");
    }
    if (room->hostPlayerId != *playerId) {
        return Refusal(context, "start", ErrorCodes::kStartMatch, "Only the room's host may start its match.");
    }
    {
        // A start repeated for the same room and RavoduzazId returns the match already stored
        // instead of inserting a second one. It comes after the host check, so a player who is not
        // the host is refused even when the match exists.
        Statement existing(database, "SELECT id FROM matches WHERE room_id = ?1 AND teamfight_id = ?2");
        existing.Bind(1, room->id).Bind(2, *teamfightId);
        if (existing.Step()) {
            return MatchAnswer(context, *FindMatch(database, existing.ColumnText(0)));
        }
    }
    const MatchRow match{PlayerStore::NewPlayerId(), room->id, context.NowSeconds()};
    Transaction transaction(database);
    // From here `stored` carries the outcome from step to step: once it is false the remaining
    // writes are skipped and Commit is not reached, so a match without participants or without its
    // room flag is not kept. An empty generated id counts as a failure too.
    bool stored = transaction.Began() && !match.id.empty();
    if (stored) {
        Statement insert(database,
                         "INSERT INTO matches (id, room_id, teamfight_id, started_by, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
        stored = insert.Bind(1, match.id).Bind(2, room->id).Bind(3, *teamfightId).Bind(4, *playerId)
                     .Bind(5, match.createdAt)
                     .Run();
    }
    if (stored) {
        // Takes a snapshot of who is in the room at the start. Later checks read these rows and
        // not the room's, so joining or leaving the room afterwards does not change who may
        // report. End treats a match with no rows here as one that was not started.
        Statement copy(database,
                       "INSERT INTO match_participants (match_id, player_id) "
                       "SELECT ?1, player_id FROM participants WHERE room_id = ?2");
        stored = copy.Bind(1, match.id).Bind(2, room->id).Run();
    }
    if (stored) {
        Statement update(database, "UPDATE rooms SET is_match_started = 1 WHERE id = ?1");
        stored = update.Bind(1, room->id).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "start", ErrorCodes::kStartMatch);
    }
    return MatchAnswer(context, match);
}

// A refusal of Match/end: the rule broken, also as the answer's one validation message.
BackendReply ResultRefusal(BackendContext& context, std::string_view code, std::string_view rule) {
    BackendReply reply = Refusal(context, "end", code, rule);
    // The doubled braces make the JSON library build an object with one key, and array() makes the
    // value a list even though it holds a single message.
    reply.body["Data"] = {{"ValidationMessages", nlohmann::ordered_json::array({std::string(rule)})}};
    return reply;
}

BackendReply RuleRefusal(BackendContext& context, std::string_view rule) {
    return ResultRefusal(context, ErrorCodes::kScoreValidation, rule);
}

// Gives an empty list both for an unknown match and for one without participants; End relies on
// that to refuse unknown ids without a separate lookup.
std::vector<std::string> MatchParticipants(BackendDatabase& database, std::string_view matchId) {
    std::vector<std::string> players;
    Statement select(database, "SELECT player_id FROM match_participants WHERE match_id = ?1");
    select.Bind(1, matchId);
    while (select.Step()) {
        players.push_back(select.ColumnText(0));
    }
    return players;
}

// The table rules that need the match: ids unique, every one a participant, no more than a room holds; the
// sender's own node carrying his score and result.
std::string CheckAgainstMatch(const ScoreReport& report, const std::vector<std::string>& participants,
                              int maxPlayers) {
    // Collects the seeker, if the table has one, and all hiders into one list, so that the rules
    // below count and compare them together.
    std::vector<std::string> ids;
    if (report.seekerNode) {
        ids.push_back(report.seekerNode->playerId);
    }
    for (const ResultNode& node : report.hiderNodeList) {
        ids.push_back(node.playerId);
    }
    // Sorting puts equal ids next to each other, which is what adjacent_find needs to notice a
    // duplicate. The check also covers a seeker who is listed again among the hiders.
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return "The table names a player twice.";
    }
    if (std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
            return std::find(participants.begin(), participants.end(), id) == participants.end();
        })) {
        return "The table names a player who did not take part in this match.";
    }
    // The limit is raised to at least 0 before the cast, because a negative int turned into size_t
    // would become a huge number and let any table through.
    if (ids.size() > static_cast<size_t>(std::max(maxPlayers, 0))) {
        return "The table holds more players than a room.";
    }
    // Credit dereferences the sender's node without a test, so a report must have passed this
    // check before it is credited or left waiting.
    const ResultNode* own = report.NodeOf(report.senderId);
    if (own == nullptr) {
        return "The table has no node of the sender.";
    }
    // Result counts the other way round from the win flag: a winning node needs Result 0 and a
    // losing node Result 1. A node with win set and a report with Result 1 is therefore refused.
    if (own->score != report.score || (own->win ? 0 : 1) != report.result) {
        return "The sender's Score and Result differ from his own node.";
    }
    return {};
}

// What a match's reports settled on: the table's text, or an empty text when they did not agree in time.
std::optional<std::string> Decided(BackendDatabase& database, std::string_view matchId) {
    Statement select(database, "SELECT settled, result_table FROM match_results WHERE match_id = ?1");
    select.Bind(1, matchId);
    if (!select.Step()) {
        return std::nullopt;
    }
    // Callers have three cases to tell apart: nullopt is a match still undecided, an empty text
    // one closed without agreement, and any other text the agreed table. A real table is JSON text
    // and so cannot be empty.
    return select.ColumnInt(0) != 0 ? select.ColumnText(1) : std::string();
}

// Writes the row that ends the reporting phase of a match. Both callers run it inside a
// transaction of their own and must commit it. An unsettled match is stored with an empty table.
bool Decide(BackendContext& context, std::string_view matchId, bool settled, std::string_view table) {
    Statement insert(context.database,
                     "INSERT INTO match_results (match_id, settled, result_table, decided_at) VALUES (?1, ?2, ?3, ?4)");
    return insert.Bind(1, matchId).Bind(2, settled ? 1 : 0).Bind(3, table).Bind(4, context.NowSeconds()).Run();
}

constexpr std::string_view kUnconfirmed = "The other players did not confirm this result in time.";
constexpr std::string_view kDisagrees = "The report differs from the result the players of this match agreed on.";

// Accepts one report of the settled table in a transaction of its own: the report row with its answer, the gold the
// score earns by the game data added to the wallet, a win or a loss counted. The answer is the table with the
// player's stored master level; a failure on the way keeps nothing and refuses the report.
// The answer of an accepted report: the settled table with the player's master level.
BackendReply Accepted(BackendContext& context, nlohmann::ordered_json table, int64_t masterLevel) {
    // These two keys go into the answer alone. The text that reports are compared by is made
    // without them, because the master level belongs to one player and would keep equal tables
    // from matching.
    table["ValidationMessages"] = nlohmann::ordered_json::array();
    table["MasterLevel"] = masterLevel;
    return Envelope::Success("end", std::move(table), context.NowMillis());
}

// Expects a report that has passed End's checks and a loaded score table, as it dereferences both
// the sender's node and the score config. It runs inside Settle's transaction for the reports that
// settle a match, and on its own for one that arrives after the settling.
BackendReply Credit(BackendContext& context, const ScoreReport& report) {
    BackendDatabase& database = context.database;
    const ResultNode& node = *report.NodeOf(report.senderId);
    const int64_t gold = context.catalogue.scoreConfig->Gold(node.score);
    Transaction transaction(database);
    // The win or loss counted, which also tells the player's master level (and that he still exists).
    std::optional<int64_t> masterLevel;
    if (transaction.Began()) {
        Statement count(database,
                        node.win ? "UPDATE players SET match_win = match_win + 1 WHERE id = ?1 RETURNING master_level"
                                 : "UPDATE players SET match_lose = match_lose + 1 WHERE id = ?1 RETURNING master_level");
        // The update comes first because its RETURNING clause supplies the level needed for the
        // report row. No returned row means that the player does not exist, which leaves
        // `masterLevel` empty and stops the writes below.
        if (count.Bind(1, report.senderId).Step()) {
            masterLevel = count.ColumnInt(0);
        }
        // The second Step runs the statement to its end. It should find no further row; if it
        // finds one or the statement failed, the level is dropped and the whole credit is given
        // up.
        if (count.Step() || count.Failed()) {
            masterLevel.reset();
        }
    }
    bool stored = masterLevel.has_value();
    if (stored) {
        Statement insert(database,
                         "INSERT INTO reports (match_id, player_id, data, received_at, gold, won, master_level) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // The level is stored with the report so that a repeat can be answered with the level of
        // that moment, even if the player has risen since. Negative gold is recorded as 0, and the
        // wallet step below is then skipped.
        stored = insert.Bind(1, report.matchId).Bind(2, report.senderId).Bind(3, report.SenderPart())
                     .Bind(4, context.NowSeconds()).Bind(5, gold > 0 ? gold : 0).Bind(6, node.win ? 1 : 0)
                     .Bind(7, *masterLevel)
                     .Run();
    }
    if (stored && gold > 0) {
        // The first gold a player earns creates the wallet row and later gold is added to it: with
        // 30 stored and 12 earned, the row becomes 42.
        Statement add(database,
                      "INSERT INTO wallets (player_id, currency, amount) VALUES (?1, 'Gold', ?2) "
                      "ON CONFLICT (player_id, currency) DO UPDATE SET amount = amount + excluded.amount");
        stored = add.Bind(1, report.senderId).Bind(2, gold).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "end", ErrorCodes::kEndMatch);
    }
    return Accepted(context, report.Table(), *masterLevel);
}

// Gives each held answer once what the reply rests on is committed (never, when that write is lost).
void GiveAfterCommit(BackendDatabase& database, std::vector<std::shared_ptr<HeldReply>> held, BackendReply reply) {
    // The callback can run after this function has returned, so it owns the held replies and the
    // answer instead of referring to them.
    database.AfterCommit([held = std::move(held), reply = std::move(reply)] {
        for (const std::shared_ptr<HeldReply>& waiting : held) {
            waiting->Give(reply);
        }
    });
}

// Ends the wait of a match whose settle window has passed: what waits is refused and the match closes unsettled.
void CloseUnsettled(BackendContext& context, std::map<std::string, MatchResults::Pending, std::less<>>::iterator at) {
    // The reports are moved out and the id copied before the erase, because erasing destroys the
    // entry and its key. The caller's iterator is invalid afterwards too.
    MatchResults::Pending pending = std::move(at->second);
    const std::string matchId = at->first;
    context.matchResults->pending.erase(at);
    Transaction transaction(context.database);
    if (!transaction.Began() || !Decide(context, matchId, false, "") || !transaction.Commit()) {
        context.Log(BackendLogLevel::Error, "end: the database refused to close match " + matchId);
    }
    // The waiting players are refused even if the closing row could not be written. In that case
    // the match has no decision in the database, and a later report opens a new wait for it.
    const BackendReply refusal = RuleRefusal(context, kUnconfirmed);
    for (auto& [table, reports] : pending.groups) {
        for (MatchResults::Waiting& waiting : reports) {
            for (const std::shared_ptr<HeldReply>& held : waiting.held) {
                held->Give(refusal);
            }
        }
    }
}

bool WindowPassed(const BackendContext& context, const MatchResults::Pending& pending) {
    // Converts seconds to milliseconds: 2.5 becomes 2500, so a match first reported at 10000 has
    // passed its window at 12500 exactly. A negative setting counts as 0, which means the window
    // has passed at once.
    const auto window = static_cast<int64_t>(std::max(context.settings.matchSettleSeconds, 0.0) * 1000.0);
    return context.NowMillis() - pending.firstReportMillis >= window;
}

// Settles `matchId` on the table of `group`, which more than half of its players have reported: each of them is
// credited, the other waiting reports refused. `report` is the one that completed the majority; its answer is
// returned, the others' go to their held requests.
BackendReply Settle(BackendContext& context, const std::string& matchId, const std::string& table,
                    const ScoreReport& report) {
    // The entry must exist, since the iterator is used without a test; End finds or creates it
    // just before the call. It is taken out of the map here, so any reference End still holds into
    // it is dead after this call.
    auto at = context.matchResults->pending.find(matchId);
    MatchResults::Pending pending = std::move(at->second);
    context.matchResults->pending.erase(at);
    // The settling and every credit of it commit together; each credit is a transaction of its own inside, which a
    // failure rolls back alone.
    std::vector<std::pair<std::vector<std::shared_ptr<HeldReply>>, BackendReply>> credited;
    BackendReply answer;
    {
        Transaction transaction(context.database);
        if (!transaction.Began() || !Decide(context, matchId, true, table)) {
            // Nothing settled: the reports wait on, and their window refuses them when no settling lands.
            context.matchResults->pending.emplace(matchId, std::move(pending));
            return StoreFailed(context, "end", ErrorCodes::kEndMatch);
        }
        for (auto& [key, reports] : pending.groups) {
            if (key != table) {
                continue;
            }
            for (MatchResults::Waiting& waiting : reports) {
                // A credit that fails leaves its refusal in the pair and does not undo the
                // settling. That player can send the report again: End then finds the match
                // settled on the same table and credits it directly.
                credited.emplace_back(std::move(waiting.held), Credit(context, waiting.report));
            }
        }
        // The completing report was not added to the waiting group, so it has to be credited
        // separately. Its answer goes back through the return value because its request is not
        // held.
        answer = Credit(context, report);
        if (!transaction.Commit()) {
            // Nothing of it is kept: every report of the match is told so, and may come again.
            const BackendReply failed = StoreFailed(context, "end", ErrorCodes::kEndMatch);
            for (auto& [held, reply] : credited) {
                reply = failed;
            }
            for (auto& [key, reports] : pending.groups) {
                for (MatchResults::Waiting& waiting : reports) {
                    credited.emplace_back(std::move(waiting.held), failed);
                }
            }
            // The replies are given directly here, not through AfterCommit, because the commit
            // they would wait for has just failed.
            for (auto& [held, reply] : credited) {
                for (const std::shared_ptr<HeldReply>& waiting : held) {
                    waiting->Give(reply);
                }
            }
            return failed;
        }
    }
    for (auto& [held, reply] : credited) {
        GiveAfterCommit(context.database, std::move(held), std::move(reply));
    }
    const BackendReply refusal = RuleRefusal(context, kDisagrees);
    for (auto& [key, reports] : pending.groups) {
        // The agreeing group is passed over because its held replies were already moved into
        // `credited`.
        if (key == table) {
            continue;
        }
        for (MatchResults::Waiting& waiting : reports) {
            for (const std::shared_ptr<HeldReply>& held : waiting.held) {
                held->Give(refusal);
            }
        }
    }
    return answer;
}

// Checks the report in stages, first the fields, then the match and its participants, then the
// table, and looks at what has been decided or is waiting only when all of them pass. The outcome
// is an immediate answer or a held one that Settle or CloseUnsettled gives later.
BackendReply End(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> data = fields.Text("Data", kMaxScoreRecordBytes);
    if (fields.Failed()) {
        return RuleRefusal(context, fields.Error());
    }
    if (!context.catalogue.scoreConfig) {
        return ResultRefusal(context, ErrorCodes::kEndMatch, "The game data has no score table.");
    }
    std::string problem;
    const std::optional<ScoreReport> report = ParseScoreReport(*data, problem);
    if (!report) {
        return RuleRefusal(context, problem);
    }
    if (report->senderId != *playerId) {
        return RuleRefusal(context, "PlayerId is not the report's SenderId.");
    }
    BackendDatabase& database = context.database;
    // Every match this backend started has its participants: none, no such match.
    const std::vector<std::string> participants = MatchParticipants(database, report->matchId);
    if (participants.empty()) {
        return RuleRefusal(context, "No match of this id was started.");
    }
    if (std::find(participants.begin(), participants.end(), *playerId) == participants.end()) {
        return RuleRefusal(context, "The sender did not take part in this match.");
    }
    problem = CheckAgainstMatch(*report, participants, context.catalogue.maxPlayersPerRoom);
    // An empty `problem` means that no rule has been broken so far. The score rules are checked
    // only after the match rules pass, so the player is told of the first broken rule alone.
    if (problem.empty()) {
        problem = CheckResultTable(*report, *context.catalogue.scoreConfig);
    }
    if (!problem.empty()) {
        return RuleRefusal(context, problem);
    }

    // This text is the key of the waiting groups and also what is stored as the agreed result, so
    // two reports agree only when their texts are identical. The replace handler swaps invalid
    // UTF-8 for a substitute character, where the default handler would throw.
    const std::string table =
        report->Table().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // A player's report is accepted once: a repeat gets the first answer when it is the same report.
    {
        Statement existing(database,
                           "SELECT reports.data, reports.master_level, match_results.result_table FROM reports "
                           "LEFT JOIN match_results ON match_results.match_id = reports.match_id "
                           "WHERE reports.match_id = ?1 AND reports.player_id = ?2");
        existing.Bind(1, report->matchId).Bind(2, *playerId);
        if (existing.Step()) {
            // A repeat has to match the stored report in the sender's own part and in the table,
            // and needs a stored level to answer with. This test stands before the look at decided
            // matches so that an accepted report does not reach Credit again.
            if (existing.ColumnText(0) != report->SenderPart() || existing.ColumnIsNull(1) ||
                existing.ColumnText(2) != table) {
                return RuleRefusal(context, "This player's report of this match was accepted with another result.");
            }
            return Accepted(context, report->Table(), existing.ColumnInt(1));
        }
    }
    MatchResults& results = *context.matchResults;
    auto pending = results.pending.find(report->matchId);
    // An expired wait is closed before the decision is read, so this report already meets the
    // closed match and cannot complete a majority after the deadline. CloseUnsettled erases the
    // entry, hence the iterator is reset.
    if (pending != results.pending.end() && WindowPassed(context, pending->second)) {
        CloseUnsettled(context, pending);
        pending = results.pending.end();
    }
    if (const std::optional<std::string> decided = Decided(database, report->matchId)) {
        if (decided->empty()) {
            return RuleRefusal(context, kUnconfirmed);
        }
        if (*decided != table) {
            return RuleRefusal(context, kDisagrees);
        }
        // The match is already settled on this table, so there is no one to wait for and the late
        // report is credited at once.
        return Credit(context, *report);
    }
    // The first report to wait opens the entry and fixes the start of the settle window; later
    // reports do not extend it.
    if (pending == results.pending.end()) {
        pending = results.pending.emplace(report->matchId, MatchResults::Pending{context.NowMillis(), {}}).first;
    }
    const auto held = std::make_shared<HeldReply>();
    if (MatchResults::Waiting* waiting = pending->second.Find(*playerId)) {
        // The same report sent again while waiting adds one more held reply and does not count as
        // another vote. A changed report is refused and the first one stays.
        if (!(waiting->report == *report)) {
            return RuleRefusal(context, "Another report of this player is waiting for the other players.");
        }
        waiting->held.push_back(held);
        return {200, {}, held};
    }
    std::vector<MatchResults::Waiting>& group = pending->second.groups[table];
    // Adds the current report to those waiting and asks for more than half. With 4 players, one
    // waiting report gives 2 * 2 = 4, which is not enough; two waiting give 3 * 2 = 6 and settle
    // the match. With 1 player the first report settles it.
    if ((group.size() + 1) * 2 > report->Players()) {
        return Settle(context, report->matchId, table, *report);
    }
    group.push_back({*playerId, *report, {held}});
    return {200, {}, held};
}

BackendReply Reroll(BackendContext& context, const BackendRequest& request) {
    FieldReader fields(request.form);
    const std::optional<std::string> playerId = fields.Id("PlayerId");
    const std::optional<std::string> matchId = fields.Id("MatchId");
    const std::optional<std::string> teamfightId = fields.Id("RavoduzazId");
    if (fields.Failed()) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, fields.Error());
    }
    BackendDatabase& database = context.database;
    const std::optional<int64_t> rolled = MatchRerolls(database, *matchId, *playerId);
    if (!rolled) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "The player is in no match of this id.");
    }
    // Costs are looked up by the number of the coming roll: after 0 rolls the cost under 1
    // applies. A number without a cost is what ends the rerolls of a match.
    const auto cost = context.catalogue.rerollCosts.find(*rolled + 1);
    if (cost == context.catalogue.rerollCosts.end()) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "No reroll is left in this match.");
    }
    // Checking the balance first gives the player the proper reason; a failed spending below would
    // only say that the request could not be stored.
    if (PlayerStore::Balance(database, *playerId, cost->second.currency) < cost->second.amount) {
        return Refusal(context, "hiding_object", ErrorCodes::kDefault, "Not enough currency for this reroll.");
    }
    Transaction transaction(database);
    // Spending is adding the negative cost, and it shares the transaction with the roll count.
    bool stored = transaction.Began() &&
                  PlayerStore::AddCurrency(database, *playerId, cost->second.currency, -cost->second.amount);
    if (stored) {
        Statement update(database,
                         "UPDATE match_participants SET rerolls = rerolls + 1 WHERE match_id = ?1 AND player_id = ?2");
        stored = update.Bind(1, *matchId).Bind(2, *playerId).Run();
    }
    if (!stored || !transaction.Commit()) {
        return StoreFailed(context, "hiding_object", ErrorCodes::kDefault);
    }
    nlohmann::ordered_json answer;
    answer["Wallet"] = PlayerStore::Wallet(database, *playerId);
    // `rolled` was read before this roll, so the next one is two further on: from 0, roll 1 has
    // just been paid and 2 is next. The answer holds null when no cost exists for that number.
    const int64_t next = *rolled + 2;
    answer["NextRerollNumber"] =
        context.catalogue.rerollCosts.count(next) != 0 ? nlohmann::ordered_json(next) : nlohmann::ordered_json();
    answer["IsRerollSuccess"] = true;
    return Envelope::Success("hiding_object", std::move(answer), context.NowMillis());
}

}  // namespace

// The handlers keep a reference to the context, so it has to outlive the router's use of them.
// Calling this again would replace the store of waiting reports with an empty one.
void MatchController::Register(Router& router, BackendContext& context) {
    context.matchResults = std::make_shared<MatchResults>();
    auto add = [&](std::string_view path, auto handler) {
        router.Add("POST", path, RouteAccess::Token,
                   [&context, handler](const BackendRequest& request) { return handler(context, request); });
    };
    add("/api/Match/start", Start);
    add("/api/Match/end", End);
    add("/api/Reroll/hiding_object", Reroll);
}

}  // namespace Korvel::Services::Backend

namespace Korvel::Services::Backend {

void MatchController::SweepResults(BackendContext& context) {
    if (context.matchResults == nullptr) {
        return;
    }
    auto& pending = context.matchResults->pending;
    for (auto at = pending.begin(); at != pending.end();) {
        // The following position is taken first because CloseUnsettled erases the current entry.
        // Erasing from a std::map leaves iterators to other entries valid.
        const auto next = std::next(at);
        if (WindowPassed(context, at->second)) {
            CloseUnsettled(context, at);
        }
        at = next;
    }
}

}  // namespace Korvel::Services::Backend
