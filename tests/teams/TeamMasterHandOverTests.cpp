#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TeamTestSupport.h"
#include "tests/protocol/RoomMatch.h"

using namespace TeamTest;
using ProtocolTest::RoomMatch;

namespace {

// Clients "p0".."p3" over the loopback room service, each with its team controller; p0 created the room (master).
struct TeamRoom {
    RoomMatch m;
    std::vector<std::unique_ptr<TeamController>> teams;

    explicit TeamRoom(int clients) : m(clients) {
        for (int i = 0; i < clients; ++i) {
            teams.push_back(std::make_unique<TeamController>(m.clients[i].controller.get(), nullptr));
            teams.back()->AssignLocalPlayerId(Id(i));
        }
    }
    ~TeamRoom() { teams.clear(); }  // before the game-mode controllers they follow

    static std::string Id(int i) { return "p" + std::to_string(i); }
    TeamController& T(int i) { return *teams[i]; }
    void As(int i, const std::function<void(TeamController&)>& f) {
        m.As(i, [&] { f(T(i)); });
    }
    std::string Table(int i) { return Describe(T(i).AssignTeamData()); }
    // Every client in `who` holds `table`.
    bool AllHold(const std::vector<int>& who, const std::string& table) {
        for (int i : who)
            if (Table(i) != table)
                return false;
        return true;
    }
    bool Settle(const std::vector<int>& who, const std::string& table) {
        return m.RunUntil([&] { return AllHold(who, table); }, 2.0);
    }
};

TEST(TeamHandOver, EveryClientTakesTheMastersStartTableAndOrder) {
    TeamRoom r(3);
    // Each client builds the start table from its own room information; p2's is ordered differently and still
    // holds a player from before.
    r.As(0, [](TeamController& t) { t.CreateNewTeam({"p0"}, {"p1", "p2"}); });
    r.As(1, [](TeamController& t) { t.CreateNewTeam({"p0"}, {"p1", "p2"}); });
    r.As(2, [](TeamController& t) {
        t.SetPlayerTeam("stale", PlayerTeam::Hider);  // not master: changes nothing
        t.CreateNewTeam({}, {"stale"});
        t.CreateNewTeam({"p0"}, {"p2", "p1"});
        EXPECT_EQ(Describe(t.AssignTeamData()), "stale=Hider p0=Seeker p2=Hider p1=Hider");
    });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Hider p2=Hider")) << r.Table(2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(r.T(i).IsTeamAssigned());
        EXPECT_EQ(Describe(*r.T(i).FirstTeamData()), "p0=Seeker p1=Hider p2=Hider");
    }

    r.As(0, [](TeamController& t) {
        t.SwitchPlayerTeam("p1");
        t.SwitchPlayerTeam("p2");
    });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Seeker p2=Seeker"));
    r.As(0, [](TeamController& t) { t.SetPlayerTeam("p2", PlayerTeam::Hider); });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Seeker p2=Hider"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.T(i).GetComebackCount("p2"), 1) << "client " << i;
        EXPECT_TRUE(r.T(i).IsLastSurviveHider("p2")) << "client " << i;
    }
}

TEST(TeamHandOver, TheMasterLeavingRightAfterADecisionLeavesTheSameTableEverywhere) {
    TeamRoom r(4);
    for (int i = 0; i < 4; ++i)
        r.As(i, [](TeamController& t) { t.CreateNewTeam({"p0", "p1"}, {"p2", "p3"}); });
    ASSERT_TRUE(r.Settle({0, 1, 2, 3}, "p0=Seeker p1=Seeker p2=Hider p3=Hider"));

    // The master decides a catch (written ahead on its own table) and leaves in the same frame.
    r.As(0, [&](TeamController& t) {
        t.SwitchPlayerTeam("p3");
        EXPECT_EQ(t.GetTeam("p3"), PlayerTeam::Seeker);
        EXPECT_TRUE(r.m.Handler(0).LeaveRoom());
    });
    // On the departure every client removes the leaver; only the new master's removal reaches the room.
    ASSERT_TRUE(r.m.RunUntil([&] { return r.m.Client(1).PlayerList().size() == 3; }, 2.0));
    ASSERT_TRUE(r.m.Client(1).IsMasterClient());
    for (int i = 1; i < 4; ++i)
        r.As(i, [](TeamController& t) { t.RemovePlayerTeam("p0"); });
    ASSERT_TRUE(r.Settle({1, 2, 3}, "p1=Seeker p2=Hider p3=Seeker"))
        << r.Table(1) << " / " << r.Table(2) << " / " << r.Table(3);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(r.T(i).IsLastSurviveHider("p2")) << "client " << i;
        EXPECT_FALSE(r.T(i).IsPlayerStillOnFirstTeam("p3")) << "client " << i;
    }

    // The new master goes on deciding from the same table.
    r.As(1, [](TeamController& t) { t.SwitchPlayerTeam("p3"); });
    ASSERT_TRUE(r.Settle({1, 2, 3}, "p1=Seeker p2=Hider p3=Hider"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(r.T(i).GetComebackCount("p3"), 1) << "client " << i;
}

TEST(TeamHandOver, ADecisionTheRoomRefusedIsDroppedOnceTheMasterRoleMoved) {
    TeamRoom r(3);
    for (int i = 0; i < 3; ++i)
        r.As(i, [](TeamController& t) { t.CreateNewTeam({"p0"}, {"p1", "p2"}); });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Hider p2=Hider"));

    // p0 hands the master role to p1 and, before it hears back, decides a catch: the server refuses it.
    r.As(0, [&](TeamController& t) {
        ASSERT_TRUE(r.m.Client(0).SetMasterClient(r.m.Client(1).LocalActorNumber()));
        t.SwitchPlayerTeam("p2");
        EXPECT_EQ(t.GetTeam("p2"), PlayerTeam::Seeker) << "written ahead";
    });
    ASSERT_TRUE(r.m.RunUntil([&] { return r.m.Client(0).MasterClientActorNumber() == 2; }, 2.0));
    r.m.Run(0.2);
    EXPECT_EQ(r.Table(1), "p0=Seeker p1=Hider p2=Hider");
    EXPECT_EQ(r.Table(2), "p0=Seeker p1=Hider p2=Hider");

    // The next applied record reconciles p0 with the room...
    r.As(1, [](TeamController& t) { t.SwitchPlayerTeam("p1"); });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Seeker p2=Hider")) << r.Table(0);
    // ...and so does the master-switch notice itself, with no record at all.
    r.As(1, [&](TeamController&) { ASSERT_TRUE(r.m.Client(1).SetMasterClient(r.m.Client(0).LocalActorNumber())); });
    ASSERT_TRUE(r.m.RunUntil([&] { return r.m.Client(0).IsMasterClient(); }, 2.0));
    r.As(0, [&](TeamController&) { ASSERT_TRUE(r.m.Client(0).SetMasterClient(r.m.Client(2).LocalActorNumber())); });
    r.As(0, [](TeamController& t) { t.SwitchPlayerTeam("p2"); });
    ASSERT_TRUE(r.m.RunUntil([&] { return !r.m.Client(0).IsMasterClient(); }, 2.0));
    EXPECT_TRUE(r.AllHold({0, 1, 2}, "p0=Seeker p1=Seeker p2=Hider")) << r.Table(0);
}

TEST(TeamHandOver, TheNextMasterPublishesAStartTableItsOldMasterNeverDid) {
    TeamRoom r(3);
    // p0 leaves before its match start ran; the others built their start tables as non-masters.
    for (int i = 1; i < 3; ++i)
        r.As(i, [](TeamController& t) { t.CreateNewTeam({"p0", "p1"}, {"p2"}); });
    r.As(0, [&](TeamController&) { EXPECT_TRUE(r.m.Handler(0).LeaveRoom()); });
    // The room naming the next master is enough: no decision and no call on the team rules.
    ASSERT_TRUE(r.m.RunUntil([&] { return r.T(1).IsTeamAssigned() && r.T(2).IsTeamAssigned(); }, 2.0));
    EXPECT_TRUE(r.m.Client(1).IsMasterClient());
    EXPECT_TRUE(r.AllHold({1, 2}, "p0=Seeker p1=Seeker p2=Hider"));

    for (int i = 1; i < 3; ++i)
        r.As(i, [](TeamController& t) { t.RemovePlayerTeam("p0"); });
    ASSERT_TRUE(r.Settle({1, 2}, "p1=Seeker p2=Hider"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(r.T(i).IsTeamAssigned()) << "client " << i;
        EXPECT_EQ(Describe(*r.T(i).FirstTeamData()), "p0=Seeker p1=Seeker p2=Hider") << "client " << i;
        EXPECT_EQ(r.T(i).GetFirstSeekerId(), std::optional<std::string>("p0"));
    }
}

TEST(TeamHandOver, AStartAfterTheMastersTableArrivedKeepsThatTableAndLeavesNothingToPublish) {
    TeamRoom r(3);
    r.As(0, [](TeamController& t) { t.CreateNewTeam({"p0"}, {"p1", "p2"}); });
    ASSERT_TRUE(r.Settle({0, 1, 2}, "p0=Seeker p1=Hider p2=Hider"));
    // The others' own starts come late, from room information ordered otherwise.
    for (int i = 1; i < 3; ++i)
        r.As(i, [](TeamController& t) { t.CreateNewTeam({"p0"}, {"p2", "p1"}); });
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(r.T(i).IsTeamAssigned()) << "client " << i;
        EXPECT_EQ(r.Table(i), "p0=Seeker p1=Hider p2=Hider") << "client " << i;
    }
    const size_t applied = r.m.Lines(2).size();
    r.As(0, [&](TeamController&) { EXPECT_TRUE(r.m.Handler(0).LeaveRoom()); });
    ASSERT_TRUE(r.m.RunUntil([&] { return r.m.Client(1).IsMasterClient(); }, 2.0));
    r.m.Run(0.5);
    EXPECT_EQ(r.m.Lines(2).size(), applied) << "the new master published the start table again";
    EXPECT_EQ(r.Table(2), "p0=Seeker p1=Hider p2=Hider");
}

}  // namespace
