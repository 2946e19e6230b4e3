// The local backend's Match/end: the rules a score report must meet, the agreement of the players' reports, and
// the crediting of each accepted one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "services/backend/BackendDatabase.h"
#include "tests/results/BackendResultSupport.h"

namespace Korvel::Services::Backend::Testing {
namespace {

// Gives an empty list when Data is not an object, so a caller that counts the lines fails with a
// readable message instead of an exception.
std::vector<std::string> Messages(const ApiAnswer& answer) {
    std::vector<std::string> lines;
    if (answer.Data().is_object() && answer.Data()["ValidationMessages"].is_array()) {
        for (const auto& line : answer.Data()["ValidationMessages"]) {
            lines.push_back(line.get<std::string>());
        }
    }
    return lines;
}

// An answer's members compared without regard to their order.
Json Plain(const nlohmann::ordered_json& json) {
    // Answers arrive as ordered_json, which compares members in sequence. Printing and parsing
    // again gives a Json, which compares them by key.
    return Json::parse(json.dump());
}

// The answer an accepted report of `table` gets.
Json Accepted(const Json& table) {
    // The table comes back unchanged with an empty message list and the level added. Tests compare
    // the whole object, so an extra or altered member fails them too.
    Json answer = table;
    answer["ValidationMessages"] = Json::array();
    answer["MasterLevel"] = 1;
    return answer;
}

// A broken rule is not an HTTP error: the status stays 200 and the refusal is in the body. Only a
// fragment of the single message is compared. The count check guards front() against an empty
// list; when it fails it leaves this helper only, and the calling test goes on.
void ExpectRefused(const ApiAnswer& answer, const std::string& rule) {
    EXPECT_EQ(answer.status, 200u);
    EXPECT_FALSE(answer.Succeeded());
    EXPECT_EQ(answer.Code(), "2000301") << answer.body.dump();
    const std::vector<std::string> lines = Messages(answer);
    ASSERT_EQ(lines.size(), 1u) << answer.body.dump();
    EXPECT_NE(lines.front().find(rule), std::string::npos) << lines.front();
}

TEST(BackendMatchEnd, EachBrokenRuleIsRefusedWith2000301AndWritesNothing) {
    // The body limit is raised so that the Data of just over 64 KiB reaches the rule about Data.
    // Even at three bytes per encoded character it takes about 192 KiB, within these 256.
    ResultMatch match(4, [](BackendSettings& settings) { settings.maxBodyBytes = 256 * 1024; });
    const Json honest = match.HonestTable();
    // The indices have fixed parts: 0 is the seeker, 1 the caught hider, 2 the hider with the
    // comeback bonus, 3 the free hider.
    const auto& ids = match.ids;
    // Each row changes player 1's honest report (a caught hider: 40 points, lost, 14 gold) in one way.
    const struct {
        const char* name;
        std::function<void(Json& report)> change;
        // A fragment of the message that must name this rule. It matters as much as the refusal
        // itself, since a report can be refused for a reason other than the one the row is about.
        const char* rule;
    } rows[] = {
        {"Score past 32 bits", [](Json& r) { r["Score"] = 4294967336LL; }, "Score is not a 32-bit integer"},
        {"Score a fraction", [](Json& r) { r["Score"] = 40.5; }, "Score is not a 32-bit integer"},
        {"Result 2", [](Json& r) { r["Result"] = 2; }, "Result is neither"},
        {"a node's gold past 32 bits", [](Json& r) { r["HiderNodeList"][0]["Gold"] = -3000000000LL; },
         "Score or Gold is not a 32-bit integer"},
        {"a name of 65 characters", [](Json& r) { r["HiderNodeList"][0]["PlayerName"] = std::string(65, 'n'); },
         "PlayerName is not a text of at most 64"},
        {"a node id of 65 characters", [](Json& r) { r["HiderNodeList"][0]["PlayerId"] = std::string(65, 'p'); },
         "PlayerId is not an id"},
        {"a booster id of 65 characters", [](Json& r) { r["equippedBoosterId"] = std::string(65, 'b'); },
         "equippedBoosterId"},
        {"IsPlayerWin a text", [](Json& r) { r["SeekerNode"]["IsPlayerWin"] = "False"; }, "IsPlayerWin"},
        {"the node list an object", [](Json& r) { r["HiderNodeList"] = Json::object(); }, "HiderNodeList is not"},
        {"another sender", [&](Json& r) { r["SenderId"] = ids[2]; }, "PlayerId is not the report's SenderId"},
        {"an unknown match", [](Json& r) { r["MatchId"] = "no-such-match"; }, "No match of this id"},
        {"a match id of 65 characters", [](Json& r) { r["MatchId"] = std::string(65, 'm'); }, "MatchId is not"},
        {"a player twice", [](Json& r) { r["HiderNodeList"].push_back(r["HiderNodeList"][2]); }, "twice"},
        {"a stranger in the table",
         [&](Json& r) { r["HiderNodeList"].push_back(Node(match.stranger, 40, false, 14)); }, "did not take part"},
        {"no node of the sender",
         [&](Json& r) {
             // The list is ordered by score, so player 1 is looked up by id rather than by place.
             // The loop stops after the erase, which shifts the later entries.
             Json& list = r["HiderNodeList"];
             for (size_t i = 0; i < list.size(); ++i) {
                 if (list[i]["PlayerId"] == ids[1]) {
                     list.erase(i);
                     break;
                 }
             }
         },
         "no node of the sender"},
        {"a Score other than the own node's", [](Json& r) { r["Score"] = 120; }, "differ from his own node"},
        {"a Result other than the own node's", [](Json& r) { r["Result"] = 0; }, "differ from his own node"},
        {"a seeker who lost with a winner's points", [](Json& r) { r["SeekerNode"]["Score"] = 100; },
         "No winner team explains"},
        {"the comeback bonus on the seeker's points",
         [](Json& r) {
             // Points and gold are changed together so that only the points are at fault. The
             // pairs in these tests fit 10 plus a tenth of the score, rounded down: 30 gives 13,
             // 40 gives 14, 120 gives 22, and so 55 gives 15. With the gold left at its old value,
             // the row could not tell the two rules apart.
             r["SeekerNode"]["Score"] = 55;
             r["SeekerNode"]["Gold"] = 15;
         },
         "No winner team explains"},
        {"a seeker who won beside hiders who won",
         [](Json& r) {
             // A valid win for a seeker when taken alone. It is refused only because hiders in the
             // same table have won as well.
             r["SeekerNode"] = Node(r["SeekerNode"]["PlayerId"], 100, true, 20);
         },
         "No winner team explains"},
        {"a gold off by one", [](Json& r) { r["HiderNodeList"][1]["Gold"] = 23; }, "gold rule"},
        {"the hider list out of order", [](Json& r) { std::swap(r["HiderNodeList"][0], r["HiderNodeList"][1]); },
         "ordered by score"},
        {"a best scorer who is not", [&](Json& r) { r["BestScoreId"] = ids[3]; }, "BestScoreId"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made afresh from the honest table for every row, so no change carries over to the next.
        Json report = match.Report(1, honest);
        row.change(report);
        // Compared again after the refusal: an unchanged count proves that nothing was written,
        // not even a row that was taken back later by hand.
        const int64_t before = match.api.Changes();
        // The form's PlayerId stays player 1 in every row. The "another sender" row therefore sets
        // the report's SenderId against it. The first row is 2^32 + 40: cut down to 32 bits it
        // would become the honest 40 and pass.
        ExpectRefused(match.SendData(ids[1], report.dump()), row.rule);
        EXPECT_EQ(match.api.Changes(), before);
    }

    // The form itself: a missing or overlong field, a Data that is no JSON object or larger than 64 KiB.
    const struct {
        const char* name;
        Fields fields;
        const char* rule;
    } forms[] = {
        {"no Data", {{"PlayerId", ids[1]}}, "Data"},
        {"a PlayerId of 65 characters", {{"PlayerId", std::string(65, 'p')}, {"Data", "{}"}}, "PlayerId"},
        {"Data no JSON", {{"PlayerId", ids[1]}, {"Data", "{not json"}}, "not a JSON object"},
        {"Data a JSON array", {{"PlayerId", ids[1]}, {"Data", "[1,2]"}}, "not a JSON object"},
        {"Data over 64 KiB", {{"PlayerId", ids[1]}, {"Data", std::string(64 * 1024 + 1, ' ')}}, "Data"},
    };
    for (const auto& row : forms) {
        SCOPED_TRACE(row.name);
        const int64_t before = match.api.Changes();
        // Posted directly, because these rows are about the form fields around the report, before
        // its members are looked at.
        ExpectRefused(match.api.Post("/api/Match/end", row.fields), row.rule);
        EXPECT_EQ(match.api.Changes(), before);
    }
    const int64_t before = match.api.Changes();
    ExpectRefused(match.SendData(match.stranger, [&] {
                      Json report = match.Report(1, honest);
                      // The stranger names himself in both places, so the sender rule is met and
                      // the refusal must come from his not being in the match.
                      report["SenderId"] = match.stranger;
                      return report.dump();
                  }()),
                  "did not take part in this match");
    EXPECT_EQ(match.api.Changes(), before);

    // Every refusal left the match open: the honest reports still settle it.
    EXPECT_TRUE(match.Send(1, honest).Waiting());
    // Two of four reports are exactly half and still wait. The third makes a majority, and the
    // seeker's report below arrives after the match has settled.
    EXPECT_TRUE(match.Send(2, honest).Waiting());
    EXPECT_TRUE(match.Send(3, honest).Succeeded());
    EXPECT_EQ(Plain(match.Send(0, honest).Data()), Accepted(honest));
}

TEST(BackendMatchEnd, ATableLargerThanARoomIsRefused) {
    ResultMatch match(3, [](BackendSettings& settings) {
        // The limit equals the number of players the match starts with, so the match itself can be
        // created normally.
        settings.gameDataText = GameDataWith([](nlohmann::json& data) { data["game_info"]["max_player_per_room"] = 3; });
    });
    // A fourth participant the room could not have held, added behind the rules' back.
    const std::string extra = match.api.RegisterGuest("result-extra");
    ASSERT_TRUE(match.api.Database().Execute("INSERT INTO match_participants (match_id, player_id) VALUES ('" +
                                             match.matchId + "', '" + extra + "')"));
    // The helper builds the honest table from these ids. With the fourth one added it has a node
    // for every participant in the database, and only the room size is left to object to.
    match.ids.push_back(extra);
    const int64_t before = match.api.Changes();
    ExpectRefused(match.Send(1, match.HonestTable()), "more players than a room");
    EXPECT_EQ(match.api.Changes(), before);
}

TEST(BackendMatchEnd, ReportsWaitUntilMoreThanHalfAgreeThenEachIsCreditedOnce) {
    ResultMatch match(4);
    const Json table = match.HonestTable();
    std::vector<int64_t> gold;
    for (int i = 0; i < 4; ++i) {
        // Read before any report, because the credits are checked as differences and not as
        // absolute amounts.
        gold.push_back(match.Gold(i));
    }
    const ApiAnswer first = match.Send(2, table);
    const ApiAnswer second = match.Send(0, table);
    EXPECT_TRUE(first.Waiting());
    EXPECT_TRUE(second.Waiting()) << "two of four are no majority";
    // Three of four is more than half, so this request is answered at once, and settling also
    // releases the two that were held.
    const ApiAnswer third = match.Send(3, table);
    ASSERT_TRUE(third.Succeeded()) << third.body.dump();
    EXPECT_EQ(Plain(third.Data()), Accepted(table));
    // Given returns the answer that reached a held request later. The value returned by Send had
    // none yet when it was waiting.
    EXPECT_EQ(Plain(first.Given().Data()), Accepted(table));
    EXPECT_EQ(Plain(second.Given().Data()), Accepted(table));
    // The last report comes after the match settled: accepted at once.
    const ApiAnswer last = match.Send(1, table);
    EXPECT_EQ(Plain(last.Data()), Accepted(table));

    // By player: 30 points give 13 gold, 40 give 14, the comeback hider gets 24 and the free hider
    // 22.
    const int earned[] = {13, 14, 24, 22};
    // Wins follow each player's own node: the caught hider counts a loss although other hiders
    // won.
    const Json progress[] = {{{"MatchWin", 0}, {"MatchLose", 1}}, {{"MatchWin", 0}, {"MatchLose", 1}},
                             {{"MatchWin", 1}, {"MatchLose", 0}}, {{"MatchWin", 1}, {"MatchLose", 0}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(match.Gold(i), gold[i] + earned[i]);
        EXPECT_EQ(match.Progress(i), progress[i]);
    }
}

TEST(BackendMatchEnd, AForgedReportIsRefusedWhereverItComesAmongThreeHonestOnes) {
    // Both orders are needed, as they take different ways: a forged report that comes first is
    // held and refused when the others settle, one that comes last is compared with the settled
    // result.
    for (const bool forgedFirst : {true, false}) {
        SCOPED_TRACE(forgedFirst ? "forged first" : "forged last");
        ResultMatch match(4);
        const Json honest = match.HonestTable();
        // The caught hider raises his node to a free hider's win.
        Json forged = honest;
        for (Json& node : forged["HiderNodeList"]) {
            if (node["PlayerId"] == match.ids[1]) {
                node = Node(match.ids[1], 120, true, 22);
            }
        }
        // Built again through Table because 120 points move the node up the list. Left in its old
        // place it would break the order rule and be refused at once, instead of waiting as a
        // well-formed table should.
        forged = Table(forged["SeekerNode"], forged["HiderNodeList"].get<std::vector<Json>>());
        const int64_t gold = match.Gold(1);
        // In the second order nothing is sent here, and the empty answer is not looked at.
        const ApiAnswer early = forgedFirst ? match.Send(1, forged) : ApiAnswer{};
        EXPECT_TRUE(!forgedFirst || early.Waiting()) << "a forged table meets the rules: it waits for agreement";
        // Three honest reports of four are a majority whether or not the forged one is already
        // waiting.
        for (int sender : {0, 2, 3}) {
            match.Send(sender, honest);
        }
        const ApiAnswer refused = forgedFirst ? early.Given() : match.Send(1, forged);
        ExpectRefused(refused, "differs from the result the players of this match agreed on");
        EXPECT_EQ(match.Gold(1), gold);
        EXPECT_EQ(match.Progress(1), Json({{"MatchWin", 0}, {"MatchLose", 0}}));
        // His honest report is still accepted.
        EXPECT_EQ(Plain(match.Send(1, honest).Data()), Accepted(honest));
        // The refusal did not use up his turn: the honest report earns the 14 gold of a caught
        // hider, once.
        EXPECT_EQ(match.Gold(1), gold + 14);
    }
}

TEST(BackendMatchEnd, ReportsThatFindNoMajorityInTheSettleWindowAreRefusedAndCreditNothing) {
    // Two players who disagree: each is half, neither a majority.
    ResultMatch duel(2);
    // Both tables meet every rule on their own. They contradict each other only in who won, so
    // neither can be refused before the window ends.
    const Json timeUp = Table(Node(duel.ids[0], 30, false, 13), {Node(duel.ids[1], 120, true, 22)});
    const Json caught = Table(Node(duel.ids[0], 100, true, 20), {Node(duel.ids[1], 40, false, 14)});
    const int64_t gold[] = {duel.Gold(0), duel.Gold(1)};
    // Each player sends the table in which he wins.
    const ApiAnswer seeker = duel.Send(0, caught);
    const ApiAnswer hider = duel.Send(1, timeUp);
    EXPECT_TRUE(seeker.Waiting());
    EXPECT_TRUE(hider.Waiting());
    // Advancing the clock decides nothing by itself; a sweep or a further report has to notice
    // that the window has passed.
    duel.api.AdvanceClock(4);
    duel.api.SweepResults();
    EXPECT_TRUE(seeker.Waiting()) << "the window lasts 5 s from the first report";
    // Five seconds in all since the first report, which is the moment the window ends. The sweep
    // then answers both held requests.
    duel.api.AdvanceClock(1);
    duel.api.SweepResults();
    ExpectRefused(seeker.Given(), "did not confirm");
    ExpectRefused(hider.Given(), "did not confirm");
    // The match is closed: what comes later is refused too.
    ExpectRefused(duel.Send(1, caught), "did not confirm");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(duel.Gold(i), gold[i]);
        EXPECT_EQ(duel.Progress(i), Json({{"MatchWin", 0}, {"MatchLose", 0}}));
    }

    // A lone report of four, its window found passed by the next report rather than by a sweep.
    ResultMatch lone(4);
    const Json table = lone.HonestTable();
    const ApiAnswer alone = lone.Send(1, table);
    EXPECT_TRUE(alone.Waiting());
    // Past the window, with no sweep on purpose: the next report must find this out and refuse the
    // held one along with itself.
    lone.api.AdvanceClock(6);
    ExpectRefused(lone.Send(2, table), "did not confirm");
    ExpectRefused(alone.Given(), "did not confirm");
    EXPECT_EQ(lone.Progress(1), Json({{"MatchWin", 0}, {"MatchLose", 0}}));
}

TEST(BackendMatchEnd, ARepeatGetsTheFirstAnswerAndCreditsNothing) {
    ResultMatch match(2);
    const Json table = Table(Node(match.ids[0], 30, false, 13), {Node(match.ids[1], 120, true, 22)});
    const ApiAnswer first = match.Send(0, table);
    // Must not count as a second voice: with two players, two equal reports would settle the match
    // here.
    const ApiAnswer again = match.Send(0, table);
    EXPECT_TRUE(again.Waiting()) << "a repeat while waiting waits beside the first";
    ExpectRefused(match.SendData(match.ids[0], [&] {
                      Json other = match.Report(0, table);
                      // The table is the same and only the booster differs. That is enough to make
                      // it another report, not a repeat.
                      other["equippedBoosterId"] = "booster_scanner_01";
                      return other.dump();
                  }()),
                  "Another report of this player is waiting");
    // The other player's agreement settles the match and releases both held requests with the same
    // answer.
    ASSERT_TRUE(match.Send(1, table).Succeeded());
    EXPECT_EQ(Plain(first.Given().Data()), Accepted(table));
    EXPECT_EQ(Plain(again.Given().Data()), Accepted(table));

    // Read after the crediting, so the checks below show that neither the repeat nor the changed
    // report adds to it.
    const int64_t gold = match.Gold(1);
    const int64_t before = match.api.Changes();
    const ApiAnswer repeat = match.Send(1, table);
    EXPECT_EQ(Plain(repeat.Data()), Accepted(table));
    const Json caught = Table(Node(match.ids[0], 100, true, 20), {Node(match.ids[1], 40, false, 14)});
    // A valid table, refused because this player already has an accepted result. A repeat must
    // equal the first report to get its answer.
    ExpectRefused(match.Send(1, caught), "accepted with another result");
    EXPECT_EQ(match.api.Changes(), before);
    EXPECT_EQ(match.Gold(1), gold);
    EXPECT_EQ(match.Progress(1), Json({{"MatchWin", 1}, {"MatchLose", 0}}));
}

TEST(BackendMatchEnd, AFailureInsideTheCreditingTransactionCreditsNothing) {
    ResultMatch match(4);
    const Json table = match.HonestTable();
    const int64_t gold = match.Gold(2);
    // Adding player 2's gold fails after his win is counted and his report row written.
    ASSERT_TRUE(match.api.Database().Execute(
        "CREATE TRIGGER fail_count BEFORE UPDATE ON wallets WHEN NEW.player_id = '" + match.ids[2] +
        "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    // Held until the third report settles the match, so his crediting fails while another player's
    // request is being handled. That request must still succeed.
    const ApiAnswer failed = match.Send(2, table);
    match.Send(0, table);
    ASSERT_TRUE(match.Send(3, table).Succeeded());
    // A different code from the 2000301 of a broken rule: the report was fine, the server could
    // not store it.
    EXPECT_EQ(failed.Given().Code(), "2000208") << failed.Given().body.dump();
    EXPECT_EQ(match.Gold(2), gold);
    // The win had been counted before the gold failed. Finding 0 here shows that the whole
    // transaction was undone, not just its last statement.
    EXPECT_EQ(match.Progress(2), Json({{"MatchWin", 0}, {"MatchLose", 0}}));
    EXPECT_EQ(match.Progress(3), Json({{"MatchWin", 1}, {"MatchLose", 0}})) << "the others are credited";

    // Once the database takes writes again, his report of the settled table is accepted, and credited once.
    ASSERT_TRUE(match.api.Database().Execute("DROP TRIGGER fail_count"));
    EXPECT_EQ(Plain(match.Send(2, table).Data()), Accepted(table));
    // Sent twice on purpose: the first is credited, the second is a repeat, and the gold below
    // rises by 24 only once.
    EXPECT_EQ(Plain(match.Send(2, table).Data()), Accepted(table));
    EXPECT_EQ(match.Gold(2), gold + 24);
    EXPECT_EQ(match.Progress(2), Json({{"MatchWin", 1}, {"MatchLose", 0}}));
}

TEST(BackendMatchEnd, AReportWithoutTheFirstSeekerMayCarryTheBlankNodeTheGameWrites) {
    ResultMatch match(2);
    // Without a seeker there is a single node, so one report is already more than half.
    Json table = Table(std::nullopt, {Node(match.ids[1], 120, true, 22)});
    // Exactly this blank node stands for "no seeker". It also comes back in the answer, which is
    // compared with this table.
    table["SeekerNode"] = {{"PlayerId", ""}, {"PlayerName", ""}, {"Score", 0}, {"IsPlayerWin", false}, {"Gold", 0}};
    // Any other node without an id is no node.
    Json scored = table;
    // One value other than blank, and the node is judged as a real one, whose empty id is then
    // refused.
    scored["SeekerNode"]["Score"] = 30;
    ExpectRefused(match.Send(1, scored), "PlayerId is not an id");
    // The seeker left: the one node left is the table, and its player's report its majority.
    const ApiAnswer answer = match.Send(1, table);
    ASSERT_TRUE(answer.Succeeded()) << answer.body.dump();
    EXPECT_EQ(Plain(answer.Data()), Accepted(table));
}

TEST(BackendMatchEnd, WithoutAScoreTableInTheGameDataNoReportIsAccepted) {
    ResultMatch match(2, [](BackendSettings& settings) {
        // The points cannot be checked without this section, so even an honest report is turned
        // down. The code is the one for a failure on the server's side, as with a failed write,
        // and not the one for a broken rule.
        settings.gameDataText = GameDataWith([](nlohmann::json& data) { data.erase("score_config"); });
    });
    const ApiAnswer answer =
        match.Send(1, Table(Node(match.ids[0], 30, false, 13), {Node(match.ids[1], 120, true, 22)}));
    EXPECT_FALSE(answer.Succeeded());
    EXPECT_EQ(answer.Code(), "2000208");
}

// Every member of a report replaced by values of every wrong kind: each is refused with 2000301 and nothing
// changes, and the backend goes on answering the honest reports.
TEST(BackendMatchEnd, MalformedMembersOfEveryKindAreRefused) {
    ResultMatch match(2);
    const Json table = Table(Node(match.ids[0], 30, false, 13), {Node(match.ids[1], 120, true, 22)});
    // The numbers sit just outside the limits: 2147483648 is one above the largest 32-bit integer,
    // -2147483649 one below the smallest, and 18446744073709551615 is 2^64 - 1, which turns into
    // -1 if forced into a signed type. The last text holds a single zero byte; its length is given
    // because the text would otherwise end before it.
    const Json wrong[] = {nullptr,
                          Json::object(),
                          Json::array({1}),
                          "x",
                          std::string(65, 'x'),
                          3.25,
                          2147483648LL,
                          -2147483649LL,
                          18446744073709551615ULL,
                          true,
                          std::string("\0", 1)};
    // Paths into the report: one key names a member of the report itself, two keys a member of the
    // seeker's node.
    const std::vector<std::vector<std::string>> members = {
        {"SenderId"}, {"MatchId"}, {"Score"}, {"Result"}, {"BestScoreId"}, {"SeekerNode"}, {"HiderNodeList"},
        {"SeekerNode", "PlayerId"}, {"SeekerNode", "PlayerName"}, {"SeekerNode", "Score"},
        {"SeekerNode", "IsPlayerWin"}, {"SeekerNode", "Gold"}};
    const Json report = match.Report(1, table);
    for (const auto& path : members) {
        for (const Json& value : wrong) {
            Json changed = report;
            // A pointer, since it has to move down one level per key. A reference would overwrite
            // the object instead of moving on.
            Json* member = &changed;
            for (const std::string& key : path) {
                member = &(*member)[key];
            }
            // What still makes a report the rules accept: a short name, or no seeker (he left the match).
            const bool stillValid = (path.back() == "PlayerName" && value.is_string() &&
                                     value.get<std::string>().size() <= 64) ||
                                    (path == std::vector<std::string>{"SeekerNode"} && value.is_null());
            // A value equal to the present one would leave the report honest.
            if (*member == value || stillValid) {
                continue;
            }
            *member = value;
            // Cut to 300 characters to keep the trace of a failure readable.
            SCOPED_TRACE(changed.dump().substr(0, 300));
            const int64_t before = match.api.Changes();
            const ApiAnswer answer = match.SendData(match.ids[1], changed.dump());
            EXPECT_FALSE(answer.Succeeded());
            // Says more than the line above: a report wrongly taken as valid would be one of two
            // and be held, which is not a success either.
            EXPECT_FALSE(answer.Waiting());
            EXPECT_EQ(answer.Code(), "2000301");
            EXPECT_EQ(match.api.Changes(), before);
        }
    }
    // Neither player has a report left over from the loop: the first honest one waits and the
    // second settles the match.
    EXPECT_TRUE(match.Send(0, table).Waiting());
    EXPECT_EQ(Plain(match.Send(1, table).Data()), Accepted(table));
}

TEST(BackendMatchStart, BadInputIsRefusedAndChangesNothing) {
    ResultMatch match(2);
    // The right fields in the wrong format, so the content type alone is at fault.
    const std::string json = R"({"PlayerId":")" + match.ids[0] + R"(","RoomId":")" + match.roomId + R"("})";
    const struct {
        const char* name;
        std::string contentType;
        std::string body;
        // Three levels of refusal: 415 for a content type that is not accepted, 400 for a form
        // that cannot be decoded, and 200 with a failure in the body for a readable form that
        // breaks a rule.
        unsigned status;
    } rows[] = {
        {"a JSON body", "application/json", json, 415},
        {"a form that is not one", "application/x-www-form-urlencoded", "%zz=%", 400},
        {"an id of 65 characters", "application/x-www-form-urlencoded",
         EncodeForm({{"PlayerId", match.ids[0]}, {"RoomId", match.roomId}, {"RavoduzazId", std::string(65, 't')}}),
         200},
        {"a room unknown", "application/x-www-form-urlencoded",
         EncodeForm({{"PlayerId", match.ids[0]}, {"RoomId", "ZZZZZZ"}, {"RavoduzazId", "t2"}}), 200},
        {"a host who is not", "application/x-www-form-urlencoded",
         EncodeForm({{"PlayerId", match.ids[1]}, {"RoomId", match.roomId}, {"RavoduzazId", "t2"}}), 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int64_t before = match.api.Changes();
        // The request is put together by hand, because the usual form helper could not send a
        // wrong content type or a broken encoding.
        const ApiAnswer answer = match.api.Raw(match.api.Request("POST", "/api/Match/start", row.contentType, row.body));
        EXPECT_EQ(answer.status, row.status);
        EXPECT_FALSE(answer.Succeeded());
        EXPECT_EQ(match.api.Changes(), before);
    }
    EXPECT_TRUE(match.api.Get("/health", {}).status == 200u) << "the backend goes on answering";
}

// A missing file leaves the text empty, and parsing that throws, so the test fails here and not in
// a later comparison.
Json ReadJson(const std::string& name) {
    std::ifstream file(std::string(HUSHLING_RESULTS_TEST_DATA) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return Json::parse(text.str());
}

// The example report and answer kept for the game's side: the report, with this match's ids, is accepted once its
// players agree, and its answer is the example answer.
TEST(BackendMatchEnd, TheExampleReportIsAcceptedWithTheExampleAnswer) {
    const Json request = ReadJson("backend-match-end-request.json");
    const Json expected = ReadJson("backend-match-end-answer.json");
    ResultMatch match(4);
    // The example's player ids, in its table's order of appearance, stand for this match's players.
    std::string text = request["Data"].dump();
    const std::string exampleIds[] = {"player-seeker", "player-caught", "player-comeback", "player-free"};
    for (int i = 0; i < 4; ++i) {
        // Each search starts from the beginning and ends when no example id is left. This relies
        // on the inserted id not containing the example id, or the loop would never finish.
        for (size_t at = text.find(exampleIds[i]); at != std::string::npos; at = text.find(exampleIds[i])) {
            text.replace(at, exampleIds[i].size(), match.ids[i]);
        }
    }
    Json data = Json::parse(text);
    // The match id is not one of the player ids replaced above, so it is set on its own.
    data["MatchId"] = match.matchId;
    // The example is sent as ids[2] below, so its sender must be the third name in the list.
    ASSERT_EQ(request["PlayerId"], "player-comeback");
    // The members all reports must agree on. The other two players send these in reports of their
    // own.
    const Json table = {{"BestScoreId", data["BestScoreId"]},
                        {"SeekerNode", data["SeekerNode"]},
                        {"HiderNodeList", data["HiderNodeList"]}};
    // Two of four wait. The example report is then the third and decides the match.
    for (int sender : {0, 1}) {
        EXPECT_TRUE(match.Send(sender, table).Waiting());
    }
    // Sent as the file has it, apart from the ids, so members the helper would not write are
    // covered as well.
    const ApiAnswer answer = match.SendData(match.ids[2], data.dump());
    ASSERT_TRUE(answer.Succeeded()) << answer.body.dump();
    std::string answerText = expected["Data"].dump();
    // The same replacement on the expected answer, so both sides carry this match's ids.
    for (int i = 0; i < 4; ++i) {
        for (size_t at = answerText.find(exampleIds[i]); at != std::string::npos; at = answerText.find(exampleIds[i])) {
            answerText.replace(at, exampleIds[i].size(), match.ids[i]);
        }
    }
    EXPECT_EQ(Plain(answer.Data()), Json::parse(answerText));
    EXPECT_EQ(answer.body["IsSuccess"], expected["IsSuccess"]);

    // The example refusal: a report whose table raises the caught player to a win, after the match settled.
    const Json refusal = ReadJson("backend-match-end-refusal.json");
    Json forged = table;
    // The caught hider has the lowest score and so stands last. Table then puts the raised node in
    // its new place, which leaves the difference from the settled result as the only fault.
    forged["HiderNodeList"][2] = Node(match.ids[1], 120, true, 22);
    forged = Table(forged["SeekerNode"], forged["HiderNodeList"].get<std::vector<Json>>());
    // Player 3 has not reported yet and his own node is honest. The refusal comes from another
    // player's node.
    const ApiAnswer refused = match.Send(3, forged);
    EXPECT_EQ(Plain(refused.Data()), refusal["Data"]);
    // Only these members are compared with the example, besides Data; others in the answer are
    // free to differ.
    for (const char* member : {"IsSuccess", "Error", "ErrorCode", "Name"}) {
        EXPECT_EQ(Plain(refused.body[member]), refusal[member]) << member;
    }
}

}  // namespace
}  // namespace Korvel::Services::Backend::Testing
