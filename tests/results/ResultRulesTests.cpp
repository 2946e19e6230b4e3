/*
 * Plays short matches on the team rules and follows their outcome from the master's record,
 * through the match result and the report for validation, to the backend's answer, the gold and
 * the analytics. ResultWorld holds what a test shares: teams, wallet, popups and sent events. A
 * test sets the start table, then makes catches and revives, and only then asks for a record,
 * because scores depend on that history. Tests that report a result or send analytics also set
 * matchIdOverride, and the test itself raises the room layer's events in place of the backend.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/userdata/CurrencyId.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/results/GameplayResultController.h"
#include "game/multiplayer/lobby/RoomController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "tests/players/PlayerFixture.h"
#include "tests/teams/TeamTestSupport.h"

namespace {

using namespace Korvel::Hushling;
namespace Json = Korvel::Hushling::Json;
using Gameplay::EndGameplayResult;
using Gameplay::GameplayResultController;
using Gameplay::GameplayResultObjective;
using Gameplay::ResultPlayerNode;
using NetworkBackend::MatchResultResponseModel;
using NetworkBackend::ScoreForValidation;
using Team::PlayerTeam;
using Team::PlayerTeamTable;

// Points chosen apart so every line shows which rule made it.
constexpr const char* kScores = R"({"game_info": {"max_player_per_room": 4},
  "score_config": {"seeker_win_point": 30, "seeker_lose_point": 5, "hider_win_point": 40, "hider_lose_point": 10,
                   "special_for_comeback_point": 7, "plus_score_value": 10, "divide_score_value": 10}})";

// One client of a match on its own (it is the master: the single-player handler applies what it publishes), with a
// signed-in user whose wallet holds 100 gold, the match's players and the result controller.
struct ResultWorld {
    // Declared first so that it is destroyed last: the controller and the players are given
    // pointers to its teams and mode.
    TeamTest::SoloMatch solo;
    UserData::UserDataManager users;
    Players::PlayerGroupController group{nullptr, nullptr, nullptr};
    // The handles have to stay here for the whole test, because `group` is given the bare pointers
    // from get().
    std::vector<PlayersTest::PlayerHandle> players;
    std::unique_ptr<Lobby::RoomController> room;
    std::unique_ptr<ErrorMessage::ErrorMessageController> errors;
    // Error codes of the popups in the order they were raised; an empty list means that the user
    // saw none.
    std::vector<std::string> shown;
    std::unique_ptr<GameplayResultController> results;
    EngineServicesHub::HushlingAnalyticsHandler* analytics = nullptr;

    explicit ResultWorld(const char* data = kScores) {
        solo.gameData->ParseDocument(data);
        users.Init();
        Korvel::Generic::NetworkBackend::EventResponseModel<NetworkBackend::PlayerModel> answer;
        std::string error;
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions cannot be used in a
        // constructor. The user's id is "me", and the tests that credit gold name their local
        // player the same.
        EXPECT_TRUE(Json::BackendJson::TryRead(
            std::string_view(R"({"IsSuccess": true, "Data": {"Id": "me", "Name": "Me", "Wallet": {"Gold": 100}}})"),
            answer, error))
            << error;
        users.OnUserSignedIn(answer);
        room = std::make_unique<Lobby::RoomController>();
        errors = std::make_unique<ErrorMessage::ErrorMessageController>(nullptr);
        errors->OnShowErrorMessage.Subscribe(this, [this](const ErrorMessage::ErrorMessageDetails& d) {
            shown.push_back(d.errorCode);
        });
        // The controller is not handed this component; the fixture keeps a plain pointer to it to
        // read back the events it recorded.
        analytics = Korvel::Engine::GameObject::Create("Analytics")
                        ->AddComponent<EngineServicesHub::HushlingAnalyticsHandler>();
        results = std::make_unique<GameplayResultController>(nullptr, solo.gameData, &users, &group, &solo.Teams(),
                                                             nullptr);
        results->UseServices(solo.mode.get(), room.get(), errors.get());
        // The room layer's report needs its routines: without them EndMatch sends nothing, and the test answers
        // in its place.
        if (auto* helper = Utilities::CoroutineHelper::Get())
            Korvel::Engine::Runtime::Current()->DestroyImmediate(helper->gameObject());
    }
    // The controller goes first, while the room, error and team services it was given still exist.
    // The popup subscription is keyed by `this` and its lambda writes into `shown`, so it is
    // removed before the members are destroyed.
    ~ResultWorld() {
        results.reset();
        errors->OnShowErrorMessage.Unsubscribe(this);
    }

    // The start table; `me` is this client's player.
    void Teams(const std::vector<std::string>& seekers, const std::vector<std::string>& hiders,
               const std::string& me) {
        // Seekers are entered before hiders and each list keeps its order. The records come out in
        // that order too, and the first id in `seekers` is the one whose line becomes the seeker
        // line.
        PlayerTeamTable table;
        for (const auto& id : seekers)
            table.Set(id, PlayerTeam::Seeker);
        for (const auto& id : hiders)
            table.Set(id, PlayerTeam::Hider);
        solo.Teams().AssignLocalPlayerId(me);
        // No previous table is passed, which makes this the start of the match; Switch passes the
        // team being left as well, so that the change counts as a catch or a revive.
        solo.Teams().AssignTeam(table, std::nullopt);
        for (const auto& [id, team] : table) {
            players.push_back(PlayersTest::MakePlayer(id, id == me, &solo.Teams()));
            group.AddPlayer(players.back().get(), id == me);
        }
    }
    // A catch (to Seeker) or a revive (to Hider, a comeback).
    void Switch(const std::string& id, PlayerTeam to) {
        // The team being left is taken to be the opposite of `to`, so the player must really be
        // there: a revive is valid only after a catch of the same player.
        const PlayerTeam from = to == PlayerTeam::Seeker ? PlayerTeam::Hider : PlayerTeam::Seeker;
        solo.Teams().AssignTeam(PlayerTeamTable{{id, to}}, PlayerTeamTable{{id, from}});
    }
    int Gold() { return users.UserData()->PlayerWallet->GetPlayerCurrency(Currency::CurrencyId::Gold); }
    // Matches at the start of the event text only. The match event's name is itself the beginning
    // of the hider and seeker event names, so a test that wants the match event alone ends its
    // prefix with a space.
    std::vector<std::string> Events(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& e : analytics->SentEvents())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
};

// For example player "s" with score 30, a win and 13 gold gives "s:30W13".
std::string Line(const ResultPlayerNode& n) {
    return n.PlayerId + ":" + std::to_string(n.Score) + (n.IsPlayerWin ? "W" : "L") + std::to_string(n.Gold);
}
// Joins the lines with single spaces in the record's own order, so a comparison with an expected
// text also checks the order of the players. An empty record gives an empty text.
std::string Lines(const EndGameplayResult& r) {
    std::string out;
    for (const auto& [id, node] : r.PlayerResult)
        out += (out.empty() ? "" : " ") + Line(node);
    return out;
}

TEST(ResultRecords, DebugTexts) {
    const ResultPlayerNode node{"ab", "cd", 30, true, 13};
    EXPECT_EQ(node.GetInfo(), "PlayerId=ab|PlayerName=cd|Score=30|IsPlayerWin=True|Gold=13|");
    // The double bar at the end of the expected text is the hider's own closing bar plus one added
    // after it by the objective.
    const GameplayResultObjective objective("ab", node, {ResultPlayerNode{"x", "y", -1, false, 9}});
    EXPECT_EQ(objective.GetInfo(), "Seeker : PlayerId=ab|PlayerName=cd|Score=30|IsPlayerWin=True|Gold=13|Hider : "
                                   "PlayerId=x|PlayerName=y|Score=-1|IsPlayerWin=False|Gold=9||");
    // With no seeker and no hiders the two headings still appear, without any bar.
    EXPECT_EQ(GameplayResultObjective("", std::nullopt, {}).GetInfo(), "Seeker : Hider : ");
    ResultPlayerNode found;
    EXPECT_TRUE(objective.TryGetHiderResultByPlayerId("x", found));
    EXPECT_EQ(found.Gold, 9);
    EXPECT_FALSE(objective.TryGetHiderResultByPlayerId("ab", found)) << "the seeker line is not in the hider list";
}

// Each end of a match, played on the team rules, as the master writes it: id:score, W/L, gold.
TEST(ResultRules, EndSituations) {
    // `play` is applied in order after the start table, and `expected` is the record in the form
    // that Lines gives.
    struct Case {
        const char* name;
        std::vector<std::string> seekers, hiders;
        std::vector<std::pair<std::string, PlayerTeam>> play;
        const char* expected;
    };
    // With kScores a line's gold is 10 + score / 10, cut to a whole number: 30 gives 13, 5 gives
    // 10, 40 gives 14. A comeback adds 7 to the hider's points: 10 + 7 = 17 when he is caught
    // again, which still gives 11 gold, and 40 + 7 = 47 when he stays free, which gives 14.
    const Case cases[] = {
        {"every hider caught: seekers win, every ghost scores the losing hider points",
         {"s"}, {"h1", "h2"}, {{"h1", PlayerTeam::Seeker}, {"h2", PlayerTeam::Seeker}},
         "s:30W13 h1:10L11 h2:10L11"},
        {"time up with a hider left: he wins, the ghost and the seeker lose",
         {"s"}, {"h1", "h2"}, {{"h1", PlayerTeam::Seeker}}, "s:5L10 h1:10L11 h2:40W14"},
        {"a ghost who came back and was caught again adds the comeback points",
         {"s"}, {"h1", "h2"},
         {{"h1", PlayerTeam::Seeker}, {"h1", PlayerTeam::Hider}, {"h1", PlayerTeam::Seeker}, {"h2", PlayerTeam::Seeker}},
         "s:30W13 h1:17L11 h2:10L11"},
        {"a comeback that lasts to the end wins with the bonus",
         {"s"}, {"h1", "h2"}, {{"h1", PlayerTeam::Seeker}, {"h1", PlayerTeam::Hider}}, "s:5L10 h1:47W14 h2:40W14"},
        {"two first-team seekers score alike", {"s1", "s2"}, {"h"}, {{"h", PlayerTeam::Seeker}},
         "s1:30W13 s2:30W13 h:10L11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultWorld w;
        w.Teams(c.seekers, c.hiders, c.hiders.front());
        // A caught hider is now in the Seeker team but is still scored by the team he started in:
        // when every hider is caught, h1 gets 10 and a loss, not the 30 and win of "s".
        for (const auto& [id, team] : c.play)
            w.Switch(id, team);
        EXPECT_EQ(Lines(w.results->CreateEndGameplayResult()), c.expected);
        // The expected winner is read from the expected text: a first seeker with 30 and a W means
        // that the seekers won. "s:5L10" contains neither pattern, so that case expects Hider.
        EXPECT_EQ(w.results->GetWinnerTeam(),
                  std::string(c.expected).find("s:30W") != std::string::npos ||
                          std::string(c.expected).find("s1:30W") != std::string::npos
                      ? PlayerTeam::Seeker
                      : PlayerTeam::Hider);
    }
}

TEST(ResultRules, GoldIsTruncatedTowardZeroAndNeverOverflows) {
    struct Case {
        int plus, divide, score, gold;
    };
    // -15 / 10 is cut to -1 and gives 9, where rounding down would give 8. A zero divisor leaves
    // the plus value alone, whatever the score. INT_MIN / -1 does not fit an int and is undefined
    // in C++, so the result has to stop at INT_MAX; the last two rows overflow in the addition,
    // once at each end.
    const Case cases[] = {
        {10, 10, 35, 13}, {10, 10, -15, 9}, {10, 10, -5, 10}, {10, 0, 35, 10}, {10, 0, -999, 10},
        {0, -1, INT_MIN, INT_MAX}, {INT_MAX, 1, 1, INT_MAX}, {INT_MIN, 1, -1, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.plus) + " + " + std::to_string(c.score) + " / " + std::to_string(c.divide));
        // The text behind c_str() lives until the end of this statement, and the constructor
        // parses it within that time. These data hold just the two gold values, with no points and
        // no room size.
        ResultWorld w((R"({"score_config": {"plus_score_value": )" + std::to_string(c.plus) +
                       R"(, "divide_score_value": )" + std::to_string(c.divide) + "}}")
                          .c_str());
        // Loaded by hand because CalculateGold is called here without a record being built first.
        w.results->LoadScoreConfig();
        EXPECT_EQ(w.results->CalculateGold(c.score), c.gold);
    }
}

TEST(ResultRules, AverageFrameRateRoundsHalvesToEven) {
    // Values ending in .5 are exact in a float, so they are true ties: 2.5 goes down to 2 and 3.5
    // up to 4, both even. A negative average gives 0.
    const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {59.5f, 60}, {58.5f, 58}, {59.4f, 59}, {0, 0}, {-3, 0}};
    for (const auto& [fps, rounded] : cases)
        EXPECT_EQ(GameplayResultController::RoundAverageFPS(fps), rounded) << fps;
}

// The match result every client makes of the record: the first seeker's line apart, the others highest score first
// with ties in the record's order, the best scorer first of all.
TEST(ResultRules, MatchResultFromTheRecord) {
    ResultWorld w;
    w.Teams({"s"}, {"a", "b", "c"}, "a");
    // The record is written by hand, so that scores and order can be chosen freely: "a" stands
    // before "b" and "c" but has the lowest score, and "b" and "c" tie at 40.
    EndGameplayResult record;
    record.PlayerResult.Set("s", {"s", "S", 5, false, 10});
    record.PlayerResult.Set("a", {"a", "A", 10, false, 11});
    record.PlayerResult.Set("b", {"b", "B", 40, true, 14});
    record.PlayerResult.Set("c", {"c", "C", 40, true, 14});
    auto objective = w.results->CreateGameplayResultObjective(record);
    EXPECT_EQ(objective.BestScoreId, "b") << "of two equal best scores, the first in the record";
    ASSERT_TRUE(objective.SeekerNode);
    EXPECT_EQ(objective.SeekerNode->PlayerId, "s");
    // The seeker is taken out of the list, so four record lines leave three here. The tie keeps
    // "b" before "c", which needs a stable sort.
    ASSERT_EQ(objective.HiderNodeList.size(), 3u);
    EXPECT_EQ(objective.HiderNodeList[0].PlayerId, "b");
    EXPECT_EQ(objective.HiderNodeList[1].PlayerId, "c");
    EXPECT_EQ(objective.HiderNodeList[2].PlayerId, "a");

    // The seeker gone from the record: no seeker line, and the seeker can be the best scorer too.
    record.PlayerResult.Erase("s");
    objective = w.results->CreateGameplayResultObjective(record);
    EXPECT_FALSE(objective.SeekerNode);
    EXPECT_EQ(objective.HiderNodeList.size(), 3u);
    // The best scorer is looked for among all lines, including the one set apart as the seeker's:
    // "s" has 30 against 10 for "a", although he stands second in the record and is not in the
    // list.
    EndGameplayResult seekerBest;
    seekerBest.PlayerResult.Set("a", {"a", "A", 10, false, 11});
    seekerBest.PlayerResult.Set("s", {"s", "S", 30, true, 13});
    objective = w.results->CreateGameplayResultObjective(seekerBest);
    EXPECT_EQ(objective.BestScoreId, "s");
    EXPECT_EQ(objective.HiderNodeList.size(), 1u);
}

// What each player sends for validation: his own line's score and result, the match's lines, no type names.
TEST(ResultRules, ValidationRequestCarriesTheSendersOwnLine) {
    struct Case {
        const char* me;
        int score;
        ScoreForValidation::MatchResulEnum result;
    };
    // With h1 caught and h2 free the hiders win, so the expected scores are 5 for each seeker, 10
    // for the ghost and 40 for h2. The last player is in neither team and falls back to score 0
    // and a loss.
    const Case cases[] = {
        {"s1", 5, ScoreForValidation::MatchResulEnum::Lose},   // the first seeker: the seeker line
        {"s2", 5, ScoreForValidation::MatchResulEnum::Lose},   // a second first-team seeker: his line of the list
        {"h1", 10, ScoreForValidation::MatchResulEnum::Lose},  // a ghost: his own score, lost
        {"h2", 40, ScoreForValidation::MatchResulEnum::Win},
        {"nobody", 0, ScoreForValidation::MatchResulEnum::Lose},  // no line of his own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.me);
        ResultWorld w;
        w.Teams({"s1", "s2"}, {"h1", "h2"}, c.me);
        w.Switch("h1", PlayerTeam::Seeker);
        w.results->matchIdOverride = "m-1";
        // Makes the match result of the record and keeps it in the controller; the request built
        // next takes its lines from there, so this call has to come first.
        w.results->CreateGameplayResultObjectiveData(w.results->CreateEndGameplayResult());
        const ScoreForValidation data = w.results->CreateScoreForValidation();
        // The sender is the local id of the team table, not the signed-in user, whose id is "me"
        // in this fixture.
        EXPECT_EQ(data.SenderId, c.me);
        EXPECT_EQ(data.MatchId, "m-1");
        EXPECT_EQ(data.Score, c.score);
        EXPECT_EQ(data.Result, c.result);
        EXPECT_EQ(data.equippedBoosterId, "") << "nothing equipped";
        EXPECT_EQ(data.BestScoreId, "h2");
        EXPECT_EQ(data.SeekerNode.PlayerId, "s1");
        // The second seeker s2 counts among the list's three lines, beside h1 and h2, because only
        // the first seeker has a place of his own.
        EXPECT_EQ(data.HiderNodeList.size(), 3u);
    }
    ResultWorld w;
    w.Teams({"s"}, {"h"}, "h");
    w.results->matchIdOverride = "m-1";
    w.results->CreateGameplayResultObjectiveData(w.results->CreateEndGameplayResult());
    // Compared as one text, so key order and spelling count as well, such as the small first
    // letter of equippedBoosterId. A win is sent as the number 0.
    EXPECT_EQ(w.results->CreateScoreForValidationData(),
              R"({"SenderId":"h","MatchId":"m-1","Score":40,"Result":0,"equippedBoosterId":"","BestScoreId":"h",)"
              R"("SeekerNode":{"PlayerId":"s","PlayerName":"","Score":5,"IsPlayerWin":false,"Gold":10},)"
              R"("HiderNodeList":[{"PlayerId":"h","PlayerName":"","Score":40,"IsPlayerWin":true,"Gold":14}]})");
}

// "EndGameplay" tables the client refuses: the wait goes on, with a line naming why. Unknown players are shown.
TEST(ResultRecord, BadTablesAreRefusedAndTheWaitGoesOn) {
    ResultWorld w;
    w.Teams({"s"}, {"h"}, "h");
    // The table key and the PlayerId inside the node are passed separately, so a test can make
    // them disagree.
    auto publish = [&](std::vector<std::pair<std::string, ResultPlayerNode>> lines) {
        GameMode::EndGameplayActionData::ResultTable table;
        for (auto& [key, node] : lines)
            table.Set(key, node);
        w.results->OnGameplayEnded(GameMode::EndGameplayActionData(GameMode::NewRecord{}, table));
    };
    // The keys "s" and "x" differ but both nodes name player "s"; the duplicate is found by the id
    // in the node, as keys alone would not show it.
    publish({{"s", {"s", "", 5, false, 10}}, {"x", {"s", "", 40, true, 14}}});
    EXPECT_FALSE(w.results->GetGameplayResult()) << "a player id twice";
    // Five different ids against the max_player_per_room of 4 in kScores, so that only the size of
    // the table is wrong.
    std::vector<std::pair<std::string, ResultPlayerNode>> five;
    for (const char* id : {"a", "b", "c", "d", "e"})
        five.push_back({id, {id, "", 1, false, 1}});
    publish(five);
    EXPECT_FALSE(w.results->GetGameplayResult()) << "more players than a room holds";
    // Read after both refusals, so the log must hold one line for each of the two reasons.
    const auto lines = w.solo.world.Lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.find("appears twice") != std::string::npos;
              }), lines.end());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.find("a room holds 4") != std::string::npos;
              }), lines.end());

    // The same controller accepts a good table after two refusals. "ghost" is in no team, yet with
    // 99 points he becomes the best scorer.
    publish({{"s", {"s", "", 5, false, 10}}, {"h", {"h", "", 40, true, 14}}, {"ghost", {"ghost", "", 99, true, 99}}});
    ASSERT_TRUE(w.results->GetGameplayResult());
    EXPECT_EQ(w.results->GetGameplayResult()->BestScoreId, "ghost") << "an unknown player is shown";
    int32_t gold = 0;
    // The gain is 14, from the line of local player "h", not the 99 of the best scorer.
    EXPECT_TRUE(w.results->TryGetGoldGain(gold));
    EXPECT_EQ(gold, 14) << "only the local player's own line is ever credited";
}

// The backend's answer replaces the room's result; gold is the local line's, added once per match id.
TEST(ResultAnswer, TheBackendsAnswerIsTheResultAndItsGoldIsAddedOnce) {
    ResultWorld w;
    w.Teams({"s"}, {"me"}, "me");
    w.results->matchIdOverride = "m-7";
    // Read the way the room layer reads it: names without regard to case.
    Korvel::Generic::NetworkBackend::EventResponseModel<MatchResultResponseModel> answer;
    std::string error;
    ASSERT_TRUE(Json::BackendJson::TryRead(
        std::string_view(R"({"issuccess": true, "data": {"bestscoreid": "me", "masterlevel": 4,
          "seekernode": {"playerid": "s", "score": 5, "isplayerwin": false, "gold": 10},
          "HIDERNODELIST": [{"PLAYERID": "me", "SCORE": 47, "ISPLAYERWIN": true, "GOLD": 23}]}})"),
        answer, error))
        << error;
    ASSERT_TRUE(answer.Data);

    bool verified = false;
    // Starts the check, lets it reach its wait, raises the answer and gives it frames to finish;
    // the answer comes only once the check is waiting. A failed ASSERT inside a lambda leaves just
    // the lambda, so the outcome is passed out through `verified`, which starts as false.
    auto run = [&](const MatchResultResponseModel& model) {
        auto task = w.results->VerifyResult();
        w.solo.world.Frames(3);
        EXPECT_TRUE(w.results->IsVerifyingScore()) << "waiting for the backend";
        w.room->MatchEnded.Invoke(model);
        w.solo.world.Frames(3);
        ASSERT_TRUE(task.IsCompleted());
        verified = task.Result();
    };
    run(*answer.Data);
    EXPECT_TRUE(verified);
    ASSERT_TRUE(w.results->GetGameplayResult());
    // By the room's own rules this hider would have 40 points and 14 gold; 23 can only come from
    // the answer.
    EXPECT_EQ(w.results->GetGameplayResult()->HiderNodeList.front().Gold, 23) << "the backend's table, not the room's";
    EXPECT_EQ(w.users.UserData()->PlayerData->MasterLevel, 4);
    // The wallet's 100 plus the answer's 23.
    EXPECT_EQ(w.Gold(), 123);
    EXPECT_TRUE(w.shown.empty());
    // The match's master sends the match event with the winner it computed; the hider his own event.
    EXPECT_EQ(w.Events("Gameplay_matchEnd_RegularMatch "),
              std::vector<std::string>{"Gameplay_matchEnd_RegularMatch matchID=m-7 matchResult=hider playerCount=2"});
    const auto hider = w.Events("Gameplay_matchEnd_RegularMatchHider");
    ASSERT_EQ(hider.size(), 1u);
    // The event carries the backend's score and gold. Booleans are in small letters here, unlike
    // the "True" of GetInfo.
    EXPECT_NE(hider[0].find("PlayerScore=47 IsPlayerWin=true PlayerReward=23"), std::string::npos) << hider[0];
    // The space right after the equals sign shows that the value is empty.
    EXPECT_NE(hider[0].find("HiderBoosterID= "), std::string::npos) << "no booster equipped";

    // A second result of the same match (a restart) credits nothing more.
    w.results->CreateGameplayResultObjectiveData(w.results->CreateEndGameplayResult());
    // The match id is still "m-7", which was credited by the first run, so the same 23 gold is not
    // added again and the wallet stays at 123. The check itself still succeeds.
    run(*answer.Data);
    EXPECT_TRUE(verified);
    EXPECT_EQ(w.Gold(), 123);
}

TEST(ResultAnswer, NoOwnLineOrNoGoldAddsNothing) {
    // Three answers that give this player nothing: a list without him, a line with 0 gold and a
    // line with negative gold, which must not be taken out of the wallet.
    const std::vector<ResultPlayerNode> lists[] = {
        {ResultPlayerNode{"other", "", 40, true, 14}},
        {ResultPlayerNode{"me", "", 0, false, 0}},
        {ResultPlayerNode{"me", "", -100, false, -3}},
    };
    for (const auto& list : lists) {
        ResultWorld w;
        w.Teams({"s"}, {"me", "other"}, "me");
        w.results->matchIdOverride = "m-1";
        // The room's own result would give "me" 14 gold, so an unchanged wallet also shows that
        // the room's figures are not used once the backend has answered.
        w.results->CreateGameplayResultObjectiveData(w.results->CreateEndGameplayResult());
        MatchResultResponseModel model;
        model.HiderNodeList = list;
        auto task = w.results->VerifyResult();
        w.solo.world.Frames(2);
        w.room->MatchEnded.Invoke(model);
        w.solo.world.Frames(2);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_TRUE(task.Result());
        EXPECT_EQ(w.Gold(), 100);
        // An id is noted only when gold was added, so a match that gave nothing is not marked as
        // credited.
        EXPECT_TRUE(w.results->CreditedMatchIds().empty());
    }
}

// A failed report shows one popup: the room layer's when it showed one, else "2000208"; nothing is credited.
TEST(ResultAnswer, AFailedReportShowsOnePopupAndCreditsNothing) {
    for (bool roomShowsOne : {true, false}) {
        SCOPED_TRACE(roomShowsOne ? "refused by the backend" : "transport failure");
        // A new world for each round, since popups, wallet and events are all counted from their
        // starting state.
        ResultWorld w;
        w.Teams({"s"}, {"me"}, "me");
        w.results->matchIdOverride = "m-1";
        w.results->CreateGameplayResultObjectiveData(w.results->CreateEndGameplayResult());
        auto task = w.results->VerifyResult();
        w.solo.world.Frames(2);
        // Refused: the room layer shows the backend's code, then reports the failure; a transport failure it only
        // reports.
        if (roomShowsOne)
            w.errors->ShowError("2000301", false, false);
        // Raised after the room layer's popup, because the controller has to know by now whether
        // the user has already seen an error for this failure.
        w.room->MatchEndFailed.Invoke(roomShowsOne ? "2000301" : "1000001");
        w.solo.world.Frames(2);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_FALSE(task.Result());
        // The list must hold exactly one code: in the first round the controller adds nothing to
        // the room layer's popup, in the second it shows its own code and not the one it was
        // given.
        EXPECT_EQ(w.shown, std::vector<std::string>{roomShowsOne ? "2000301" : "2000208"});
        EXPECT_EQ(w.Gold(), 100);
        EXPECT_TRUE(w.Events("Gameplay_matchEnd").empty()) << "analytics follow only the backend's answer";
    }
}

// The first seeker left before the end: the master still names the winner it computed, and a remaining first-team
// seeker reports his own line rather than nothing.
TEST(ResultAnalytics, FirstSeekerGoneUsesTheComputedWinnerAndTheSeekersOwnLine) {
    ResultWorld w;
    w.Teams({"s1", "s2"}, {"h"}, "s2");
    w.Switch("h", PlayerTeam::Seeker);
    w.results->matchIdOverride = "m-3";
    // The full record is built first and s1 is taken out afterwards, so the scores still come from
    // the whole match, while his line is gone when the result is made.
    auto record = w.results->CreateEndGameplayResult();
    record.PlayerResult.Erase("s1");
    w.results->CreateGameplayResultObjectiveData(record);
    ASSERT_FALSE(w.results->GetGameplayResult()->SeekerNode);
    w.results->SendEndMatchAnalytics();
    // The winner cannot come from a seeker line, as there is none. The player count is still 3,
    // although the record has only two lines left.
    EXPECT_EQ(w.Events("Gameplay_matchEnd_RegularMatch "),
              std::vector<std::string>{"Gameplay_matchEnd_RegularMatch matchID=m-3 matchResult=seeker playerCount=3"});
    const auto seeker = w.Events("Gameplay_matchEnd_RegularMatchSeeker");
    ASSERT_EQ(seeker.size(), 1u);
    // s2 was not the first seeker, so his figures come from his line in the list: 30 points for
    // the win and 10 + 30 / 10 = 13 gold.
    EXPECT_NE(seeker[0].find("PlayerRole=seeker PlayerScore=30 IsPlayerWin=true PlayerReward=13"), std::string::npos)
        << seeker[0];
    EXPECT_NE(seeker[0].find("BoosterID= "), std::string::npos);
}

}  // namespace
