/*
 * Drives a controller over four scripted states and checks the exact order of its events, the
 * state that ends up current and what ChangeState returns. The controller is built from a list of
 * edges and journals its events, and Start enters state 1. A test sets entry or exit scripts,
 * starts the machine, often clears the journal so that the first entry drops out, then asks for a
 * change and compares. The scripts matter most where they ask for another change while one is
 * still running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "game/core/state/StateController.h"

using namespace Korvel::Hushling::State;

namespace {

// States 1..4 (A..D) whose entry and exit run optional scripts; the controller journals every event.
class ScriptedState : public BaseState {
public:
    ScriptedState(IStateHandler* handler, int id) : BaseState(handler), id(id) {}
    int Type() const override { return id; }
    void OnEnterState() override {
        if (onEnter)
            onEnter();
    }
    void OnExitState() override {
        if (onExit)
            onExit();
    }
    // An empty function leaves the hook without effect. The script is looked up at each entry or
    // exit, so a test may set or clear it between changes.
    std::function<void()> onEnter;
    std::function<void()> onExit;

private:
    int id;
};

class Controller : public StateController {
public:
    // An edge to an unknown state, or the same edge given twice, throws out of this constructor.
    explicit Controller(std::vector<std::pair<int, int>> edges, bool guardOpen = true) {
        for (int id = 1; id <= 4; ++id)
            AddState<ScriptedState>(this, id);
        for (auto [from, to] : edges) {
            // Only the edge from 1 to 2 has a guard. The lambda reads the member each time it is
            // called, so the value set after this loop still counts. It holds this, so the
            // controller must stay at its address.
            if (from == 1 && to == 2)
                AddStateTransition(from, to, [this] { return guard; });
            else
                AddStateTransition(from, to);
        }
        guard = guardOpen;
        // Subscribed before Start, so the journal also holds the entry of the first state.
        OnStarting.Subscribe(this, [this](BaseState* s) { Note("Starting", s); });
        OnStarted.Subscribe(this, [this](BaseState* s) { Note("Started", s); });
        OnEnding.Subscribe(this, [this](BaseState* s) { Note("Ending", s); });
        OnEnded.Subscribe(this, [this](BaseState* s) { Note("Ended", s); });
    }
    void Start() { InitializeStates(1); }
    // The unchecked cast holds because the constructor adds a ScriptedState for ids 1 to 4; pass
    // no other id.
    ScriptedState& S(int id) { return *static_cast<ScriptedState*>(GetState(id)); }
    void Note(const char* what, BaseState* s) {
        // Id 3 gives 'A' + 3 - 1, so its start reads Started(C).
        journal.push_back(std::string(what) + "(" + static_cast<char>('A' + s->Type() - 1) + ")");
    }

    bool guard = true;
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

TEST(StateMachine, RefusedChangesHaveNoEffect) {
    struct Case {
        const char* name;
        int destination;
        bool guardOpen;
    };
    // The last row asks for 3, which can be reached from 2 but not from 1, so the state exists and
    // just the edge is missing.
    const Case cases[] = {
        {"to the current id", 1, true},
        {"to an id without a state", 9, true},
        {"along a closed guard", 2, false},
        {"without an edge", 3, true},
    };
    for (const auto& c : cases) {
        Controller m({{1, 2}, {2, 3}}, c.guardOpen);
        m.Start();
        // Start has journaled the entry of A, which would fail the emptiness check below.
        m.journal.clear();
        EXPECT_FALSE(m.ChangeState(c.destination)) << c.name;
        EXPECT_TRUE(m.journal.empty()) << c.name;
        EXPECT_EQ(m.CurrentStateType(), 1) << c.name;
    }
}

TEST(StateMachine, ChangeRunsExitThenEntryAndTheStartedHandlerBeforeTheEntryWork) {
    Controller m({{1, 2}, {2, 3}});
    std::vector<int> currentDuringHooks;
    m.S(1).onExit = [&] { currentDuringHooks.push_back(*m.CurrentStateType()); };
    m.S(2).onEnter = [&] {
        currentDuringHooks.push_back(*m.CurrentStateType());
        m.journal.push_back("enter-work(B)");
    };
    m.AddStateStartedHandler(2, [&] { m.journal.push_back("old-handler(B)"); });
    // A second handler for the same state replaces the first, so old-handler(B) is absent from the
    // expected journal.
    m.AddStateStartedHandler(2, [&] { m.journal.push_back("handler(B)"); });
    m.Start();
    EXPECT_EQ(m.journal, (Journal{"Starting(A)", "Started(A)"}));
    m.journal.clear();
    EXPECT_TRUE(m.ChangeState(2));
    EXPECT_EQ(m.journal,
              (Journal{"Ending(A)", "Ended(A)", "Starting(B)", "handler(B)", "enter-work(B)", "Started(B)"}));
    // The exit still sees 1 as current and the entry already sees 2, so the current state switches
    // between the two hooks.
    EXPECT_EQ(currentDuringHooks, (std::vector<int>{1, 2}));
}

TEST(StateMachine, AChangeAskedForInsideAnEntryRunsNestedToCompletion) {
    Controller m({{1, 2}, {2, 3}});
    m.S(2).onEnter = [&] { EXPECT_TRUE(m.ChangeState(3)); };
    m.Start();
    m.journal.clear();
    EXPECT_TRUE(m.ChangeState(2));
    // The inner change finishes before the entry of B returns, so Started(B) comes last, when C is
    // already current.
    EXPECT_EQ(m.journal, (Journal{"Ending(A)", "Ended(A)", "Starting(B)", "Ending(B)", "Ended(B)", "Starting(C)",
                                  "Started(C)", "Started(B)"}));
    EXPECT_EQ(m.CurrentStateType(), 3);
}

TEST(StateMachine, TheFirstStateMayMoveOnInsideItsOwnEntry) {
    Controller m({{1, 2}});
    m.S(1).onEnter = [&] { m.ChangeState(2); };
    m.Start();
    // The first entry nests in the same way: Started(A) is reported after the move to B is
    // complete.
    EXPECT_EQ(m.journal, (Journal{"Starting(A)", "Ending(A)", "Ended(A)", "Starting(B)", "Started(B)", "Started(A)"}));
    EXPECT_EQ(m.CurrentStateType(), 2);
}

TEST(StateMachine, AChangeAskedForInsideAnExitIsAppliedAfterTheChangeCompletes) {
    Controller m({{1, 2}, {2, 3}, {1, 4}});
    bool queued = false;
    m.S(1).onExit = [&] { queued = m.ChangeState(4); };  // A -> D is an edge of A, but A is leaving
    m.S(2).onExit = [&] { m.journal.push_back("exit-work(B)"); };
    m.Start();
    m.journal.clear();
    EXPECT_TRUE(m.ChangeState(2));
    // True means that the request was queued, not that it will succeed.
    EXPECT_TRUE(queued);
    // Applied from B, which has no edge to D: refused (with a warning), and B stays.
    EXPECT_EQ(m.journal, (Journal{"Ending(A)", "Ended(A)", "Starting(B)", "Started(B)"}));
    EXPECT_EQ(m.CurrentStateType(), 2);

    // A queued change that the new state allows goes through, in order, after the first change completed.
    Controller n({{1, 2}, {2, 3}, {3, 4}});
    // B has no edge to D but C has one: a queued change is checked against the state that is
    // current when it is applied.
    n.S(2).onExit = [&] { n.ChangeState(4); };
    n.Start();
    n.ChangeState(2);
    n.journal.clear();
    EXPECT_TRUE(n.ChangeState(3));
    EXPECT_EQ(n.journal, (Journal{"Ending(B)", "Ended(B)", "Starting(C)", "Started(C)", "Ending(C)", "Ended(C)",
                                  "Starting(D)", "Started(D)"}));
    EXPECT_EQ(n.CurrentStateType(), 4);
}

TEST(StateMachine, DeferredPolicyAppliesNestedEntryChangesInOrderAfterTheOuterOne) {
    Controller m({{1, 2}, {2, 3}, {3, 4}});
    m.Machine().SetNestedChanges(StateMachine::NestedChanges::Deferred);
    m.S(2).onEnter = [&] {
        // The request is accepted at once but not yet run, so the current state stays 2 until this
        // entry is over.
        EXPECT_TRUE(m.ChangeState(3));
        EXPECT_EQ(m.CurrentStateType(), 2);
    };
    m.S(3).onEnter = [&] { m.ChangeState(4); };
    m.Start();
    m.journal.clear();
    EXPECT_TRUE(m.ChangeState(2));
    // Started(B) now comes before Ending(B); with nested changes it would follow the events of C
    // and D.
    EXPECT_EQ(m.journal, (Journal{"Ending(A)", "Ended(A)", "Starting(B)", "Started(B)", "Ending(B)", "Ended(B)",
                                  "Starting(C)", "Started(C)", "Ending(C)", "Ended(C)", "Starting(D)", "Started(D)"}));
    EXPECT_EQ(m.CurrentStateType(), 4);
}

TEST(StateMachine, EndlessNestedChangesAreCappedAndTheMachineStaysUsable) {
    CoreTest::World world;
    Controller m({{1, 2}, {2, 1}});
    // Each entry asks for the other state, so without a cap Start would not return.
    m.S(1).onEnter = [&] { m.ChangeState(2); };
    m.S(2).onEnter = [&] { m.ChangeState(1); };
    m.Start();
    EXPECT_TRUE(world.log.Contains(Korvel::Engine::LogSeverity::Error, "nested state changes"));
    // Every entered state but the current one was exited once: entries and exits balance.
    int starting = 0, ending = 0;
    // Searching backwards from position 0 tests for a prefix, and the result adds 0 or 1.
    for (auto& line : m.journal) {
        starting += line.rfind("Starting", 0) == 0;
        ending += line.rfind("Ending", 0) == 0;
    }
    EXPECT_EQ(starting, ending + 1);
    m.S(1).onEnter = nullptr;
    m.S(2).onEnter = nullptr;
    // The cap may stop in either state; edges run both ways, so the other one can be reached from
    // here.
    int before = *m.CurrentStateType();
    EXPECT_TRUE(m.ChangeState(before == 1 ? 2 : 1));
}

TEST(StateMachine, ConstructionErrorsThrow) {
    // State 7 is not among the four that are added, and the next list repeats the edge from 1 to
    // 3.
    EXPECT_THROW(Controller({{1, 7}}), std::logic_error);
    EXPECT_THROW(Controller({{1, 3}, {1, 3}}), std::logic_error);
}

TEST(StateMachine, ASecondExitWithoutAnEntryIsIgnored) {
    Controller m({});
    m.Start();
    m.journal.clear();
    // Calls the state directly, without ChangeState; the second call finds it already left and
    // adds no events.
    m.S(1).ExitState();
    m.S(1).ExitState();
    EXPECT_EQ(m.journal, (Journal{"Ending(A)", "Ended(A)"}));
}

}  // namespace
