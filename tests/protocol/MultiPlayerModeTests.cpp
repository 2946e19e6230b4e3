/*
 * Puts two to four clients in one room and checks which records each of them applies. A test acts
 * for a client inside As, sends through its handler or straight through its room client, runs the
 * match so the messages can travel, and then compares the text lines gathered per client. Records
 * of the current master must reach everyone in one order, while the same kinds of records from
 * another client must leave no line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomMatch.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"

using namespace Korvel::Hushling::GameMode;
using Korvel::Hushling::Stage::StageGeneratorObjective;
using Korvel::Hushling::Team::PlayerTeam;
using Korvel::Hushling::Team::PlayerTeamTable;
using Korvel::Hushling::Gameplay::ResultPlayerNode;
using Korvel::Platform::Rooms::ReceiverGroup;
using ProtocolTest::RoomMatch;

namespace {

const std::string kState(GameModeConfig::ChangeGameplayStateKey);
const std::string kTeam(GameModeConfig::AssignTeamKey);
const std::string kEnd(GameModeConfig::EndGameplayKey);
const std::string kVerify(GameModeConfig::VerifyHidingObjectKey);

// Lines end in part of a random record id, so tests compare the beginning only. With a start
// position of 0, rfind looks at no other place in the line.
bool StartsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Default-made areas are enough, because the logged line gives only their number.
StageGeneratorObjective Layout(int areas) {
    StageGeneratorObjective layout;
    layout.AreaDataList.resize(areas);
    return layout;
}

ClueActionData Clue(const std::string& owner) {
    ClueActionData clue(NewRecord{});
    clue.OwnerId = owner;
    return clue;
}

TEST(MultiPlayerMode, EveryClientAppliesTheMastersRecordsInTheSameOrder) {
    RoomMatch m(4);
    ASSERT_TRUE(m.Client(0).IsMasterClient());
    m.As(0, [&] {
        BasePlayerModeController& master = m.Handler(0);
        // Room properties and raised events alternate from here on, so the final comparison covers
        // the order between the two routes as well as within each.
        master.SetRoomProperty(kState, ChangeGameplayStateActionData(NewRecord{}, 1, 2.5f));
        GenerateStageActionData stage(NewRecord{}, Layout(6));
        EXPECT_TRUE(master.BroadcastEvent(GameModeConfig::GenerateStageActionCode, &stage));
        PlayerTeamTable teams;
        // d goes in first and is expected first in the line below, so the table's insertion order
        // has to survive the trip.
        teams.Set("d", PlayerTeam::Seeker);
        for (const char* hider : {"a", "b", "c"})
            teams.Set(hider, PlayerTeam::Hider);
        master.SetRoomProperty(kTeam, AssignTeamActionData(NewRecord{}, teams, std::nullopt));
        ClueActionData clue = Clue("d");
        EXPECT_TRUE(master.BroadcastEvent(GameModeConfig::ClueActionCode, &clue));
        master.SetRoomProperty(kVerify, VerifyHidingObjectActionData(NewRecord{}, 3));
        master.SetRoomProperty(kState, ChangeGameplayStateActionData(NewRecord{}, 4, 7.5f));
        PlayerTeamTable now, before;
        now.Set("a", PlayerTeam::Seeker);
        before.Set("a", PlayerTeam::Hider);
        // Passing the previous teams is what marks this record as a switch; the first assignment
        // passed nullopt instead.
        master.SetRoomProperty(kTeam, AssignTeamActionData(NewRecord{}, now, before));
        EndGameplayActionData::ResultTable results;
        results.Set("a", ResultPlayerNode{"a", "Amy", 10, true, 3});
        master.SetRoomProperty(kEnd, EndGameplayActionData(NewRecord{}, results));
        StartGameplayActionData start(NewRecord{}, &StageId::RandomStage2x3);
        EXPECT_TRUE(master.BroadcastEvent(GameModeConfig::StartGameplayCode, &start));
    });
    // The match has not run since the sends, so a line here would mean that the master had applied
    // a record locally, ahead of the others.
    EXPECT_TRUE(m.Lines(0).empty()) << "the master applies its own records when the room delivers them";
    ASSERT_TRUE(m.RunUntil(
        [&] {
            // Nine records were sent above, so a client with nine lines has applied them all.
            for (int i = 0; i < 4; ++i)
                if (m.Lines(i).size() < 9)
                    return false;
            return true;
        },
        3.0));
    const std::vector<std::string> prefixes = {
        "state 1 at 2.5",          "layout 6 areas", "teams d=Seeker a=Hider b=Hider c=Hider",
        "clue d from 1 (master)",  "verify 3",       "state 4 at 7.5",
        "teams a=Seeker (switch)", "end 1 results",  "start random_stage_2x3"};
    // The sizes must agree before the loop indexes both lists with the same k.
    ASSERT_EQ(m.Lines(0).size(), prefixes.size());
    for (size_t k = 0; k < prefixes.size(); ++k)
        EXPECT_TRUE(StartsWith(m.Lines(0)[k], prefixes[k])) << m.Lines(0)[k];
    // Whole lines are compared here, ids included, which the prefixes leave out. Two records with
    // equal contents but different ids would not pass.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(m.Lines(i), m.Lines(0)) << "client " << i << " applied the same records (same ids) in the same order";
}

TEST(MultiPlayerMode, ForgedMasterRecordsFromAnotherClientAreIgnoredByEveryone) {
    RoomMatch m(4);
    ASSERT_FALSE(m.Client(1).IsMasterClient());
    m.As(1, [&] {
        BasePlayerModeController& forger = m.Handler(1);
        // Through the handler: a room property never leaves a client that is not the master.
        forger.SetRoomProperty(kTeam, AssignTeamActionData(NewRecord{}, {}, std::nullopt));
        // Master events raised by another client.
        StartGameplayActionData start(NewRecord{}, &StageId::Stage1);
        // True only means that the event was sent. The refusal takes place at the receivers and
        // shows in the line counts at the end.
        EXPECT_TRUE(forger.BroadcastEvent(GameModeConfig::StartGameplayCode, &start));
        GenerateStageActionData stage(NewRecord{}, Layout(1));
        EXPECT_TRUE(forger.BroadcastEvent(GameModeConfig::GenerateStageActionCode, &stage));
        // Straight through the room client: a room property (the server refuses it) and a master record as the
        // client's own player property (delivered, then dropped by every receiver).
        std::string end = EndGameplayActionData(NewRecord{}, {}).Serialize();
        std::string change = ChangeGameplayStateActionData(NewRecord{}, 6, 0).Serialize();
        m.Client(1).SetRoomProperties({{kEnd, end}});
        m.Client(1).SetLocalPlayerProperties({{kState, change}});
        m.Client(1).RaiseEvent(GameModeConfig::StartGameplayCode, start.Serialize(), ReceiverGroup::All);
        // A clue is not a master record: it arrives with its sender for the clue rules to judge.
        ClueActionData clue = Clue("b");
        EXPECT_TRUE(forger.BroadcastEvent(GameModeConfig::ClueActionCode, &clue));
    });
    ASSERT_TRUE(m.RunUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (m.Lines(i).empty())
                    return false;
            return true;
        },
        3.0));
    // Each client has a line by now. The extra half second gives a forged record still on its way
    // the chance to appear as a second line.
    m.Run(0.5);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(m.Lines(i).size(), 1u) << "client " << i << ": " << m.Lines(i).back();
        // Client 1 is actor 2, as actor numbers start at 1. The '#' straight after the number
        // shows that the sender was not marked as master.
        EXPECT_TRUE(StartsWith(m.Lines(i)[0], "clue b from 2 #")) << m.Lines(i)[0];
        // The forged properties must be absent from the room itself, not merely left unapplied.
        EXPECT_FALSE(m.Client(i).RoomProperty(kTeam).has_value());
        EXPECT_FALSE(m.Client(i).RoomProperty(kEnd).has_value());
    }
}

TEST(MultiPlayerMode, MasterRecordsFollowTheCurrentMaster) {
    RoomMatch m(3);
    m.As(0, [&] { EXPECT_TRUE(m.Client(0).SetMasterClient(m.Client(1).LocalActorNumber())); });
    // Both the former master and the bystander have to see the change first; until then client 0's
    // records could still count as the master's.
    ASSERT_TRUE(m.RunUntil(
        [&] { return m.Client(2).MasterClientActorNumber() == 2 && m.Client(0).MasterClientActorNumber() == 2; }, 2.0));
    GenerateStageActionData stage(NewRecord{}, Layout(2));
    // Client 0 sends an event and a room property, so both routes are tried with a master that has
    // just lost the role.
    m.As(0, [&] { m.Handler(0).BroadcastEvent(GameModeConfig::GenerateStageActionCode, &stage); });
    m.As(0, [&] { m.Handler(0).SetRoomProperty(kVerify, VerifyHidingObjectActionData(NewRecord{}, 3)); });
    m.As(1, [&] { m.Handler(1).SetRoomProperty(kVerify, VerifyHidingObjectActionData(NewRecord{}, 5)); });
    ASSERT_TRUE(m.RunUntil([&] { return m.Lines(0).size() == 1 && m.Lines(2).size() == 1; }, 2.0));
    // The wait above names clients 0 and 2. This gives client 1 time to catch up and lets any
    // stray record of the former master surface.
    m.Run(0.3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m.Lines(i).size(), 1u) << "client " << i;
        EXPECT_TRUE(StartsWith(m.Lines(i)[0], "verify 5")) << "only the new master's records: " << m.Lines(i)[0];
    }
}

TEST(MultiPlayerMode, NonStringOrBrokenValuesAreDroppedAndLeavingIsReported) {
    RoomMatch m(2);
    m.As(0, [&] {
        // A bool under the key of the loading record, where a serialized record is expected.
        m.Client(0).SetLocalPlayerProperties({{std::string(GameModeConfig::LoadGameplayAssetsCompletedKey), true}});
        // This value is text but not JSON, so it covers the other way of being dropped, while
        // parsing.
        m.Client(0).SetRoomProperties({{kState, std::string("{not json")}});
    });
    m.Run(0.5);
    EXPECT_FALSE(m.Handler(0).IsBarrierRunning()) << "a value that is no text starts nothing";
    EXPECT_TRUE(m.Lines(0).empty());
    EXPECT_TRUE(m.Lines(1).empty());

    int left = 0;
    // The counter's address is the key, and it has to be unsubscribed before the counter goes out
    // of scope, since the match lives longer.
    m.Handler(1).SubscribeLocalPlayerLeftRoom(&left, [&] { ++left; });
    m.As(1, [&] { EXPECT_TRUE(m.Handler(1).LeaveRoom()); });
    ASSERT_TRUE(m.RunUntil([&] { return left == 1; }, 2.0));
    m.Handler(1).UnsubscribeLocalPlayerLeftRoom(&left);
    // The broken value was set in the room that client 1 has left, and outside a room no room
    // property may remain readable.
    EXPECT_FALSE(m.Handler(1).GetRoomProperty(kState).has_value());
}

}  // namespace
