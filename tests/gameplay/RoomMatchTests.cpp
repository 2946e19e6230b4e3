#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayLoadingState.h"
#include "game/match/gameplay/GameplayStateController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/rules/TeamController.h"
#include "game/stage/controller/StageController.h"
#include "tests/gameplay/StageTestSupport.h"
#include "platform/engine/Ref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/rooms/RuntimeRoomHarness.h"
#include "RoomGame.h"

using namespace Korvel::Hushling;
namespace Engine = Korvel::Engine;
namespace RoomTesting = Korvel::Platform::Rooms::Testing;
using Gameplay::GameplayController;
using ::Korvel::Utilities::SharedContext;
using MainGame::GameController;
using MainGame::GameStateType;
using State::GameplayState;

namespace {

using namespace GameplayTest;

// Every client in `who` entered each state of `states` from the same record, in the same frame or the next,
// at match times at most a frame apart, never before the time the record names; each timed phase's timer started
// within a frame after its start time.
void ExpectInStep(RoomGame& g, const std::vector<int>& who, const std::vector<int>& states) {
    for (int state : states) {
        SCOPED_TRACE("state " + std::to_string(state));
        const Peer::Applied* first = g.peers[who[0]]->Find(state);
        ASSERT_NE(first, nullptr) << "client " << who[0];
        long minFrame = first->frame, maxFrame = first->frame;
        float minNow = first->now, maxNow = first->now;
        for (int i : who) {
            const Peer::Applied* a = g.peers[i]->Find(state);
            ASSERT_NE(a, nullptr) << "client " << i;
            EXPECT_EQ(a->startTime, first->startTime) << "client " << i << " applied another record";
            minFrame = std::min(minFrame, a->frame);
            maxFrame = std::max(maxFrame, a->frame);
            minNow = std::min(minNow, a->now);
            maxNow = std::max(maxNow, a->now);
            if (GameplayState::IsTimedPhase(state)) {
                const auto phase = std::find_if(g.peers[i]->phaseStarts.begin(), g.peers[i]->phaseStarts.end(),
                                                [&](const Peer::Applied& p) { return p.state == state; });
                ASSERT_NE(phase, g.peers[i]->phaseStarts.end()) << "client " << i << ": the phase timer never started";
                EXPECT_GE(phase->now, a->startTime) << "client " << i << ": the phase began early";
                EXPECT_LT(phase->now - a->startTime, kFrame + 1e-3) << "client " << i << ": the phase began late";
            } else {
                // Entered when the record arrives: PreGame and Start name the moment they were asked for; Result
                // names the last phase's time-up plus the transition, and is entered right at the time-up.
                const float askedAt = a->startTime - (state == GameplayState::Result ? 1.0f : 0.0f);
                EXPECT_GE(a->now, askedAt) << "client " << i << " applied a change before it was asked for";
                EXPECT_LE(a->now - askedAt, 3 * kFrame + 1e-3) << "client " << i << " applied a change late";
            }
        }
        EXPECT_LE(maxFrame - minFrame, 1);
        EXPECT_LE(maxNow - minNow, kFrame + 1e-3);
    }
}

std::vector<int> Tail(const std::vector<int>& states, int from) {
    return {std::find(states.begin(), states.end(), from), states.end()};
}

TEST(RoomMatch, FourClientsRunTheSameStatesAtTheTimesTheMasterNames) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2", "player3", "player4"}));
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(g.MatchState(i), GameplayState::Loading) << "client " << i;

    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }); }, 40));
    g.Frames(2);
    for (int i = 0; i < kClients; ++i)
        g.Exit(i);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.AppState(i) == GameStateType::MainMenu; }); }, 5));

    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(g.peers[i]->States(), kWholeMatch) << "client " << i;
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
    }
    ExpectInStep(g, {0, 1, 2, 3}, std::vector<int>(kWholeMatch.begin(), kWholeMatch.end() - 1));
    // Each phase begins one transition after the previous one ran out.
    const int durations[] = {2, 3, 2, 3, 2};
    const auto& phases = g.peers[2]->phaseStarts;
    ASSERT_EQ(phases.size(), 5u);
    for (size_t k = 1; k < phases.size(); ++k)
        EXPECT_NEAR(phases[k].startTime - phases[k - 1].startTime, durations[k - 1] + 1.0f, 3 * kFrame)
            << "phase " << phases[k].state;
}

// How long before the end of PlayDay1 the master leaves: well before, or in the last frame before the time-up
// (the others' timers run out before they learn that one of them is the new master).
class MasterLeaves : public ::testing::TestWithParam<double> {};

TEST_P(MasterLeaves, DuringPlayDay1TheNewMasterCarriesTheMatchToTheEnd) {
    RoomGame g;
    // The seeker stays: losing a hider does not end the match.
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));
    ASSERT_TRUE(g.RunUntil(
        [&] {
            return !g.peers[0]->phaseStarts.empty() && g.peers[0]->phaseStarts.back().state == GameplayState::PlayDay1;
        },
        20));
    const float phaseEnd = g.peers[0]->phaseStarts.back().startTime + 3.0f;
    // The clock's float sums may land a hair short of the end a frame early: that frame is the last one before it.
    ASSERT_TRUE(g.RunUntil([&] { return g.Now(0) + kFrame >= phaseEnd - GetParam() - 1e-4f; }, 5));
    ASSERT_EQ(g.MatchState(0), GameplayState::PlayDay1);
    g.As(0, [&] { EXPECT_TRUE(g.Client(0).LeaveRoom()); });

    const std::vector<int> rest = {1, 2, 3};
    ASSERT_TRUE(
        g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }, rest); }, 20))
        << "client 1 is in state " << g.MatchState(1).value_or(-1);
    EXPECT_TRUE(g.Client(1).IsMasterClient()) << "the lowest remaining actor took over";
    g.Frames(2);
    for (int i : rest)
        g.Exit(i);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.AppState(i) == GameStateType::MainMenu; }); }, 5));

    // The leaver ends its own match where it was; the others play on.
    EXPECT_EQ(g.peers[0]->States(), (std::vector<int>{1, 2, 3, 4, 10}));
    for (int i : rest) {
        EXPECT_EQ(g.peers[i]->States(), kWholeMatch) << "client " << i;
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
    }
    EXPECT_TRUE(g.peers[0]->errors.empty());
    ExpectInStep(g, rest, Tail(std::vector<int>(kWholeMatch.begin(), kWholeMatch.end() - 1), GameplayState::PreNight1));
    // The new master asked for PreNight1 when PlayDay1 ran out (or as soon as it took over), a transition ahead.
    const float preNight = g.peers[1]->Find(GameplayState::PreNight1)->startTime;
    EXPECT_GE(preNight, phaseEnd + 1.0f - 1e-3);
    EXPECT_LT(preNight, phaseEnd + 1.0f + 0.1f);
    if (GetParam() == 0) {
        // The hand-over reaches the clients in real time, so on a slow frame it can arrive before the new master's
        // PlayDay1 timer runs out; either way the timer ran out once on it, and PreNight1 came once, in time.
        const auto& timeUps = g.peers[1]->timeUps;
        EXPECT_EQ(std::count_if(timeUps.begin(), timeUps.end(),
                                [](const auto& t) { return t.first == GameplayState::PlayDay1; }),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(RoomMatch, MasterLeaves, ::testing::Values(1.5, 0.0));

// Which client fails its loading check: a guest, or the master (whose leaving hands the room to player2).
class LoadFails : public ::testing::TestWithParam<int> {};

TEST_P(LoadFails, OnlyTheFailingClientShowsTheLoadErrorAndEnds) {
    const int failing = GetParam();
    RoomGame g;
    g.As(failing, [&] {
        GameplayTest::SignIn(RoomGame::Root(), g.peers[failing]->id);
        GameplayTest::BreakStage01(*g.peers[failing]->runtime);
    });
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));

    std::vector<int> rest;
    for (int i = 0; i < kClients; ++i)
        if (i != failing)
            rest.push_back(i);
    ASSERT_TRUE(
        g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::Result; }, rest); }, 40))
        << "client " << rest[0] << " is in state " << g.MatchState(rest[0]).value_or(-1);
    g.Frames(2);
    for (int i : rest)
        g.Exit(i);
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.AppState(i) == GameStateType::MainMenu; }); }, 5));

    EXPECT_EQ(g.peers[failing]->errors, (std::vector<std::string>{"2000211"}));
    EXPECT_EQ(g.peers[failing]->States(), (std::vector<int>{GameplayState::End}));
    for (int i : rest) {
        EXPECT_TRUE(g.peers[i]->errors.empty()) << "client " << i;
        EXPECT_EQ(g.peers[i]->States(), kWholeMatch) << "client " << i;
    }
    ExpectInStep(g, rest, std::vector<int>(kWholeMatch.begin(), kWholeMatch.end() - 1));
}

INSTANTIATE_TEST_SUITE_P(RoomMatch, LoadFails, ::testing::Values(3, 0));

TEST(RoomMatch, APauseInARoomReportsTheLocalPlayersRole) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreDay1; }); }, 20));
    const std::pair<int, const char*> cases[] = {{0, "hider"}, {1, "seeker"}};
    for (const auto& [client, role] : cases)
        g.As(client, [&, role = role] {
            Engine::Runtime::Current()->SetPaused(true);
            const auto& sent = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()->SentEvents();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), std::string("Gameplay_matchPause_RegularMatch matchID= playerRole=") + role);
            Engine::Runtime::Current()->SetPaused(false);
        });
    g.Frames(2);
    // Measured a frame after the resume: a begun second.
    for (const auto& [client, role] : cases)
        g.As(client, [&, role = role] {
            const auto& sent = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()->SentEvents();
            EXPECT_EQ(sent.back(),
                      std::string("Gameplay_matchResume_RegularMatch matchID= playerRole=") + role + " pauseTime=1");
        });
}

// Players whose barrier record is younger than twice the time-out count as present; a record stamped with a clock
// from the future counts from when it arrived, so its player does not count for ever.
TEST(RoomMatch, ThePresentPlayerCountTakesAFutureRecordFromItsArrival) {
    RoomGame g;
    ASSERT_TRUE(g.StartMatch({"player2"}, {"player1", "player3", "player4"}));
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.MatchState(i) == GameplayState::PreDay1; }); }, 20));
    g.As(3, [&] {
        auto* handler = RoomGame::Root()->GetGameModeController()->GameModeHandler();
        GameMode::LoadGameplayAssetsCompletedActionData record(GameMode::NewRecord{}, handler->GameTime() + 1000.0f, 5);
        handler->SetPlayerProperty(GameMode::GameModeConfig::LoadGameplayAssetsCompletedKey, record);
    });
    auto present = [&] {
        int count = 0;
        g.As(0, [&] { count = g.peers[0]->gameplay->GetStateController()->LoadingState()->GetAlivePlayerAmount(); });
        return count;
    };
    ASSERT_TRUE(g.RunUntil([&] { return present() >= 1; }, 1));
    // Twice the game data's two seconds after every record was published or arrived.
    g.RunUntil([] { return false; }, 4.5);
    EXPECT_EQ(present(), 0);
}

}  // namespace
