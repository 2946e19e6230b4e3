/*
 * Plays whole exchanges of a match through PlayerController and checks when a transform, catch,
 * boost, hit, death, respawn or revival may happen and which client sends it. A test builds a Rig
 * from a team roster, adds controllers for some of its ids, passes typed inputs to HandleInput and
 * steps time with Seconds or Frames. Inputs that a controller decides to send collect in the rig:
 * Sent and SentText take them out without applying them, while Deliver applies them and returns
 * their text, such as "Dead h s". Cool-downs are judged against rig.now, which a test sets by
 * hand, and rig.master decides whether this client may send the match's decisions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/actions/ActionsFixture.h"

namespace {

using namespace ActionsTest;
using GameInput::ActionInputType;
using Rules = Players::CharacterInteractionController;

// Rig::State returns a plain number, so the enum is cast for comparison. 0 means that no action is
// running; a running action is expected to read as the input type that started it.
constexpr int Id(ActionInputType type) {
    return static_cast<int>(type);
}

// --- Cool-downs on the match clock ---

struct CoolDownCase {
    const char* name;
    std::function<bool(Rig&)> run;  // true when the case holds
};

// The times sit just below and exactly on each limit, which fixes the comparison as inclusive. For
// the transform, 100 + 5 = 105, so 104.99 is refused and 105 passes; for the catch, 10 + 2 = 12,
// so 11.99 is refused and 12 passes.
TEST(InteractionRules, CoolDownsPassOnTheMatchClockAndStartAtNever) {
    const std::vector<CoolDownCase> cases = {
        {"a transform at 100 with a delay of 5 refuses the next until 105",
         [](Rig& rig) {
             PlayerController& h = rig.Add("h", Loadout(1, 2));
             rig.now = 100;
             h.HandleInput(GameInput::TransInputData("h", true, true));
             // Steps frames until the transform action has ended. The case also wants state 0, so
             // that a refusal at 104.99 comes from the delay and not from an action still in
             // progress.
             rig.Seconds(0.3);
             rig.now = 104.99f;
             const bool early = h.IsTrabsAble();
             rig.now = 105;
             return Rig::State(h) == 0 && !early && h.IsTrabsAble() && h.IsTransToHidingObject();
         }},
        {"the transform after a selection passes at once",
         [](Rig& rig) {
             PlayerController& h = rig.Add("h", Loadout(1, 2));
             rig.now = 100;
             h.HandleInput(GameInput::TransInputData("h", true, true));
             rig.Seconds(0.3);
             // Only one second after the transform at 100, far inside the delay of 5 that the case
             // above relies on. The transform back must therefore not have to wait that delay out.
             rig.now = 101;
             h.HandleInput(GameInput::SelectInputData("h", "ho_unknown", false));
             // The owner sends the transform back to character form, which every client then runs.
             const auto sent = rig.Deliver();
             return sent == std::vector<std::string>{"Trans h"} && Rig::State(h) == Id(ActionInputType::Trans) &&
                    !h.IsTransToHidingObject();
         }},
        {"a catch at 10 with a cool-down of 2 passes again at 12, not before",
         [](Rig& rig) {
             PlayerController& s = rig.Add("s", Loadout(1, 2));
             rig.now = 10;
             s.HandleInput(GameInput::CatchInputData("s"));
             // HandleInput puts the seeker in the Catch state at once and frames are needed to end
             // the swing; the case expects state 0 afterwards.
             rig.Seconds(1.0);
             rig.now = 11.99f;
             const bool early = s.IsCatchAble();
             rig.now = 12;
             return Rig::State(s) == 0 && !early && s.IsCatchAble();
         }},
        {"a hider may not catch",
         [](Rig& rig) { return !rig.Add("h", Loadout(1, 2)).IsCatchAble(); }},
        {"no booster use without uses left",
         [](Rig& rig) {
             PlayerController& h = rig.Add("h", Loadout(1, 2, 0, SecondWind()));
             // The first half rules out a cool-down as the reason: the last boost time is still
             // the "never" value, so the refusal comes from having no uses.
             return Rules::defaultStartTime == Rig::Rules(h).CurrentBoostingTime() && !h.IsBoostAble();
         }},
        {"a booster use with one use left",
         [](Rig& rig) {
             PlayerController& h = rig.Add("h", Loadout(1, 2, 0, SecondWind()));
             // Three are owned, yet GetCurrentBoosterAmount must be 1: the owned stock and the
             // uses in a match are separate numbers. The stock is set before UpdateCurrentBooster,
             // which the booster tests here call to bring the booster up to date.
             h.SetOwnedBoosterAmount("booster_secondwind_test", 3);
             Rig::Rules(h).UpdateCurrentBooster();
             return h.IsBoostAble() && h.GetCurrentBoosterAmount() == 1;
         }},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps clock, cool-downs and unsent inputs from leaking into the
        // next. The roster only assigns teams; a controller exists once the case calls Add.
        Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}});
        EXPECT_TRUE(c.run(rig)) << c.name;
    }
}

// "x" is not in the roster and so has no team, although it owns a use. The booster must stay null
// after the update, and IsBoostAble has to answer false with a null booster.
TEST(InteractionRules, NoBoosterBeforeTheFirstTeamIsKnown) {
    Rig rig({{"s", PlayerTeam::Seeker}});
    PlayerController& stranger = rig.Add("x", Loadout(1, 2, 0, SecondWind()));
    stranger.SetOwnedBoosterAmount("booster_secondwind_test", 1);
    Rig::Rules(stranger).UpdateCurrentBooster();
    EXPECT_EQ(Rig::Rules(stranger).CurrentBooster(), nullptr);
    EXPECT_FALSE(stranger.IsBoostAble());
}

// --- Hits, death and respawn ---

TEST(InteractionRules, HalfDamageTwiceKillsAndOnlyTheMasterSendsDeathAndRespawn) {
    // The same script runs once as master and once as not. Hit points, holds and states must agree
    // in both runs; only the sent inputs and the team switch may differ.
    for (bool master : {true, false}) {
        // "r" gets no controller; it is there so that "h" is not the last surviving hider, a case
        // the respawn countdown test treats differently.
        Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}, {"r", PlayerTeam::Hider}});
        rig.master = master;
        rig.Add("s", Loadout(0.5f, 2));
        PlayerController& h = rig.Add("h", Loadout(1, 2));

        // The seeker's loadout does 0.5 damage, so the hits take the hider from 1.0 to 0.5 and
        // then to 0. The first must leave nothing behind: no state, no hold, nothing sent.
        h.HandleInput(GameInput::HitInputData("h", "s"));
        EXPECT_FLOAT_EQ(Rig::HP(h), 0.5f);
        EXPECT_EQ(Rig::State(h), 0) << "a hit that leaves hit points completes at once";
        EXPECT_FALSE(Rig::Rules(h).IsInteracting());
        EXPECT_TRUE(rig.SentText().empty());

        h.HandleInput(GameInput::HitInputData("h", "s"));
        EXPECT_FLOAT_EQ(Rig::HP(h), 0.0f);
        EXPECT_TRUE(Rig::Rules(h).IsInteracting()) << "every client holds the dying hider at once";
        // SentText also empties the list, so each later check sees only what was sent since the
        // previous one.
        EXPECT_EQ(rig.SentText(), master ? std::vector<std::string>{"Dead h s"} : std::vector<std::string>{});

        // What the master sent arrives everywhere.
        h.HandleInput(GameInput::DeadInputData("h", "s"));
        EXPECT_TRUE(Rig::Rules(h).IsDying());
        EXPECT_FALSE(Rig::Rules(h).IsInteracting());
        EXPECT_EQ(rig.SentText(), master ? std::vector<std::string>{"Respawn h"} : std::vector<std::string>{});
        h.HandleInput(GameInput::RespawnInputData("h"));
        EXPECT_EQ(Rig::State(h), Id(ActionInputType::Respawn));
        EXPECT_TRUE(rig.SentText().empty());
        EXPECT_EQ(h.CurrentPlayerTeam(), master ? PlayerTeam::Seeker : PlayerTeam::Hider)
            << "the team switch at death is the master's";
        EXPECT_FALSE(h.IsHitAble());

        // The respawn's waits add up to 2.0 seconds, and the last 0.1 is slack so that the check
        // does not fall on the final frame.
        rig.Seconds(1.0 + 0.5 + 0.5 + 0.1);
        EXPECT_EQ(Rig::State(h), 0);
        EXPECT_FALSE(Rig::Rules(h).IsDying());
        EXPECT_FLOAT_EQ(Rig::HP(h), 1.0f);
        // All three action times return to the "never" value, so no cool-down from before the
        // death holds back the respawned player.
        EXPECT_EQ(Rig::Rules(h).CurrentTransTime(), Rules::defaultStartTime);
        EXPECT_EQ(Rig::Rules(h).CurrentCatchingTime(), Rules::defaultStartTime);
        EXPECT_EQ(Rig::Rules(h).CurrentBoostingTime(), Rules::defaultStartTime);
    }
}

// The two inputs treat an unknown attacker differently. A hit needs the attacker to work out its
// damage and so does nothing, while a death has already been decided and must go through whoever
// is named.
TEST(InteractionRules, AHitByNoPlayerDoesNoDamageButADeathByNoPlayerStillKills) {
    Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}});
    PlayerController& h = rig.Add("h", Loadout(1, 2));
    h.HandleInput(GameInput::HitInputData("h", "nobody"));
    EXPECT_FLOAT_EQ(Rig::HP(h), 1.0f);
    EXPECT_EQ(Rig::State(h), 0);
    EXPECT_TRUE(rig.SentText().empty());
    // A death comes only from a killing hit; its state is reached from there.
    rig.Add("s", Loadout(1, 2));
    h.HandleInput(GameInput::HitInputData("h", "s"));
    // Throws away the "Dead h s" which the killing hit sent, so that the death naming "nobody" is
    // the only one handled.
    rig.Sent();
    h.HandleInput(GameInput::DeadInputData("h", "nobody"));
    EXPECT_TRUE(Rig::Rules(h).IsDying());
    // The state stays at Dead because the respawn that follows a death is never delivered in this
    // test.
    EXPECT_EQ(Rig::State(h), Id(ActionInputType::Dead));
}

TEST(InteractionRules, SecondWindMakesTheHiderImmortalEverywhereAndOnlyTheMasterSendsItsBoost) {
    for (bool master : {true, false}) {
        Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}});
        rig.master = master;
        rig.Add("s", Loadout(1, 2));
        PlayerController& h = rig.Add("h", Loadout(1, 2, 0, SecondWind()));
        h.SetOwnedBoosterAmount("booster_secondwind_test", 1);
        Rig::Rules(h).UpdateCurrentBooster();
        // A starting value that no booster would report, so reading 0 later proves that the event
        // was raised and carried the number.
        int usesLeft = -5;
        Rig::Rules(h).BoosterAmountUpdated.Subscribe(&usesLeft, [&](int left) { usesLeft = left; });

        // Damage of 1 would kill a hider with 1 hit point. The booster has to step in before the
        // loss, on each client and without waiting for the master's message.
        h.HandleInput(GameInput::HitInputData("h", "s"));
        EXPECT_FLOAT_EQ(Rig::HP(h), 1.0f);
        EXPECT_TRUE(h.GetStatusController()->IsImmortal());
        EXPECT_FALSE(h.IsHitAble());
        // Sent rather than SentText, since the input object itself is handed back to the
        // controller below.
        const auto sent = rig.Sent();
        // Has to be an ASSERT: sent[0] is read further down and would be out of range on an empty
        // list.
        ASSERT_EQ(sent.size(), master ? 1u : 0u);
        // A non-master has no boost to play back, so its run ends once the immortality has been
        // checked.
        if (!master)
            continue;
        EXPECT_EQ(Rig::Describe(*sent[0]), "Boost h");
        h.HandleInput(*sent[0]);
        EXPECT_EQ(Rig::State(h), Id(ActionInputType::Boost));
        EXPECT_EQ(usesLeft, 0);
        rig.Seconds(0.3);
        EXPECT_EQ(Rig::State(h), 0);
        EXPECT_FALSE(h.IsBoostAble()) << "no use left";
    }
}

TEST(InteractionRules, AGhostWhoKillsIsRevivedAndTheVictimBecomesAGhost) {
    Rig rig({{"s", PlayerTeam::Seeker}, {"a", PlayerTeam::Hider}, {"b", PlayerTeam::Hider}, {"c", PlayerTeam::Hider}});
    rig.Add("s", Loadout(1, 2));
    PlayerController& a = rig.Add("a", Loadout(1, 2));
    PlayerController& b = rig.Add("b", Loadout(1, 2));
    // Moving a hider to the other team during the match is what makes it a ghost: it then counts
    // as a seeker by team, and the catch below is accepted.
    rig.teams->SwitchPlayerTeam("a");
    ASSERT_TRUE(a.IsGhost());
    // The catch happens at 50, so finding the "never" value at the end proves that the revival
    // reset the time and that it was not simply never set.
    rig.now = 50;
    a.HandleInput(GameInput::CatchInputData("a"));
    ASSERT_EQ(Rig::State(a), Id(ActionInputType::Catch));

    b.HandleInput(GameInput::HitInputData("b", "a"));
    // Deliver goes on until nothing is left to send: "Respawn b" is only produced when "Dead b a"
    // is handled, yet it appears in the same list.
    const auto applied = rig.Deliver();
    // The master sends the ghost's revival and the victim's death; the death brings the respawn.
    EXPECT_EQ(applied, (std::vector<std::string>{"Revive a", "Dead b a", "Respawn b"}));
    EXPECT_EQ(Rig::State(a), Id(ActionInputType::Revive));
    EXPECT_TRUE(a.IsHider());
    EXPECT_TRUE(b.IsGhost());
    EXPECT_TRUE(Rig::Rules(a).IsReviving());
    rig.Seconds(0.6);
    EXPECT_EQ(Rig::State(a), 0);
    EXPECT_FALSE(Rig::Rules(a).IsReviving());
    EXPECT_EQ(Rig::Rules(a).CurrentCatchingTime(), Rules::defaultStartTime);
    EXPECT_TRUE(a.IsTrabsAble()) << "a revived hider may act at once";
}

// One row per reason for raising or withholding the countdown. isLocal says whether this client
// owns the player, lastHider whether "h" is the roster's only hider, and raised whether
// StartRespawnPlayer must fire.
struct RespawnCase {
    const char* name;
    bool isLocal;
    bool lastHider;
    bool raised;
};

TEST(InteractionRules, TheRespawnCountdownIsTheOwnersAndNotTheLastHiders) {
    const std::vector<RespawnCase> cases = {
        {"the owner's respawn", true, false, true},
        {"another client's copy", false, false, false},
        {"the last surviving hider", true, true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, PlayerTeam>> start = {{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}};
        // An extra hider in the roster means that one survives when "h" dies. Without it, the
        // death of "h" leaves no hider.
        if (!c.lastHider)
            start.push_back({"r", PlayerTeam::Hider});
        Rig rig(start);
        rig.Add("s", Loadout(1, 2));
        PlayerController& h = rig.Add("h", Loadout(1, 2), c.isLocal);
        std::vector<std::pair<float, float>> countdowns;
        Rig::Rules(h).StartRespawnPlayer.Subscribe(&countdowns,
                                                   [&](float d, float delay) { countdowns.emplace_back(d, delay); });
        h.HandleInput(GameInput::HitInputData("h", "s"));
        rig.Deliver();
        // The respawn state is expected in all three rows, so a missing countdown cannot be
        // explained by a respawn that never began.
        EXPECT_EQ(Rig::State(h), Id(ActionInputType::Respawn)) << c.name;
        EXPECT_EQ(countdowns.size(), c.raised ? 1u : 0u) << c.name;
        if (c.raised) {
            EXPECT_FLOAT_EQ(countdowns[0].first, 1.0f);
            EXPECT_FLOAT_EQ(countdowns[0].second, 0.5f);
        }
    }
}

// --- The catch and its verification ---

TEST(InteractionRules, TheMasterSendsOneHitPerHittableHiderEachFrameAndANonMasterNone) {
    for (bool master : {true, false}) {
        Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}, {"r", PlayerTeam::Hider}, {"t", PlayerTeam::Hider}});
        rig.master = master;
        PlayerController& s = rig.Add("s", Loadout(0.25f, 2));
        rig.Add("h", Loadout(1, 2));
        rig.Add("r", Loadout(1, 2));
        PlayerController& t = rig.Add("t", Loadout(1, 2));
        // "t" lies in the hit box like the others but cannot be hit, so no "Hit t s" may be sent.
        t.GetStatusController()->SetImmortal(true);
        s.HandleInput(GameInput::CatchInputData("s"));
        auto* box = s.CollisionController()->GetWeaponCollisionController();
        // The swing verifies hits for as long as its box is listed. Listing it here and removing
        // it below marks the start and the end of that time.
        box->SetHitboxList("bullet_x");
        box->SetHiderInHitbox("h");
        box->SetHiderInHitbox("r");
        box->SetHiderInHitbox("t");
        rig.Frames(1);
        EXPECT_EQ(rig.SentText(), master ? (std::vector<std::string>{"Hit h s", "Hit r s"}) : std::vector<std::string>{});
        EXPECT_FALSE(box->HaveHiderInHitbox()) << "what a non-master's box caught is dropped, the master's collected";
        // The same hider is put in again and must be sent again: verification keeps no record of
        // who was already hit during this swing.
        box->SetHiderInHitbox("h");
        rig.Frames(1);
        EXPECT_EQ(rig.SentText(), master ? std::vector<std::string>{"Hit h s"} : std::vector<std::string>{});
        box->RemoveHitboxFromList("bullet_x");
        // These frames let the routine notice that the box is gone. A hider placed in the box
        // after that must not produce a hit.
        rig.Frames(2);
        box->SetHiderInHitbox("h");
        rig.Frames(2);
        EXPECT_TRUE(rig.SentText().empty()) << "the verification ended with the hit box";
    }
}

TEST(InteractionRules, AClientThatBecomesMasterDuringTheSwingVerifiesItsRest) {
    Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}});
    rig.master = false;
    PlayerController& s = rig.Add("s", Loadout(1, 2));
    rig.Add("h", Loadout(1, 2));
    s.HandleInput(GameInput::CatchInputData("s"));
    auto* box = s.CollisionController()->GetWeaponCollisionController();
    box->SetHitboxList("bullet_x");
    box->SetHiderInHitbox("h");
    rig.Frames(2);
    EXPECT_TRUE(rig.SentText().empty());
    rig.master = true;
    // The hider has to be put in again because the frames run as non-master dropped the first
    // entry. Exactly one hit is then expected, so the dropped one is not sent late.
    box->SetHiderInHitbox("h");
    rig.Frames(1);
    EXPECT_EQ(rig.SentText(), std::vector<std::string>{"Hit h s"});
}

// Both waits depend on something from outside, a hit box or a team change. Without a bound, the
// player would stay in the action and be unable to start another.
TEST(InteractionRules, WaitsThatCouldNeverEndCompleteAfterTheirBoundAndAreLogged) {
    // A hit box that never comes alive: the catch ends after the weapon's delay and the catch time-out.
    {
        Rig rig({{"s", PlayerTeam::Seeker}, {"h", PlayerTeam::Hider}});
        PlayerController& s = rig.Add("s", Loadout(1, 0, 0.4f));
        s.HandleInput(GameInput::CatchInputData("s"));
        // The bound is the 0.4 delay plus the catch time-out. The action must still run at 0.7 and
        // be over by 1.0, so the two checks close in on it from both sides.
        rig.Seconds(0.7);
        EXPECT_EQ(Rig::State(s), Id(ActionInputType::Catch)) << "still within its bound";
        EXPECT_TRUE(Rig::Rules(s).IsInteracting());
        rig.Seconds(0.3);
        EXPECT_EQ(Rig::State(s), 0);
        EXPECT_FALSE(Rig::Rules(s).IsInteracting());
        bool logged = false;
        for (const auto& line : rig.world.Lines())
            logged = logged || line.find("hit box never came alive") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    // A revival whose hider team never arrives (a non-master waits for the master's change that never comes):
    // it ends after the revive time-out and the verify time-out.
    {
        Rig rig({{"s", PlayerTeam::Seeker}, {"a", PlayerTeam::Hider}, {"b", PlayerTeam::Hider}});
        PlayerController& a = rig.Add("a", Loadout(1, 2));
        rig.teams->SwitchPlayerTeam("a");
        // Cleared only after the team switch, so "a" is already a ghost when this client stops
        // being master.
        rig.master = false;
        a.HandleInput(GameInput::ReviveInputData("a"));
        ASSERT_EQ(Rig::State(a), Id(ActionInputType::Revive));
        // After 2.3 seconds the revival still waits, and at 2.7 it must have given up. The player
        // then stays a ghost, since giving up must not change the team by itself.
        rig.Seconds(0.5 + 1.8);
        EXPECT_EQ(Rig::State(a), Id(ActionInputType::Revive));
        rig.Seconds(0.4);
        EXPECT_EQ(Rig::State(a), 0);
        EXPECT_TRUE(a.IsGhost());
        bool logged = false;
        for (const auto& line : rig.world.Lines())
            logged = logged || line.find("hider team never arrived") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// --- Lifetimes ---

TEST(InteractionRules, APlayerDestroyedMidActionTakesItsRoutinesAndUnsentDecisionsWithIt) {
    for (const char* during : {"catch", "respawn", "revive"}) {
        SCOPED_TRACE(during);
        Rig rig({{"s", PlayerTeam::Seeker}, {"a", PlayerTeam::Hider}, {"h", PlayerTeam::Hider}});
        // Counted before any player is added, so it covers only the rig's own routines. The count
        // must come back to exactly this number after the destruction.
        const size_t before = rig.world.runtime.Routines().RunningCount();
        PlayerController& s = rig.Add("s", Loadout(1, 2));
        PlayerController& h = rig.Add("h", Loadout(1, 2));
        PlayerController& a = rig.Add("a", Loadout(1, 2));
        PlayerController* doomed = nullptr;
        if (std::string(during) == "catch") {
            s.HandleInput(GameInput::CatchInputData("s"));
            doomed = &s;
        } else if (std::string(during) == "respawn") {
            h.HandleInput(GameInput::HitInputData("h", "s"));
            rig.Deliver();
            ASSERT_EQ(Rig::State(h), Id(ActionInputType::Respawn));
            doomed = &h;
        } else {
            rig.teams->SwitchPlayerTeam("a");
            a.HandleInput(GameInput::ReviveInputData("a"));  // its team change waits for its next frame
            doomed = &a;
        }
        // Makes sure that a routine really is running, as otherwise the final count would prove
        // nothing.
        EXPECT_GT(rig.world.runtime.Routines().RunningCount(), before);
        // Copied now because the player can no longer be asked for its id once it has been
        // destroyed.
        const std::string id = doomed->PlayerID();
        Korvel::Engine::Object::Destroy(doomed->gameObject());
        // The engine destroys the player with its object, so the rig's handle gives up ownership
        // before the entry is erased. Otherwise the erase would destroy the player a second time.
        for (auto& [name, handle] : rig.players)
            if (name == id)
                handle.release();
        rig.players.erase(std::remove_if(rig.players.begin(), rig.players.end(),
                                         [&](const auto& entry) { return entry.first == id; }),
                          rig.players.end());
        // Longer than any of the three actions could take, so a routine or a decision that
        // outlived its player would have shown itself by now.
        rig.Seconds(3.0);
        EXPECT_EQ(rig.world.runtime.Routines().RunningCount(), before);
        EXPECT_TRUE(rig.SentText().empty());
        if (std::string(during) == "revive")
            EXPECT_EQ(rig.teams->GetTeam("a"), PlayerTeam::Seeker) << "the revival's team change was never sent";
    }
}

}  // namespace
