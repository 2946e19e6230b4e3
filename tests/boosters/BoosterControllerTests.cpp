/*
 * Tests the table of running booster uses: how a use enters, counts down, ends and is reported.
 * Tests put in a ProbeAction, usually through AddRunning, which adds it and then activates it, and
 * step the world's frames; the action writes its calls into a Probe owned by the test. The flag
 * kept in Probe::ends tells an automatic end (true: expiry or match result) from an early one
 * asked for by id (false). Analytics events and log text are read from the world afterwards.
 */
#include "game/match/results/GameplayResultObjective.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/players/stats/CharacterStatsTracker.h"
#include "tests/boosters/BoosterWorld.h"

namespace {

using namespace BoosterTest;
using Booster::BoosterType;
using Hushling::Utilities::Guid;

// What a probe action did, kept by the test: the action itself goes when it leaves the table.
struct Probe {
    int inits = 0;
    int activating = 0;
    std::vector<bool> ends;
    std::function<void()> onActivating;
};

// An action whose master status the test sets and whose steps it counts.
class ProbeAction final : public Booster::BaseBoosterActionController {
public:
    // The record is a scanner's whatever the test is about, so the effect tests pass the effect's
    // type separately. An explicit id lets a test enter two actions under the same one.
    ProbeAction(Probe& probe, bool master, PlayerController* player, float duration, Guid id = Guid::NewGuid())
        : BaseBoosterActionController(id, nullptr, player, World::Record(&BoosterType::Scanner, duration)),
          probe(probe),
          master(master) {}
    const BoosterType& Type() const override { return BoosterType::Scanner; }
    void Init() override { ++probe.inits; }
    bool IsMasterClient() const override { return master; }
    void BoosterActivating() override {
        ++probe.activating;
        if (probe.onActivating)
            probe.onActivating();
    }
    void DeactivateBooster(bool isAutoDeactivate) override {
        probe.ends.push_back(isAutoDeactivate);
        // The base still does the real ending; the probe merely notes the flag first.
        BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    }

private:
    Probe& probe;
    bool master;
};

// Enters a probe that has received its object (its countdown runs).
Guid AddRunning(World& w, Probe& probe, bool master, PlayerController* player, float duration) {
    // The id and the raw pointer are taken before the move, since the table owns the action
    // afterwards.
    auto action = std::make_unique<ProbeAction>(probe, master, player, duration);
    const Guid id = action->BoosterActionId();
    auto* raw = action.get();
    EXPECT_TRUE(w.Boosters().AddAction(std::move(action)));
    raw->ActivateBooster();
    return id;
}

TEST(BoosterTable, KindsWithoutAnActionAMissingRecordAndAHeldIdMakeNothing) {
    World w;
    PlayerController* hider = w.Player("h", true);
    int raised = 0;
    // The counter's address is the subscriber key, so the same address is given to Unsubscribe
    // while the local is still alive.
    w.Boosters().BoosterEffectActive.Subscribe(&raised, [&](bool, const BoosterType*) { ++raised; });
    for (const BoosterType* type : {&BoosterType::ChainHook, &BoosterType::DashShoe, &BoosterType::IllusionPotion})
        w.Boosters().ActivateBooster(Guid::NewGuid(), hider, World::Record(type, 3));
    w.Boosters().ActivateBooster(Guid::NewGuid(), hider, nullptr);
    EXPECT_EQ(w.Boosters().ActionCount(), 0u);
    EXPECT_EQ(raised, 0);

    Probe first, second;
    const Guid id = Guid::NewGuid();
    EXPECT_TRUE(w.Boosters().AddAction(std::make_unique<ProbeAction>(first, true, hider, 3, id)));
    // The id is already held, so the newcomer is turned away before its Init runs and the first
    // action stays.
    EXPECT_FALSE(w.Boosters().AddAction(std::make_unique<ProbeAction>(second, true, hider, 3, id)));
    EXPECT_EQ(w.Boosters().ActionCount(), 1u);
    EXPECT_EQ(first.inits, 1);
    EXPECT_EQ(second.inits, 0);
    w.Boosters().BoosterEffectActive.Unsubscribe(&raised);
}

TEST(BoosterTable, TheCountdownEndsInTheFrameTheSummedDeltaReachesTheDurationOnMasterAndOtherClients) {
    for (const bool master : {true, false}) {
        SCOPED_TRACE(master ? "master" : "other client");
        World w;
        Probe probe;
        AddRunning(w, probe, master, w.Player("h", true), 3.0f);
        // Eleven steps of 0.25 s sum to 2.75 s, short of 3 s. The twelfth makes exactly 3.0, as
        // 0.25 carries no rounding error in binary.
        w.Frames(11, 0.25);
        EXPECT_TRUE(probe.ends.empty());
        EXPECT_EQ(w.Boosters().ActionCount(), 1u);
        w.Frame(0.25);
        EXPECT_EQ(probe.ends, std::vector<bool>{true});
        // The ending frame still runs its step on the master, hence 12 and not 11. Another client
        // counts down as well but runs no step.
        EXPECT_EQ(probe.activating, master ? 12 : 0);
        EXPECT_EQ(w.Boosters().ActionCount(), 0u);
        w.Frames(4, 0.25);
        EXPECT_EQ(probe.activating, master ? 12 : 0);
        EXPECT_EQ(probe.ends.size(), 1u);
    }
}

TEST(BoosterTable, AUseEndsOnceThoughTheResultAndALateEarlyEndFollowItsExpiry) {
    World w;
    PlayerController* hider = w.Player("h", true);
    Probe expired, running;
    const Guid expiredId = AddRunning(w, expired, true, hider, 0.5f);
    w.Boosters().GetAction(expiredId)->SetBoosterSuccess();
    AddRunning(w, running, true, hider, 30.0f);
    // Forty frames outlast the 0.5 s use but not the 30 s one, so exactly one end event is
    // expected next.
    w.Frames(40);
    ASSERT_EQ(expired.ends, std::vector<bool>{true});
    EXPECT_EQ(w.Events("Gameplay_matchAction_RegularMatchBoosterEnd"), 1);
    EXPECT_NE(w.analytics->SentEvents().back().find("isSuccess=true"), std::string::npos);

    w.Boosters().OnResultState("stage1", Korvel::Hushling::Gameplay::GameplayResultObjective{});
    w.Boosters().DeactivateBooster(expiredId);
    EXPECT_EQ(expired.ends.size(), 1u);
    // The match result ends what still runs, with the automatic flag. This use was never marked a
    // success, so the success count below stays at 1.
    EXPECT_EQ(running.ends, std::vector<bool>{true});
    EXPECT_EQ(hider->StatsTracker().GetHiderStats().BoosterSuccessCount, 1);
    EXPECT_EQ(w.Events("Gameplay_matchAction_RegularMatchBoosterEnd"), 2);
    EXPECT_EQ(w.Boosters().ActionCount(), 0u);
    // The old ids are gone: their objects and early ends change nothing.
    w.Boosters().SetBoosterObjectController(expiredId, nullptr);
    EXPECT_EQ(w.Boosters().ActionCount(), 0u);
}

TEST(BoosterTable, AStepThatEndsUsesDuringTheWalkShortensItAndLeavesTheRestAlone) {
    World w;
    PlayerController* hider = w.Player("h", true);
    Probe first, second, third;
    Guid firstId, secondId;
    // The ids are captured by reference because they are filled in after this hook is set; it
    // first runs in the frame below. It removes a later action and then the very one whose step is
    // running.
    first.onActivating = [&] {
        w.Boosters().DeactivateBooster(secondId);
        w.Boosters().DeactivateBooster(firstId);
    };
    firstId = AddRunning(w, first, true, hider, 10.0f);
    secondId = AddRunning(w, second, true, hider, 10.0f);
    AddRunning(w, third, true, hider, 10.0f);
    w.Frame();
    EXPECT_EQ(first.ends, std::vector<bool>{false});
    EXPECT_EQ(second.ends, std::vector<bool>{false});
    EXPECT_EQ(second.activating, 0);
    // Two removals during the walk must neither skip the third action nor step it twice.
    EXPECT_EQ(third.activating, 1);
    EXPECT_EQ(w.Boosters().ActionCount(), 1u);
    w.Frame();
    EXPECT_EQ(third.activating, 2);
    EXPECT_EQ(first.activating, 1);
}

TEST(BoosterTable, AnEffectSwitchShowsOnTheLocalPlayerAndMarksAKnownUseSuccessful) {
    struct Case {
        bool active, local, known;
        std::vector<bool> raised;
        bool success, logged;
    };
    // Turning on marks a known use successful, local or not, while the event is raised for the
    // local player alone. An unknown id is logged and raises nothing even when local. Turning off
    // raises nothing in these rows, since no effect was shown before.
    const std::vector<Case> cases = {
        {true, true, true, {true}, true, false},   {true, false, true, {}, true, false},
        {true, true, false, {}, false, true},      {true, false, false, {}, false, true},
        {false, true, true, {}, false, false},     {false, false, true, {}, false, false},
        {false, true, false, {}, false, false},    {false, false, false, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.active ? "on" : "off") + (c.local ? " local" : " remote") +
                     (c.known ? " known" : " unknown"));
        World w;
        Probe probe;
        const Guid id = AddRunning(w, probe, true, w.Player("s", false), 10.0f);
        std::vector<bool> raised;
        w.Boosters().BoosterEffectActive.Subscribe(&raised, [&](bool on, const BoosterType*) { raised.push_back(on); });
        // The unknown rows pass a fresh id while the running use stays in the table, so its
        // success flag shows that it was left alone.
        w.Boosters().ActiveBoosterEffect(c.active, &BoosterType::Flashbang, c.known ? id : Guid::NewGuid(), c.local);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(w.Boosters().GetAction(id)->IsSuccess(), c.success);
        EXPECT_EQ(w.Logged("Cannot find active booster action id : "), c.logged);
        w.Boosters().BoosterEffectActive.Unsubscribe(&raised);
    }
}

TEST(BoosterTable, ABlindingEndsOnceWhenItsObjectEndsAndALateOffChangesNothing) {
    World w;
    Probe probe;
    const Guid id = AddRunning(w, probe, true, w.Player("s", false), 10.0f);
    std::vector<bool> raised;
    w.Boosters().BoosterEffectActive.Subscribe(&raised, [&](bool on, const BoosterType*) { raised.push_back(on); });
    w.Boosters().ActiveBoosterEffect(true, &BoosterType::Flashbang, id, true);
    // A repeated switch-on for the same use raises nothing more: the list ends as one true and one
    // false.
    w.Boosters().ActiveBoosterEffect(true, &BoosterType::Flashbang, id, true);
    w.Boosters().EndBoosterEffect(&BoosterType::Flashbang, id);
    w.Boosters().ActiveBoosterEffect(false, &BoosterType::Flashbang, id, true);
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w.Boosters().IsBoosterEffectShown(id));
    w.Boosters().BoosterEffectActive.Unsubscribe(&raised);
}

TEST(BoosterTable, OnlyTheLocalUsersUseIsReportedAndAnUnknownAmountSendsNoUseEvent) {
    World w;
    Probe local, remote;
    AddRunning(w, local, true, w.Player("h", true), 10.0f);
    AddRunning(w, remote, true, w.Player("r", false), 10.0f);
    // No equipment manager in this match: the local amount cannot be read.
    EXPECT_TRUE(w.Logged("Cannot get remaining amount of booster id : booster_scanner_test"));
    EXPECT_EQ(w.Events("Gameplay_matchAction_RegularMatchBoosterUse"), 0);
    w.Boosters().OnResultState("stage1", Korvel::Hushling::Gameplay::GameplayResultObjective{});
    // Both uses end with the result, yet one event is sent: the remote player's end goes
    // unreported here.
    EXPECT_EQ(w.Events("Gameplay_matchAction_RegularMatchBoosterEnd"), 1);
}

}  // namespace
