/*
 * Checks the team rules on one client, where each published record is applied before the deciding
 * call returns, so the tests can read tables, counters and events straight after a decision.
 * Table-driven tests describe decisions as Op values, which Decide() turns into controller calls.
 * Later tests call the controller directly to pin down what is published, which events fire, what
 * a reset clears, and how bad tables or an absent mode handler are treated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TeamTestSupport.h"
#include "game/match/rules/PlayerRole.h"

using namespace TeamTest;
using Korvel::Hushling::Team::PlayerRole;

namespace {

// A decision of the master: a catch or revive switch, a set to a team, a departure.
struct Op {
    enum Kind { Switch, Set, Remove } kind;
    std::string player;
    // Read for Set alone; Switch and Remove work from the player id.
    PlayerTeam team = PlayerTeam::None;
};

// Switch names no target team: the same call catches a hider and, made again, revives them.
void Decide(TeamController& teams, const Op& op) {
    switch (op.kind) {
        case Op::Switch:
            teams.SwitchPlayerTeam(op.player);
            break;
        case Op::Set:
            teams.SetPlayerTeam(op.player, op.team);
            break;
        case Op::Remove:
            teams.RemovePlayerTeam(op.player);
            break;
    }
}

// Joins the winning ids in the order of `players`, not in table order, so "CD" means that C and D
// win and A does not.
std::string Winners(const TeamController& teams, const std::vector<std::string>& players) {
    std::string text;
    for (const std::string& id : players)
        if (teams.IsPlayerWin(id))
            text += id;
    return text;
}

// One match from its start table through a list of decisions, with the limits it is played under.
struct ContinueCase {
    const char* name;
    int minPlayers;  // the raw "min_player_per_room"; the rules read its low byte
    int minSeekers;
    std::vector<std::string> seekers, hiders;
    std::vector<Op> ops;
    // Running totals of the event, not flags, so there is one entry more than there are ops. {0,
    // 0, 1} means silent at the start and after the first op, then raised by the second.
    std::vector<int> cannotContinueAfter;  // after the start table, then after each op
};

// In the first case six players start with a minimum of 4 players and 2 seekers. After C is caught
// and B leaves, five players remain, but A is the only seeker left from the first team, so the
// event fires. C does not fill B's place, because a caught hider is not counted as a first-team
// seeker.
TEST(TeamRules, ContinueToPlayNeedsPlayersFirstTeamSeekersAndAHider) {
    const std::vector<ContinueCase> cases = {
        {"a catch among six keeps the match going; then first seeker B leaves",
         4,
         2,
         {"A", "B"},
         {"C", "D", "E", "F"},
         {{Op::Switch, "C"}, {Op::Remove, "B"}},
         {0, 0, 1}},
        {"a ghost is no first-team seeker",
         0,
         1,
         {"A"},
         {"C", "D", "E"},
         {{Op::Switch, "C"}, {Op::Remove, "A"}},
         {0, 0, 1}},
        {"catching the last hider ends it", 0, 1, {"A"}, {"C"}, {{Op::Switch, "C"}}, {0, 1}},
        {"a start table below the minimum players fails at once", 4, 1, {"A"}, {"C", "D"}, {}, {1}},
        {"the minimum players is the low byte (260 reads 4)",
         260,
         1,
         {"A"},
         {"C", "D", "E"},
         {{Op::Remove, "E"}},
         {0, 1}},
        {"a departure below the minimum players ends it", 3, 1, {"A"}, {"C", "D"}, {{Op::Remove, "D"}}, {0, 1}},
        {"a revive keeps it going", 0, 1, {"A"}, {"C", "D"}, {{Op::Switch, "C"}, {Op::Switch, "C"}}, {0, 0, 0}},
    };
    for (const ContinueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new match per case keeps the running total and the first table from leaking into the
        // next one.
        SoloMatch m(c.minPlayers, c.minSeekers);
        std::vector<int> seen;
        m.Teams().CreateNewTeam(c.seekers, c.hiders);
        // CreateNewTeam alone can already raise the event, as with three players under a minimum
        // of 4, so the total is taken before any op.
        seen.push_back(m.cannotContinue);
        for (const Op& op : c.ops) {
            Decide(m.Teams(), op);
            seen.push_back(m.cannotContinue);
        }
        EXPECT_EQ(seen, c.cannotContinueAfter);
    }
}

// A (seeker), C and D (hiders); each row is one decision of the master and the state after it.
struct HiderRow {
    Op op;
    std::string table;
    int comebacksOfC;
    std::string lastHider;  // "" for none
    std::string winners;    // of A, C, D
    bool allSeekers;
};

// The rows share one match and build on each other, so their order matters: C's comeback count
// goes 0, 1, 1, 2, 2, 2 as C is caught and revived in turn. Inserting or moving a row changes what
// the later rows must expect.
TEST(TeamRules, SwitchesTrackGhostsComebacksTheLastHiderAndTheWinners) {
    const std::vector<HiderRow> rows = {
        {{Op::Switch, "C"}, "A=Seeker C=Seeker D=Hider", 0, "D", "D", false},                 // C caught: a ghost
        {{Op::Set, "C", PlayerTeam::Hider}, "A=Seeker C=Hider D=Hider", 1, "", "CD", false},  // C revives
        {{Op::Switch, "C"}, "A=Seeker C=Seeker D=Hider", 1, "D", "D", false},                 // caught again: no count
        {{Op::Switch, "C"}, "A=Seeker C=Hider D=Hider", 2, "", "CD", false},                  // second revive
        {{Op::Switch, "D"}, "A=Seeker C=Hider D=Seeker", 2, "C", "C", false},
        // the last hider caught: every one seeks, only the first-team seeker wins; the match cannot go on, so the
        // last surviving hider stays the one it was
        {{Op::Switch, "C"}, "A=Seeker C=Seeker D=Seeker", 2, "C", "A", true},
    };
    SoloMatch m;
    TeamController& t = m.Teams();
    t.CreateNewTeam({"A"}, {"C", "D"});
    EXPECT_FALSE(t.IsLastSurviveHider("C")) << "3 players, 1 seeker: nobody is last yet";
    // A is still on its first team but does not win while hiders remain; the last row, with
    // everyone seeking, is where A wins instead.
    EXPECT_EQ(Winners(t, {"A", "C", "D"}), "CD");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const HiderRow& row = rows[i];
        Decide(t, row.op);
        EXPECT_EQ(Describe(t.AssignTeamData()), row.table);
        EXPECT_EQ(t.GetComebackCount("C"), row.comebacksOfC);
        // The yes/no query must agree with the counter, and it stays true when C is caught again
        // after a revive.
        EXPECT_EQ(t.IsPlayerComeback("C"), row.comebacksOfC > 0);
        EXPECT_EQ(t.IsLastSurviveHider("C"), row.lastHider == "C");
        EXPECT_EQ(t.IsLastSurviveHider("D"), row.lastHider == "D");
        EXPECT_EQ(Winners(t, {"A", "C", "D"}), row.winners);
        EXPECT_EQ(t.IsAllSeekerTeam(), row.allSeekers);
        EXPECT_EQ(t.GetFirstAssignTeamOfPlayer("C"), PlayerTeam::Hider) << "the first table never changes";
        EXPECT_EQ(t.GetFirstSeekerId(), std::optional<std::string>("A"));
    }
    EXPECT_EQ(t.GetComebackCount("D"), 0) << "being caught counts nothing";
    // Only the last row leaves no hider, so the event has fired once over the whole match.
    EXPECT_EQ(m.cannotContinue, 1);
}

TEST(TeamRules, PublishingSendsOnlyRealChangesWithTheirOldTeams) {
    SoloMatch m;
    TeamController& t = m.Teams();
    // C is named in both lists. It ends as a Hider but keeps the place its first setting gave it,
    // between A and D.
    t.CreateNewTeam({"A", "C"}, {"C", "D"});  // a later setting of the same id wins
    EXPECT_TRUE(t.IsTeamAssigned());
    t.SetPlayerTeam("D", PlayerTeam::Hider);  // already there
    t.RemovePlayerTeam("Z");                  // absent: None to None
    t.SetPlayerTeam("Z", PlayerTeam::Hider);  // absent: old team None, appended
    t.RemovePlayerTeam("A");
    // Five decisions give three records: the start table, Z's arrival and A's departure. A removal
    // travels as a switch to None, and the two calls that change nothing are not published.
    const std::vector<std::string> expected = {"A=Seeker C=Hider D=Hider", "Z=Hider (switch)", "A=None (switch)"};
    EXPECT_EQ(m.published, expected);
    EXPECT_EQ(Describe(t.AssignTeamData()), "C=Hider D=Hider Z=Hider");
    EXPECT_EQ(t.GetComebackCount("Z"), 1) << "a switch to Hider from no team counts, as written";
    EXPECT_EQ(t.GetComebackCount("A"), 0) << "a removal counts nothing";
    EXPECT_EQ(Describe(*t.FirstTeamData()), "A=Seeker C=Hider D=Hider");
}

TEST(TeamRules, OnlyAppliedSwitchesOfTheLocalPlayerRaiseTheLocalEvent) {
    SoloMatch m;
    TeamController& t = m.Teams();
    std::vector<bool> local;
    int changed = 0;
    std::vector<std::string> completed;
    // The address given first identifies the subscriber; the callback follows it.
    t.LocalPlayerTeamChanged.Subscribe(&local, [&](bool isSeeker) { local.push_back(isSeeker); });
    t.PlayerTeamChanged.Subscribe(&changed, [&] { ++changed; });
    t.UpdateTeamCompleted.Subscribe(&completed, [&](const PlayerTeamTable& table) {
        // Reading the controller from inside the event shows that its own table is already updated
        // when listeners run.
        completed.push_back(Describe(table) + (t.GetTeam("C") == PlayerTeam::None ? "" : " (C readable)"));
    });
    t.AssignLocalPlayerId("C");
    t.CreateNewTeam({"A"}, {"C", "D"});
    EXPECT_TRUE(local.empty()) << "a start table is no switch";
    t.SwitchPlayerTeam("C");
    // This leaves no hider at all, yet the next switch is still applied and revives C.
    t.SwitchPlayerTeam("D");
    t.SwitchPlayerTeam("C");
    t.RemovePlayerTeam("C");
    EXPECT_EQ(local, (std::vector<bool>{true, false})) << "caught, revived; the removal raises nothing";
    // The start table, three switches and one removal. Unlike the local event, this one also
    // counts the start, D's switch and the removal.
    EXPECT_EQ(changed, 5);
    ASSERT_EQ(completed.size(), 5u);
    EXPECT_EQ(completed[1], "A=Seeker C=Seeker D=Hider (C readable)");
    // C is gone from the table and reads as None, so the "(C readable)" mark is absent.
    EXPECT_EQ(completed[4], "A=Seeker D=Seeker");
}

TEST(TeamRules, ASecondStartAddsToTheTableAndResetEmptiesEverything) {
    SoloMatch m;
    TeamController& t = m.Teams();
    t.AssignLocalPlayerId("C");
    t.CreateNewTeam({"A"}, {"C", "D"});
    t.SwitchPlayerTeam("D");
    t.CreateNewTeam({"E"}, {"F"});
    EXPECT_TRUE(t.IsTeamAssigned());
    // The second start keeps D's switch to Seeker and appends E and F after the players already
    // there.
    EXPECT_EQ(Describe(t.AssignTeamData()), "A=Seeker C=Hider D=Seeker E=Seeker F=Hider");
    EXPECT_EQ(Describe(*t.FirstTeamData()), "A=Seeker C=Hider D=Hider") << "the first applied table stays";
    // E joined with the second start, so the kept first table has no team for it.
    EXPECT_EQ(t.GetFirstAssignTeamOfPlayer("E"), PlayerTeam::None);

    t.ResetTeam();
    EXPECT_FALSE(t.IsTeamAssigned());
    EXPECT_FALSE(t.FirstTeamData().has_value());
    EXPECT_EQ(t.LocalPlayerId(), "");
    EXPECT_EQ(t.GetPlayerAmount(), 0);
    EXPECT_EQ(t.GetTeam("A"), PlayerTeam::None);
    EXPECT_EQ(t.GetFirstSeekerId(), std::nullopt);
    EXPECT_FALSE(t.IsLastSurviveHider(""));
    EXPECT_FALSE(t.IsPlayerComeback("D"));
    EXPECT_TRUE(t.IsPlayerWin("nobody")) << "None equals None";
    t.CreateNewTeam({"B"}, {"G"});
    EXPECT_EQ(Describe(*t.FirstTeamData()), "B=Seeker G=Hider") << "a new match takes a new first table";
}

TEST(TeamRules, ATableNamingAnUnknownTeamChangesNothing) {
    SoloMatch m;
    TeamController& t = m.Teams();
    t.CreateNewTeam({"A"}, {"C"});
    PlayerTeamTable bad;
    // 7 is outside the named teams. The value is tried first as the new table and then as the old
    // one, and either must reject the whole record.
    bad.Set("C", static_cast<PlayerTeam>(7));
    PlayerTeamTable old;
    old.Set("C", PlayerTeam::Hider);
    t.AssignTeam(bad, old);
    t.AssignTeam(old, bad);
    EXPECT_EQ(Describe(t.AssignTeamData()), "A=Seeker C=Hider");
    // Had the second call been applied, C's move to Hider could have counted as a comeback.
    EXPECT_EQ(t.GetComebackCount("C"), 0);
    bool logged = false;
    for (const std::string& line : m.world.Lines())
        logged = logged || line.find("unknown team") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(TeamRules, WithoutAModeHandlerTheDecisionStillHolds) {
    // No game mode selected yet: the controller is the only client and nothing is published.
    TeamController t(nullptr, nullptr);
    t.CreateNewTeam({"A"}, {"C"});
    t.SwitchPlayerTeam("C");
    EXPECT_EQ(t.GetTeam("C"), PlayerTeam::Seeker);
    EXPECT_FALSE(t.IsTeamAssigned()) << "nothing was applied";
    PlayerTeamTable start;
    start.Set("A", PlayerTeam::Seeker);
    start.Set("C", PlayerTeam::Hider);
    // Applies by hand the start record that a mode handler would deliver; nullopt as the old table
    // marks a start and not a switch.
    t.AssignTeam(start, std::nullopt);
    EXPECT_TRUE(t.IsTeamAssigned());
    EXPECT_EQ(t.GetTeam("C"), PlayerTeam::Seeker) << "the unconfirmed decision stays laid over the table";
}

TEST(PlayerRole, NamesAndNumbers) {
    EXPECT_EQ(ToString(PlayerRole::Ghost), "Ghost");
    EXPECT_EQ(static_cast<int>(PlayerRole::Ghost), 3);
    // A value without a name is printed as its number.
    EXPECT_EQ(ToString(static_cast<PlayerRole>(9)), "9");
}

}  // namespace
