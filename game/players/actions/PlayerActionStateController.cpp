/*
 * Turns action records into calls on the player's interaction rules, with one state per action
 * type. The constructor fills the machine with states and their outgoing edges. HandleInput
 * filters a record, asks for a change to the state whose id equals the record's type, and hands
 * the record to that state, which checks its guard and runs the action. Leaving a state ends its
 * action on the same rules. States fetch the rules from the player on each use, so the player's
 * interaction controller has to exist for as long as this machine takes input or its states can be
 * left.
 */
#include "game/players/actions/PlayerActionStateController.h"

#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"

namespace Korvel::Hushling::Players {

using GameInput::ActionInputType;

namespace {

// State ids are the enum's integer values, so a record's Type can go to ChangeState without a
// lookup.
constexpr int Id(ActionInputType type) {
    return static_cast<int>(type);
}

// Dereferences without a null check. Fetching the rules anew for each call lets the states follow
// the player when SetupControllers replaces its interaction controller.
CharacterInteractionController& Rules(PlayerController* player) {
    return *player->InteractionController();
}

// The resting state. Its edges leave out Dead and Respawn, which are listed as targets of Hit and
// of Dead instead.
class PlayerActionReadyState final : public BasePlayerState {
public:
    using BasePlayerState::BasePlayerState;
    int Type() const override { return Id(ActionInputType::Ready); }
    void Initialize() override {
        auto* player = playerController;
        // The helper lives only inside Initialize and captures by reference; the condition it
        // builds is kept by the machine, so that one copies the player pointer and the guard.
        auto add = [&](ActionInputType to, bool (CharacterInteractionController::*guard)() const) {
            playerActionStateController->AddStateTransition(Type(), Id(to),
                                                            [player, guard] { return (Rules(player).*guard)(); });
        };
        add(ActionInputType::Trans, &CharacterInteractionController::CanTrans);
        add(ActionInputType::Select, &CharacterInteractionController::CanSelect);
        add(ActionInputType::Catch, &CharacterInteractionController::CanCatch);
        add(ActionInputType::Hit, &CharacterInteractionController::CanHit);
        add(ActionInputType::Boost, &CharacterInteractionController::CanBoost);
        add(ActionInputType::Revive, &CharacterInteractionController::CanRevive);
    }
};

// One action state: its id, its record class, its guard, what it runs and how it ends, and its outgoing edges.
template <ActionInputType T, class Record>
class ActionState final : public BasePlayerActionState {
public:
    using Guard = bool (CharacterInteractionController::*)() const;
    using Run = void (*)(CharacterInteractionController&, const Record&);
    using End = void (CharacterInteractionController::*)();
    struct Edge {
        ActionInputType to;
        Guard guard;  // null: always
    };

    ActionState(const PlayerStateParam& param, Guard guard, Run run, End end, std::vector<Edge> edges)
        : BasePlayerActionState(param), guard(guard), run(run), end(end), edges(std::move(edges)) {}

    int Type() const override { return Id(T); }
    void Initialize() override {
        auto* player = playerController;
        auto* machine = playerActionStateController;
        for (const Edge& edge : edges) {
            std::function<bool()> condition;
            if (edge.guard != nullptr)
                condition = [player, g = edge.guard] { return (Rules(player).*g)(); };
            machine->AddStateTransition(Type(), Id(edge.to), condition);
        }
    }
    // Entering the state does not start the action; this call does. The guard is asked here
    // because an edge may have none: a Dead record arriving in Hit takes an unguarded edge, and
    // CanDead is first asked here. A record of another class or a refusing guard asks the machine
    // for Ready.
    void HandleInput(const GameInput::InputData* input) override {
        const auto* record = dynamic_cast<const Record*>(input);
        if (record != nullptr && (Rules(playerController).*guard)())
            run(Rules(playerController), *record);
        else
            OnActionCompleted();
    }
    // Does not look at whether run was called, so an end method has to cope with an action its
    // guard refused.
    void OnExitState() override { (Rules(playerController).*end)(); }

private:
    Guard guard;
    Run run;
    End end;
    std::vector<Edge> edges;
};

using C = CharacterInteractionController;

}  // namespace

// A completion can arrive after another state has taken over, for example when Hit interrupts
// Trans. Without the check the late call would ask to leave Hit for Ready.
void BasePlayerActionState::OnActionCompleted() {
    auto* machine = playerActionStateController;
    if (machine->CurrentState() == this)
        machine->ChangeState(Id(ActionInputType::Ready));
}

PlayerActionStateController::PlayerActionStateController(PlayerController& player,
                                                         PlayerMovementStateController* movement)
    : playerController(player) {
    PlayerStateParam param{this, &player, this, movement};
    using A = ActionInputType;
    AddState<PlayerActionReadyState>(param);
    // The run lambdas capture nothing, which is what lets them convert to the plain function
    // pointer type Run; their data has to come from the record.
    AddState<ActionState<A::Trans, GameInput::TransInputData>>(
        param, &C::CanTrans,
        [](C& c, const GameInput::TransInputData& r) { c.Trans(r.IsHidingObject, r.IsStartDelay); }, &C::EndTrans,
        std::vector<ActionState<A::Trans, GameInput::TransInputData>::Edge>{{A::Ready, nullptr}, {A::Hit, &C::CanHit}});
    AddState<ActionState<A::Select, GameInput::SelectInputData>>(
        param, &C::CanSelect,
        [](C& c, const GameInput::SelectInputData& r) { c.SelectHidingObject(r.HidingObjectId, r.IsAutoSelect); },
        &C::EndSelection,
        std::vector<ActionState<A::Select, GameInput::SelectInputData>::Edge>{{A::Trans, &C::CanTrans},
                                                                              {A::Hit, &C::CanHit}});
    AddState<ActionState<A::Catch, GameInput::CatchInputData>>(
        param, &C::CanCatch, [](C& c, const GameInput::CatchInputData&) { c.Catch(); }, &C::EndCatch,
        std::vector<ActionState<A::Catch, GameInput::CatchInputData>::Edge>{{A::Ready, nullptr},
                                                                            {A::Revive, &C::CanRevive}});
    AddState<ActionState<A::Hit, GameInput::HitInputData>>(
        param, &C::CanHit, [](C& c, const GameInput::HitInputData& r) { c.Hit(r.KillerId); }, &C::EndHit,
        std::vector<ActionState<A::Hit, GameInput::HitInputData>::Edge>{
            {A::Ready, nullptr}, {A::Dead, nullptr}, {A::Boost, nullptr}});
    AddState<ActionState<A::Dead, GameInput::DeadInputData>>(
        param, &C::CanDead, [](C& c, const GameInput::DeadInputData& r) { c.Dead(r.KillerId); }, &C::EndDead,
        std::vector<ActionState<A::Dead, GameInput::DeadInputData>::Edge>{{A::Respawn, nullptr}});
    AddState<ActionState<A::Boost, GameInput::BoostInputData>>(
        param, &C::CanBoost, [](C& c, const GameInput::BoostInputData& r) { c.Boost(r.BoosterId, r.ActionId); },
        &C::EndBoost,
        std::vector<ActionState<A::Boost, GameInput::BoostInputData>::Edge>{{A::Ready, nullptr},
                                                                            {A::Hit, &C::CanHit}});
    AddState<ActionState<A::Respawn, GameInput::RespawnInputData>>(
        param, &C::CanRespawn, [](C& c, const GameInput::RespawnInputData&) { c.Respawn(); }, &C::EndRespawn,
        std::vector<ActionState<A::Respawn, GameInput::RespawnInputData>::Edge>{{A::Ready, nullptr}});
    AddState<ActionState<A::Revive, GameInput::ReviveInputData>>(
        param, &C::CanRevive, [](C& c, const GameInput::ReviveInputData&) { c.Revive(); }, &C::EndRevive,
        std::vector<ActionState<A::Revive, GameInput::ReviveInputData>::Edge>{{A::Ready, nullptr}});
    // Comes after every AddState, because the edges name their target states by id and Ready must
    // exist to be the start.
    InitializeStates(Id(A::Ready));
}

void PlayerActionStateController::HandleInput(const GameInput::InputData* input) {
    const auto* record = dynamic_cast<const GameInput::ActionInputData*>(input);
    if (record == nullptr || !record->IsWellFormed())
        return;
    auto* rules = playerController.InteractionController();
    switch (record->Type) {
        case ActionInputType::Hit:
        case ActionInputType::Dead:
        case ActionInputType::Respawn:
        case ActionInputType::Revive:
            break;
        case ActionInputType::Ready:
        case ActionInputType::Trans:
        case ActionInputType::Select:
        case ActionInputType::Catch:
        case ActionInputType::Boost:
            // A Catch record that arrives during an interaction stops here, before the machine is
            // asked; a Hit record skips this test and is left to the edges. The switch has no
            // default, so a new action type passes unfiltered until it is put in one of the two
            // groups.
            if (rules->IsDying() || rules->IsInteracting())
                return;
            break;
    }
    if (!ChangeState(Id(record->Type)))
        return;
    if (auto* state = CurrentState())
        state->HandleInput(input);
}

}  // namespace Korvel::Hushling::Players
