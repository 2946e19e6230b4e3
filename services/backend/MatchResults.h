#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/GameCatalogue.h"
#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

// One player's line of a match's result table, with the keys the game writes: "PlayerId", "PlayerName", "Score",
// "IsPlayerWin", "Gold".
struct ResultNode {
    std::string playerId;
    std::string playerName;
    int64_t score = 0;
    bool win = false;
    int64_t gold = 0;

    bool operator==(const ResultNode&) const = default;
};

// The score report of one player (the form field "Data" of Match/end): who sends it for which match, his own
// score and result (0 win, 1 lose), his booster, and the match's whole table: the best scorer, the first
// seeker's node (none when he left) and every other node, highest score first.
struct ScoreReport {
    std::string senderId;
    std::string matchId;
    int64_t score = 0;
    int64_t result = 1;
    std::string equippedBoosterId;
    std::string bestScoreId;
    std::optional<ResultNode> seekerNode;
    // No seeker node, sent as the game writes one when the first seeker has left: a node with every member empty
    // or zero. Written back as it came.
    bool blankSeekerNode = false;
    std::vector<ResultNode> hiderNodeList;

    bool operator==(const ScoreReport&) const = default;

    size_t Players() const { return hiderNodeList.size() + (seekerNode ? 1 : 0); }
    // The node of `playerId`: the seeker's when it is his, else the first of the hider list with his id.
    const ResultNode* NodeOf(std::string_view playerId) const;
    // The table as the answer carries it: "BestScoreId", "SeekerNode" (null when none), "HiderNodeList".
    nlohmann::ordered_json Table() const;
    // What the report says besides the table, as one text: equal reports of one table have equal texts.
    std::string SenderPart() const;
};

nlohmann::ordered_json NodeJson(const ResultNode& node);

// Reads a report: a JSON object with the members above, the ids 1 to 64 printable characters (but for a blank seeker
// node), names and the booster id at most 64 bytes, every number a 32-bit integer. None, with the broken rule in `problem`, otherwise.
std::optional<ScoreReport> ParseScoreReport(std::string_view text, std::string& problem);

// The rules every table must meet by the score table alone: one winner team explains every node's score and
// result (the first seeker's node by a seeker's points, the comeback bonus only on a hider's or ghost's points),
// every gold follows the gold rule, the hider list runs from the highest score down and the best scorer is the
// first node of the table in that order. Empty when it meets them, else the rule it breaks.
std::string CheckResultTable(const ScoreReport& report, const GameCatalogue::ScoreConfig& scores);

// The reports of matches that have not settled: grouped by the table they carry, each waiting with the answers
// held for it. Lives on the answering strand.
class MatchResults {
public:
    struct Waiting {
        std::string playerId;
        ScoreReport report;
        // The sender's requests waiting for the answer (a repeat while waiting waits beside the first).
        std::vector<std::shared_ptr<HeldReply>> held;
    };
    struct Pending {
        int64_t firstReportMillis = 0;
        // By the table's text.
        std::map<std::string, std::vector<Waiting>> groups;

        Waiting* Find(std::string_view playerId);
    };

    std::map<std::string, Pending, std::less<>> pending;  // by match id
};

}  // namespace Korvel::Services::Backend
