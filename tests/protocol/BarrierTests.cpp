/*
 * Drives room matches through the asset-loading barrier, where a step completes on a client once
 * the players in the room have reported it or a missing one has run out of time. A test reports
 * steps with Publish, moves the match on with Run or RunUntil and reads the outcome with Flag and
 * FlagOn. The flags are each client's own view, so a test names the clients it expects to agree.
 * Waits and bounds are measured on the match clock that Now returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "RoomMatch.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"

using namespace Korvel::Hushling::GameMode;
using ProtocolTest::RoomMatch;

namespace {

const std::string kLoad(GameModeConfig::LoadGameplayAssetsCompletedKey);
// In seconds. The waits below are sized around it: kTimeout - 1.0, for instance, runs the match
// for four seconds and so stays inside the limit.
constexpr float kTimeout = 5.0f;

// Client i reports that it finished `step` (every earlier step included), stamped with `timestamp` (its match
// clock unless given).
void Publish(RoomMatch& m, int i, std::int32_t step, std::optional<float> timestamp = std::nullopt) {
    m.As(i, [&] {
        LoadGameplayAssetsCompletedActionData load(NewRecord{}, timestamp.value_or(m.Handler(i).GameTime()), step);
        // The flags build up with the step: step 3 sets stage, stage data and team, and leaves
        // character and all assets false.
        load.IsLoadStageCompleted = step >= 1;
        load.IsLoadStageDataCompleted = step >= 2;
        load.IsLoadTeamCompleted = step >= 3;
        load.IsLoadCharacterCompleted = step >= 4;
        load.IsLoadAllAssetsCompleted = step >= 5;
        // One key is used for all five steps, so a client's new report takes the place of its
        // earlier one.
        m.Handler(i).SetPlayerProperty(kLoad, load);
    });
}

bool Flag(RoomMatch& m, int i, std::int32_t step) {
    const IGameModeConditionViewer& c = m.Handler(i).GetCondition();
    switch (step) {
        case 1:
            return c.IsLoadStageCompleted();
        case 2:
            return c.IsLoadStageDataCompleted();
        case 3:
            return c.IsLoadTeamCompleted();
        case 4:
            return c.IsLoadCharacterCompleted();
        // Step 5 ends up here, as would any number outside 1 to 4.
        default:
            return c.IsLoadAllAssetsCompleted();
    }
}

// Stops at the first client that has not completed the step; an empty list gives true.
bool FlagOn(RoomMatch& m, std::initializer_list<int> clients, std::int32_t step) {
    for (int i : clients)
        if (!Flag(m, i, step))
            return false;
    return true;
}

TEST(LoadingBarrier, ALatePlayerHoldsTheStepUntilItsRecordArrives) {
    RoomMatch m(3, kTimeout);
    Publish(m, 0, 1);
    Publish(m, 1, 1);
    m.Run(2.0);
    EXPECT_FALSE(Flag(m, 0, 1));
    EXPECT_FALSE(Flag(m, 1, 1));
    Publish(m, 2, 1);
    EXPECT_TRUE(m.RunUntil(
        [&] {
            return FlagOn(m, {0, 1, 2}, 1);
        },
        0.5))
        << "every client completes the step as soon as the last record arrives, well within the time-out";
    // Nobody has reported step 2, so completing step 1 must not carry it along.
    EXPECT_FALSE(Flag(m, 0, 2));
}

TEST(LoadingBarrier, AMissingPlayerIsReleasedOnlyAfterTheTimeOut) {
    RoomMatch m(3, kTimeout);
    float published = m.Now(0);
    Publish(m, 0, 1);
    Publish(m, 1, 1);
    // Stops about 4.7 seconds after the reports, so the two checks that follow look at the last
    // moments before the release.
    ASSERT_TRUE(m.RunUntil([&] { return m.Now(0) > published + kTimeout - 0.3f; }, 10.0));
    EXPECT_FALSE(Flag(m, 0, 1));
    EXPECT_FALSE(Flag(m, 1, 1));
    EXPECT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, 1); }, 2.0));
    EXPECT_GT(m.Now(0), published + kTimeout);
}

TEST(LoadingBarrier, APlayerWhoReportedNothingTimesOutOneTimeOutAfterTheStepsFirstReport) {
    RoomMatch m(3, kTimeout);
    const float first = m.Now(0);
    Publish(m, 0, 1);
    m.Run(3.0);
    Publish(m, 1, 1);  // a later report of the same step does not restart client 2's time-out
    ASSERT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, 1); }, 8.0));
    EXPECT_GT(m.Now(0), first + kTimeout);
    // The second report comes three seconds after the first. Had it restarted the wait, the
    // release would fall near first + 8, beyond this bound of first + 6.5.
    EXPECT_LT(m.Now(0), first + kTimeout + 1.5f);
}

TEST(LoadingBarrier, ARecordFromTheFutureCountsFromWhenItArrived) {
    RoomMatch m(3, kTimeout);
    const float sent = m.Now(2);
    Publish(m, 2, 1, sent + 1000.0f);
    m.Run(0.5);
    m.As(0, [&] {
        const auto records = m.Handler(0).CollectPlayerRecords(kLoad);
        // Every player in the room has an entry, with a null record for the two who published
        // nothing; the loop skips those.
        ASSERT_EQ(records.size(), 3u);
        int seen = 0;
        for (const auto& player : records) {
            if (player.record == nullptr)
                continue;
            ++seen;
            // Together the two bounds show that the claimed lead of 1000 seconds is gone: the
            // stamp lies between the sending and the present.
            EXPECT_GE(player.record->Timestamp, sent);
            EXPECT_LE(player.record->Timestamp, m.Handler(0).GameTime()) << "no later than it arrived";
        }
        EXPECT_EQ(seen, 1);
    });
}

TEST(LoadingBarrier, APlayerThatFailsAfterALateRecordCannotStallTheNextStep) {
    RoomMatch m(3, kTimeout);
    // Clients 0 and 1 pass step 1 without client 2 (time-out) and report step 2.
    Publish(m, 0, 1);
    Publish(m, 1, 1);
    ASSERT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, 1); }, 8.0));
    Publish(m, 0, 2);
    Publish(m, 1, 2);
    m.Run(1.0);
    // Then client 2's late step-1 record arrives, and client 2 fails: it reports nothing more.
    float late = m.Now(2);
    Publish(m, 2, 1);
    // Client 2's wait counts from its late record, not from the step 2 reports made a second
    // earlier, so four seconds on it still holds the others.
    m.Run(kTimeout - 1.0);
    EXPECT_FALSE(Flag(m, 0, 2)) << "client 2 is one step behind and still within the time-out";
    EXPECT_TRUE(m.RunUntil(
        [&] {
            return FlagOn(m, {0, 1}, 2);
        },
        3.0))
        << "step 2 is still recomputed after the late step-1 arrival";
    EXPECT_GT(m.Now(0), late + kTimeout);
}

TEST(LoadingBarrier, APlayerLeavingTheRoomNoLongerCounts) {
    RoomMatch m(3, kTimeout);
    Publish(m, 0, 1);
    Publish(m, 1, 1);
    m.Run(1.0);
    m.As(2, [&] { m.Handler(2).LeaveRoom(); });
    // The deadline is about 2.5 seconds after the reports, half the time-out, so only the
    // departure can explain the release.
    EXPECT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, 1); }, 1.5)) << "at the next pass, before any time-out";
}

TEST(LoadingBarrier, ATimestampFromTheFutureDoesNotHoldTheOthersBack) {
    RoomMatch m(3, kTimeout);
    Publish(m, 0, 1);
    Publish(m, 1, 1);
    Publish(m, 2, 1);
    ASSERT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1, 2}, 1); }, 1.0));
    Publish(m, 0, 2);
    Publish(m, 1, 2);
    // Client 2 stays at step 1 but claims a clock far ahead, which would push `latest` out of reach.
    Publish(m, 2, 1, m.Now(2) + 1000.0f);
    // Read right after sending, as the base for the upper bound. With the claimed stamp taken as
    // it stands, the release would lie about 1005 seconds away.
    float arrived = m.Now(0);
    m.Run(kTimeout - 1.0);
    EXPECT_FALSE(Flag(m, 0, 2));
    EXPECT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, 2); }, 3.0));
    EXPECT_LT(m.Now(0), arrived + kTimeout + 3.0f);
}

TEST(LoadingBarrier, EndsWhenEveryStepIsComplete) {
    RoomMatch m(2, kTimeout);
    for (std::int32_t step = 1; step <= 5; ++step) {
        Publish(m, 0, step);
        Publish(m, 1, step);
        // Both clients must complete a step before the next one is published, so no client is ever
        // more than one step ahead of the other.
        ASSERT_TRUE(m.RunUntil([&] { return FlagOn(m, {0, 1}, step); }, 1.0)) << "step " << step;
    }
    // Nothing in the test stops the barrier; completing the fifth step ends it on each client.
    EXPECT_FALSE(m.Handler(0).IsBarrierRunning());
    EXPECT_FALSE(m.Handler(1).IsBarrierRunning());
}

}  // namespace
