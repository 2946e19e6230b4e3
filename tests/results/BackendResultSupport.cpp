/*
 * Builds score tables and plays the part of a match's clients against the backend API. Node makes
 * one player's row and Table orders the rows and picks the best score. ResultMatch registers
 * players and takes them through room creation, joining and match start, in that order, because
 * each step needs ids from the one before. Its reports then wrap a table in the sender's own
 * fields and post it to the match end route, and the wallet and progress reads show what the
 * server stored.
 */
#include "tests/results/BackendResultSupport.h"

#include <algorithm>
#include <stdexcept>

namespace Korvel::Services::Backend::Testing {

// The name uses at most the first eight characters of the id, so "0123456789" becomes
// "name-01234567"; a shorter id is used whole.
Json Node(const std::string& playerId, int score, bool win, int gold) {
    return {{"PlayerId", playerId}, {"PlayerName", "name-" + playerId.substr(0, 8)}, {"Score", score},
            {"IsPlayerWin", win},   {"Gold", gold}};
}

Json Table(const std::optional<Json>& seekerNode, std::vector<Json> hiderNodes) {
    std::vector<Json> all;
    if (seekerNode) {
        all.push_back(*seekerNode);
    }
    all.insert(all.end(), hiderNodes.begin(), hiderNodes.end());
    const auto byScore = [](const Json& a, const Json& b) { return a["Score"].get<int>() > b["Score"].get<int>(); };
    // Stable sorting keeps tied rows in the order given. The seeker was added first, so a seeker
    // who ties for the top score becomes BestScoreId.
    std::stable_sort(all.begin(), all.end(), byScore);
    std::stable_sort(hiderNodes.begin(), hiderNodes.end(), byScore);
    // With no rows BestScoreId is an empty string, and without a seeker SeekerNode is null; both
    // keys are still present.
    return {{"BestScoreId", all.empty() ? Json("") : all.front()["PlayerId"]},
            {"SeekerNode", seekerNode ? *seekerNode : Json()},
            {"HiderNodeList", hiderNodes}};
}

// Needs at least one player, as ids[0] creates the room and starts the match. A failed room, join
// or start throws, so no test runs on a half-made match.
ResultMatch::ResultMatch(int players, const std::function<void(BackendSettings&)>& adjust) : api(adjust) {
    for (int i = 0; i < players; ++i) {
        ids.push_back(api.RegisterGuest("result-player-" + std::to_string(i)));
    }
    // Registered but never joined to the room, for tests that need a player outside the match.
    stranger = api.RegisterGuest("result-stranger");
    const ApiAnswer room = api.Post("/api/Room/create", {{"PlayerId", ids[0]},
                                                         {"Password", "pw"},
                                                         {"MapId", "stage1"},
                                                         {"CharacterId", "character_default"}});
    if (!room.Succeeded()) {
        throw std::runtime_error("ResultMatch: no room: " + room.body.dump());
    }
    roomId = room.Data()["Id"].get<std::string>();
    for (int i = 1; i < players; ++i) {
        if (!api.Post("/api/Room/join", {{"PlayerId", ids[i]}, {"Id", roomId}, {"Password", "pw"}}).Succeeded()) {
            throw std::runtime_error("ResultMatch: a player could not join");
        }
    }
    const ApiAnswer match =
        api.Post("/api/Match/start", {{"PlayerId", ids[0]}, {"RoomId", roomId}, {"RavoduzazId", "teamfight-1"}});
    if (!match.Succeeded()) {
        throw std::runtime_error("ResultMatch: no match: " + match.body.dump());
    }
    matchId = match.Data()["Id"].get<std::string>();
}

// Hiders take the three outcomes in turn: ids[1] loses with 40, ids[2] wins with 145, ids[3] wins
// with 120, and ids[4] starts over at 40. With four players Table lists the hiders as 145, 120, 40
// and names ids[2] as best.
Json ResultMatch::HonestTable() const {
    const int outcomes[][3] = {{40, false, 14}, {145, true, 24}, {120, true, 22}};
    std::vector<Json> hiders;
    for (size_t i = 1; i < ids.size(); ++i) {
        const int* outcome = outcomes[(i - 1) % 3];
        hiders.push_back(Node(ids[i], outcome[0], outcome[1] != 0, outcome[2]));
    }
    return Table(Node(ids[0], 30, false, 13), hiders);
}

// Looks for the sender in the seeker's row first, then among the hiders. A sender in neither still
// gets a report, with score 0 and result 1, so tables that leave the sender out can be sent too.
Json ResultMatch::Report(int sender, const Json& table) const {
    Json own;
    if (table["SeekerNode"].is_object() && table["SeekerNode"]["PlayerId"] == ids[sender]) {
        own = table["SeekerNode"];
    }
    for (const Json& node : table["HiderNodeList"]) {
        if (own.is_null() && node["PlayerId"] == ids[sender]) {
            own = node;
        }
    }
    Json report = {{"SenderId", ids[sender]},
                   {"MatchId", matchId},
                   {"Score", own.is_null() ? 0 : own["Score"].get<int>()},
                   {"Result", !own.is_null() && own["IsPlayerWin"].get<bool>() ? 0 : 1},
                   {"equippedBoosterId", ""}};
    // Copied last, so a table key with the same name as a report field replaces it.
    for (const auto& [key, value] : table.items()) {
        report[key] = value;
    }
    return report;
}

ApiAnswer ResultMatch::Send(int sender, const Json& table) {
    return SendData(ids[sender], Report(sender, table).dump());
}

// Sends the text unchanged and does not tie the player id to the report's SenderId, so tests can
// post malformed data or mismatched senders.
ApiAnswer ResultMatch::SendData(const std::string& playerId, const std::string& data) {
    return api.Post("/api/Match/end", {{"PlayerId", playerId}, {"Data", data}});
}

// Asks the server on every call, so readings before and after a report can be compared.
int64_t ResultMatch::Gold(int player) {
    return api.Get("/api/Player/get", {{"Id", ids[player]}, {"ConnectionId", "c"}}).Data()["Wallet"]["Gold"];
}

Json ResultMatch::Progress(int player) {
    return api.Get("/api/Player/get", {{"Id", ids[player]}, {"ConnectionId", "c"}}).Data()["match_progression"];
}

}  // namespace Korvel::Services::Backend::Testing
