#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/backend/ApiTestSupport.h"

namespace Korvel::Services::Backend::Testing {

using Json = nlohmann::json;

// One node of a result table.
Json Node(const std::string& playerId, int score, bool win, int gold);
// A table as the game builds it: the hiders in score order (stable), the best scorer the first node in that order.
Json Table(const std::optional<Json>& seekerNode, std::vector<Json> hiderNodes);

// A started match of `players` registered players in one room, on an in-process backend with the repository's game
// data (score table: seeker 100 won / 30 lost, hider 120 won / 40 lost, comeback +25, gold 10 + score / 10).
// ids[0] is the host and the first seeker; `stranger` is registered but took no part.
class ResultMatch {
public:
    explicit ResultMatch(int players, const std::function<void(BackendSettings&)>& adjust = {});

    // Time ran out: ids[1] was caught, ids[2] came back and is free, ids[3] stayed free (the first of ids[1..] that
    // exist); the seeker lost.
    Json HonestTable() const;
    // The score report of ids[sender] for `table`: his own node's score and result, no booster.
    Json Report(int sender, const Json& table) const;
    ApiAnswer Send(int sender, const Json& table);
    ApiAnswer SendData(const std::string& playerId, const std::string& data);

    int64_t Gold(int player);
    // {"MatchWin": n, "MatchLose": m}
    Json Progress(int player);

    ApiClient api;
    std::vector<std::string> ids;
    std::string stranger;
    std::string roomId;
    std::string matchId;
};

}  // namespace Korvel::Services::Backend::Testing
