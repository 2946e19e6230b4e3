// The result flow of a whole match on four clients of the loopback room service (no backend match behind them):
// the master's record reaches every client, a record that never comes ends the match with one error, and a client
// that becomes master while the record is awaited publishes it.
#include <chrono>
#include <thread>

#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/results/GameplayResultController.h"
#include "tests/gameplay/RoomGame.h"

namespace {

using namespace GameplayTest;
using Gameplay::GameplayResultObjective;

// What each client's result events said.
struct Results {
    std::vector<std::vector<std::pair<std::string, GameplayResultObjective>>> shown =
        std::vector<std::vector<std::pair<std::string, GameplayResultObjective>>>(kClients);
    std::vector<int> records = std::vector<int>(kClients);

    void Follow(RoomGame& g) {
        for (int i = 0; i < g.Count(); ++i)
            g.As(i, [&] {
                auto* list = &shown[i];
                g.peers[i]->gameplay->OnResultState.Subscribe(
                    list, [list](const std::string& stage, const GameplayResultObjective& result) {
                        list->emplace_back(stage, result);
                    });
                int* count = &records[i];
                g.Root()->GetGameModeController()->ActionEvents().GameplayEnded.Subscribe(
                    count, [count](const auto&) { ++*count; });
            });
    }
    void Leave(RoomGame& g) {
        for (int i = 0; i < g.Count(); ++i)
            g.As(i, [&] {
                if (auto* gameplay = g.peers[i]->gameplay.Get())
                    gameplay->OnResultState.Unsubscribe(&shown[i]);
                g.Root()->GetGameModeController()->ActionEvents().GameplayEnded.Unsubscribe(&records[i]);
            });
    }
};

Gameplay::GameplayResultController* ResultsOf(RoomGame& g, int i) {
    return g.peers[i]->gameplay->GetGameplayResultController();
}

bool InResult(RoomGame& g, int i) {
    return g.MatchState(i) == GameplayState::Result;
}

TEST(ResultFlow, TheMastersRecordIsEveryClientsResult) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2", "player3", "player4"}));
    Results results;
    results.Follow(g);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return !results.shown[i].empty(); }); }, 40));
    g.Frames(10);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(results.shown[i].size(), 1u);
        EXPECT_EQ(results.records[i], 1);
        const GameplayResultObjective& result = results.shown[i].front().second;
        EXPECT_EQ(result, results.shown[0].front().second) << result.GetInfo();
        ASSERT_TRUE(result.SeekerNode);
        EXPECT_EQ(result.SeekerNode->PlayerId, "player1");
        EXPECT_FALSE(result.SeekerNode->IsPlayerWin) << "time ran out with every hider free";
        ASSERT_EQ(result.HiderNodeList.size(), 3u);
        for (const auto& hider : result.HiderNodeList)
            EXPECT_TRUE(hider.IsPlayerWin) << hider.GetInfo();
        EXPECT_TRUE(g.peers[i]->errors.empty());
        EXPECT_EQ(g.MatchState(i), GameplayState::Result) << "the result screen waits for its exit";
    }
    results.Leave(g);
}

// The master never publishes: every client waits the property time-out, shows "2000208" once and ends the match.
TEST(ResultFlow, ARecordThatNeverComesEndsTheMatchWithOneError) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2", "player3", "player4"}));
    ResultsOf(g, 0)->failPublish = true;
    Results results;
    results.Follow(g);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::End; }); }, 45));
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.peers[i]->errors, std::vector<std::string>{"2000208"});
        EXPECT_TRUE(results.shown[i].empty());
        const auto* result = g.peers[i]->Find(GameplayState::Result);
        const auto* end = g.peers[i]->Find(GameplayState::End);
        ASSERT_TRUE(result && end);
        EXPECT_GE(end->now - result->now, 2.0f - 2 * kFrame) << "the wait lasts the property time-out";
        EXPECT_LT(end->now - result->now, 2.0f + 5 * kFrame);
    }
    results.Leave(g);
}

// The master leaves in Result before it publishes: the client that becomes master publishes the record once, from
// the players still there, and every remaining client shows it.
TEST(ResultFlow, TheNewMasterPublishesTheRecordOnce) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));
    ResultsOf(g, 0)->failPublish = true;
    Results results;
    results.Follow(g);
    ASSERT_TRUE(g.RunUntil([&] { return InResult(g, 0); }, 40));
    g.As(0, [&] { EXPECT_TRUE(g.Client(0).LeaveRoom()); });
    const std::vector<int> rest = {1, 2, 3};
    bool shown = false;
    for (double t = 0; t < 10 && !shown; t += kFrame) {
        g.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shown = g.All([&](int i) { return !results.shown[i].empty(); }, rest);
    }
    ASSERT_TRUE(shown);
    g.Frames(30);
    for (int i : rest) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results.records[i], 1) << "published once";
        ASSERT_EQ(results.shown[i].size(), 1u);
        const GameplayResultObjective& result = results.shown[i].front().second;
        EXPECT_EQ(result, results.shown[1].front().second);
        ASSERT_TRUE(result.SeekerNode);
        EXPECT_EQ(result.SeekerNode->PlayerId, "player2");
        EXPECT_EQ(result.HiderNodeList.size(), 2u) << "the leaver has no line: " << result.GetInfo();
        EXPECT_TRUE(g.peers[i]->errors.empty());
    }
    results.Leave(g);
}

}  // namespace
