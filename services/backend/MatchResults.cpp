/*
 * Turns the text of a score report into a ScoreReport, checks its table against the score rules,
 * and writes reports back out as JSON. ParseScoreReport covers form only: it reads members through
 * Int32, Text and ParseNode and stops at the first broken rule. CheckResultTable takes the parsed
 * report and judges points, gold, order and best scorer. Table and SenderPart give the two texts
 * by which reports can be compared: what the match says and what the sender says about himself.
 * The functions share no state; Pending::Find is the look-up into reports still waiting.
 */
#include "services/backend/MatchResults.h"

#include <algorithm>
#include <climits>

#include "services/backend/FieldReader.h"

namespace Korvel::Services::Backend {

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxNameBytes = 64;

// A 32-bit integer member; none for a float, a text, or a number past 32 bits.
std::optional<int64_t> Int32(const Json& object, const char* key) {
    // The JSON library holds a non-negative parsed integer as unsigned and a negative one as
    // signed, and is_number_integer accepts both. Each kind is range-checked in its own type, so a
    // huge unsigned value cannot wrap to a negative one before the test: 3000000000 gives none, -5
    // passes through the signed branch.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        const uint64_t value = found->get<uint64_t>();
        return value <= static_cast<uint64_t>(INT32_MAX) ? std::optional<int64_t>(static_cast<int64_t>(value))
                                                          : std::nullopt;
    }
    const int64_t value = found->get<int64_t>();
    return value >= INT32_MIN && value <= INT32_MAX ? std::optional<int64_t>(value) : std::nullopt;
}

// Gives none for a missing member, a non-string and a string longer than maxBytes alike, so a
// caller that must tell "missing" from "wrong" has to ask for the key separately. The length
// counts bytes, not letters; an empty string is accepted.
std::optional<std::string> Text(const Json& object, const char* key, size_t maxBytes) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().size() > maxBytes) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Fills `problem` only on failure and names the first broken rule in the order of the checks.
// Other members of the node are ignored.
std::optional<ResultNode> ParseNode(const Json& node, std::string& problem) {
    if (!node.is_object()) {
        problem = "A result node is not an object.";
        return std::nullopt;
    }
    ResultNode parsed;
    const std::optional<std::string> id = Text(node, "PlayerId", kMaxIdLength);
    const std::optional<std::string> name = Text(node, "PlayerName", kMaxNameBytes);
    const std::optional<int64_t> score = Int32(node, "Score");
    const std::optional<int64_t> gold = Int32(node, "Gold");
    const auto win = node.find("IsPlayerWin");
    // The tests run in this order because the last branch dereferences every optional and the
    // `win` iterator; each must have been ruled out as empty before it.
    if (!id || !IsValidId(*id)) {
        problem = "A result node's PlayerId is not an id of at most 64 characters.";
    } else if (!name) {
        problem = "A result node's PlayerName is not a text of at most 64 characters.";
    } else if (!score || !gold) {
        problem = "A result node's Score or Gold is not a 32-bit integer.";
    } else if (win == node.end() || !win->is_boolean()) {
        problem = "A result node's IsPlayerWin is not a boolean.";
    } else {
        return ResultNode{*id, *name, *score, win->get<bool>(), *gold};
    }
    return std::nullopt;
}

// The (score, win) pairs a node may carry when `winner` won: a seeker's, or a hider's or ghost's.
bool Explains(const GameCatalogue::ScoreConfig& scores, bool seekersWon, const ResultNode& node, bool seekerOnly) {
    const bool asSeeker = seekersWon ? (node.win && node.score == scores.seekerWinPoint)
                                     : (!node.win && node.score == scores.seekerLosePoint);
    if (asSeeker || seekerOnly) {
        return asSeeker;
    }
    // The bonus is all or nothing: with a base of 10 and a comebackPoint of 5, only 10 and 15
    // match, not 12.
    const auto hiderPoints = [&](int64_t base) {
        return node.score == base || node.score == base + scores.comebackPoint;
    };
    // A winning hider needs the seekers to have lost, but a losing one is accepted whichever side
    // won, so the last return does not look at seekersWon.
    if (node.win) {
        return !seekersWon && hiderPoints(scores.hiderWinPoint);
    }
    return hiderPoints(scores.hiderLosePoint);
}

}  // namespace

// The pointer refers into this report, so it is valid only while the report lives and its nodes
// are not changed. Null means the id is in neither place.
const ResultNode* ScoreReport::NodeOf(std::string_view playerId) const {
    if (seekerNode && seekerNode->playerId == playerId) {
        return &*seekerNode;
    }
    const auto found = std::find_if(hiderNodeList.begin(), hiderNodeList.end(),
                                    [&](const ResultNode& node) { return node.playerId == playerId; });
    return found == hiderNodeList.end() ? nullptr : &*found;
}

nlohmann::ordered_json NodeJson(const ResultNode& node) {
    nlohmann::ordered_json json;
    json["PlayerId"] = node.playerId;
    json["PlayerName"] = node.playerName;
    json["Score"] = node.score;
    json["IsPlayerWin"] = node.win;
    json["Gold"] = node.gold;
    return json;
}

nlohmann::ordered_json ScoreReport::Table() const {
    nlohmann::ordered_json table;
    table["BestScoreId"] = bestScoreId;
    // A default-constructed JSON value is null, which is what the answer carries when the seeker
    // is absent. The blank form is kept apart from null so that the table goes back as it was
    // sent.
    table["SeekerNode"] = seekerNode        ? NodeJson(*seekerNode)
                          : blankSeekerNode ? NodeJson(ResultNode{})
                                            : nlohmann::ordered_json();
    table["HiderNodeList"] = nlohmann::ordered_json::array();
    for (const ResultNode& node : hiderNodeList) {
        table["HiderNodeList"].push_back(NodeJson(node));
    }
    return table;
}

std::string ScoreReport::SenderPart() const {
    nlohmann::ordered_json json;
    json["SenderId"] = senderId;
    json["MatchId"] = matchId;
    json["Score"] = score;
    json["Result"] = result;
    json["equippedBoosterId"] = equippedBoosterId;
    // The ordered type writes keys in the order they were set, so equal members give the same
    // text. The replace handler keeps dump from throwing on bytes that are not valid UTF-8.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Searches every group, since a player's report may sit under any table. The result points into a
// group's vector, so adding a report to that group can invalidate it.
MatchResults::Waiting* MatchResults::Pending::Find(std::string_view playerId) {
    for (auto& [table, reports] : groups) {
        for (Waiting& waiting : reports) {
            if (waiting.playerId == playerId) {
                return &waiting;
            }
        }
    }
    return nullptr;
}

std::optional<ScoreReport> ParseScoreReport(std::string_view text, std::string& problem) {
    problem.clear();
    // With exceptions turned off, broken JSON yields a discarded value, which is no object and so
    // falls into the same refusal as a list or a number.
    const Json record = Json::parse(text, nullptr, false);
    if (!record.is_object()) {
        problem = "Data is not a JSON object.";
        return std::nullopt;
    }
    ScoreReport report;
    const std::optional<std::string> sender = Text(record, "SenderId", kMaxIdLength);
    const std::optional<std::string> match = Text(record, "MatchId", kMaxIdLength);
    const std::optional<int64_t> score = Int32(record, "Score");
    const std::optional<int64_t> result = Int32(record, "Result");
    // Presence is asked for separately because the booster is optional: a missing one becomes an
    // empty text, while one of the wrong type or length is refused.
    const bool hasBooster = record.contains("equippedBoosterId");
    const std::optional<std::string> booster = Text(record, "equippedBoosterId", kMaxIdLength);
    const std::optional<std::string> best = Text(record, "BestScoreId", kMaxIdLength);
    if (!sender || !IsValidId(*sender)) {
        problem = "SenderId is not an id of at most 64 characters.";
    } else if (!match || !IsValidId(*match)) {
        problem = "MatchId is not an id of at most 64 characters.";
    } else if (!score) {
        problem = "Score is not a 32-bit integer.";
    } else if (!result || (*result != 0 && *result != 1)) {
        problem = "Result is neither 0 (win) nor 1 (lose).";
    } else if (hasBooster && !booster) {
        problem = "equippedBoosterId is not a text of at most 64 characters.";
    } else if (!best) {
        problem = "BestScoreId is not a text of at most 64 characters.";
    }
    if (!problem.empty()) {
        return std::nullopt;
    }
    report.senderId = *sender;
    report.matchId = *match;
    report.score = *score;
    report.result = *result;
    report.equippedBoosterId = booster.value_or("");
    report.bestScoreId = *best;
    const auto seeker = record.find("SeekerNode");
    if (seeker != record.end() && !seeker->is_null()) {
        // The comparison needs exactly these five members, in any order. It comes before
        // ParseNode, which would refuse the empty PlayerId.
        const bool blank = seeker->is_object() && *seeker == Json{{"PlayerId", ""}, {"PlayerName", ""}, {"Score", 0},
                                                                  {"IsPlayerWin", false}, {"Gold", 0}};
        if (blank) {
            report.blankSeekerNode = true;
        } else {
            report.seekerNode = ParseNode(*seeker, problem);
            if (!report.seekerNode) {
                return std::nullopt;
            }
        }
    }
    const auto hiders = record.find("HiderNodeList");
    // A missing or null list leaves the report without hiders and is no error; one bad node
    // refuses the whole report.
    if (hiders != record.end() && !hiders->is_null()) {
        if (!hiders->is_array()) {
            problem = "HiderNodeList is not a list.";
            return std::nullopt;
        }
        for (const Json& node : *hiders) {
            std::optional<ResultNode> parsed = ParseNode(node, problem);
            if (!parsed) {
                return std::nullopt;
            }
            report.hiderNodeList.push_back(std::move(*parsed));
        }
    }
    return report;
}

std::string CheckResultTable(const ScoreReport& report, const GameCatalogue::ScoreConfig& scores) {
    // One winner must fit all nodes at once. If one node fits only a seeker win and another only a
    // hider win, both calls fail. An empty table fits either.
    const auto explainedBy = [&](bool seekersWon) {
        return (!report.seekerNode || Explains(scores, seekersWon, *report.seekerNode, true)) &&
               std::all_of(report.hiderNodeList.begin(), report.hiderNodeList.end(),
                           [&](const ResultNode& node) { return Explains(scores, seekersWon, node, false); });
    };
    if (!explainedBy(true) && !explainedBy(false)) {
        return "No winner team explains every node's score and result by the score table.";
    }
    const auto goldFollows = [&](const ResultNode& node) { return node.gold == scores.Gold(node.score); };
    if ((report.seekerNode && !goldFollows(*report.seekerNode)) ||
        !std::all_of(report.hiderNodeList.begin(), report.hiderNodeList.end(), goldFollows)) {
        return "A node's gold does not follow the gold rule.";
    }
    // Equal neighbours pass: 30, 30, 10 is in order, while 10, 30 is not. The best-score step
    // below relies on this, as it looks only at the front hider.
    if (!std::is_sorted(report.hiderNodeList.begin(), report.hiderNodeList.end(),
                        [](const ResultNode& a, const ResultNode& b) { return a.score > b.score; })) {
        return "HiderNodeList is not ordered by score, highest first.";
    }
    // The table in score order starts with the seeker's node or the first hider's, whichever scored more; on a
    // tie the record's order, which the report does not carry, decides, so either is the best scorer then.
    int64_t best = INT64_MIN;
    if (report.seekerNode) {
        best = report.seekerNode->score;
    }
    if (!report.hiderNodeList.empty()) {
        best = std::max(best, report.hiderNodeList.front().score);
    }
    const bool seekerBest = report.seekerNode && report.seekerNode->score == best &&
                            report.seekerNode->playerId == report.bestScoreId;
    const bool hiderBest = !report.hiderNodeList.empty() && report.hiderNodeList.front().score == best &&
                           report.hiderNodeList.front().playerId == report.bestScoreId;
    // A table without nodes has no best scorer, so its BestScoreId is not checked.
    if (report.Players() > 0 && !seekerBest && !hiderBest) {
        return "BestScoreId does not name the best scorer.";
    }
    return {};
}

}  // namespace Korvel::Services::Backend
