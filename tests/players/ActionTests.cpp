/*
 * Feeds sequences of input records and frames to a player and checks which action state it ends
 * in. The table test builds a fresh world, team split, player and killer for each row, plays the
 * row's steps and compares the final state. The second test looks at what surrounds the states:
 * movement is held back during an action, and a reset leads back to ready unless the player is
 * dead. Both load short timings first, so that time-outs pass within a few frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/agents/PlayerController.h"
#include "tests/players/PlayerFixture.h"
#include "game/players/input/InputData.h"
#include "game/players/movement/PlayerMovementStateController.h"
#include "tests/core/CoreTestSupport.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "platform/engine/GameObject.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::GameInput;
using Players::PlayerController;
using Team::PlayerTeam;

// A step: a record handed to the player, or (null) one frame of the player.
using Step = std::shared_ptr<InputData>;

// These helpers address player "p", the one the table test builds. Hits and deaths name "k", the
// id under which that test links its killer.
Step TransR() { return std::make_shared<TransInputData>("p", true, true); }
Step SelectR() { return std::make_shared<SelectInputData>("p", "Barrel", false); }
Step CatchR() { return std::make_shared<CatchInputData>("p"); }
Step HitR() { return std::make_shared<HitInputData>("p", "k"); }
Step DeadR() { return std::make_shared<DeadInputData>("p", "k"); }
Step RespawnR() { return std::make_shared<RespawnInputData>("p"); }
Step BoostR() { return std::make_shared<BoostInputData>("p", "b", Utilities::Guid::NewGuid()); }
Step ReviveR() { return std::make_shared<ReviveInputData>("p"); }
Step ReadyR() { return std::make_shared<ActionInputData>("p", ActionInputType::Ready); }
Step Frame() { return nullptr; }
// Appends to its own copy of the steps, so a long wait can be given as a number of frames.
std::vector<Step> WithFrames(std::vector<Step> steps, int frames) {
    steps.insert(steps.end(), frames, Frame());
    return steps;
}

// Short action timings; the respawn takes a frame per wait.
constexpr const char* kTimings = R"({"action_config": {"catch_timeout": 0.5, "trans_timeout": 0.2,
  "boost_timeout": 0.2, "revive_timeout": 0.2, "respawn_timeout": 0, "respawn_duration": 0, "respawn_delay": 0,
  "trans_delay": 0}})";

// Members are set up in the order they are declared, so the manager exists before it is
// registered. Both tests declare their World ahead of this object, so the registration is dropped
// while that world still stands.
struct Timings {
    GameData::GameDataManager* data =
        Korvel::Engine::GameObject::Create("data")->AddComponent<GameData::GameDataManager>();
    ::Korvel::Utilities::SharedContext::Registration registration =
        ::Korvel::Utilities::SharedContext::Register<GameData::GameDataManager>(data);
    // A constructor may use EXPECT but not ASSERT, because a failed ASSERT returns a value from
    // the function it is in.
    Timings() { EXPECT_TRUE(data->ParseDocument(kTimings)); }
};

// A killer "k" whose weapon takes all hit points, known to `player`'s rules.
PlayersTest::PlayerHandle Killer(const std::string& id, Team::TeamController& teams, PlayerController& player) {
    // The weapon is set before the link is made, so the player's rules find an armed killer from
    // the first lookup on.
    auto killer = PlayersTest::MakePlayer(id, false, &teams);
    auto weapon = std::make_shared<GameData::WeaponData>();
    weapon->Damage = 1;
    killer->SetEquipmentPreset(std::make_shared<Equipment::EquipmentPreset>(
        weapon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        std::vector<Equipment::EquipmentPreset::FavoriteRef>{}));
    // The lookup holds this bare pointer and not the handle, so the caller must keep the returned
    // handle while the player still takes steps.
    PlayerController* found = killer.get();
    // The lookup answers for the one id it was given and returns null for others. A second call
    // for the same player hands it a new link.
    player.InteractionController()->SetMatchLink(
        {nullptr, nullptr, [found, id](const std::string& who) { return who == id ? found : nullptr; }, nullptr});
    return killer;
}

// With `ghost` set, `team` is not read: the player starts as a hider and is then moved to the
// seekers. `state` is the one expected after the last step, not after each.
struct Case {
    const char* name;
    PlayerTeam team;
    bool ghost;
    std::vector<Step> steps;
    ActionInputType state;
};

TEST(PlayerActions, RecordsFollowTheEdgesAndGuardsOrAreDropped) {
    using A = ActionInputType;
    // Rows whose names begin with "and" continue the thought of the row above but repeat its
    // steps, since nothing carries over between rows. A dropped record shows as an unchanged
    // state: after a hit, a boost leaves Hit in place. The catch lasts 0.5, so two frames stay
    // within it and 40 go past its end.
    const std::vector<Case> cases = {
        {"a hider transforms", PlayerTeam::Hider, false, {TransR()}, A::Trans},
        {"the transform guard leaves the role to the controls", PlayerTeam::Seeker, false, {TransR()}, A::Trans},
        {"a seeker catches", PlayerTeam::Seeker, false, {CatchR()}, A::Catch},
        {"the catch lasts its time-out", PlayerTeam::Seeker, false, {CatchR(), Frame(), Frame()}, A::Catch},
        {"and then ends", PlayerTeam::Seeker, false, WithFrames({CatchR()}, 40), A::Ready},
        {"a hider may not catch", PlayerTeam::Hider, false, {CatchR()}, A::Ready},
        {"a hit ends a selection", PlayerTeam::Hider, false, {SelectR(), HitR()}, A::Hit},
        {"a busy hider drops a boost", PlayerTeam::Hider, false, {SelectR(), BoostR()}, A::Select},
        {"a hit while hit is dropped", PlayerTeam::Hider, false, {HitR(), HitR(), TransR()}, A::Hit},
        {"a dead hider stays dead", PlayerTeam::Hider, false, {HitR(), DeadR(), Frame(), TransR()}, A::Dead},
        {"the respawn ends the death", PlayerTeam::Hider, false, {HitR(), DeadR(), RespawnR()}, A::Respawn},
        {"and returns to ready", PlayerTeam::Hider, false, {HitR(), DeadR(), RespawnR(), Frame(), Frame(), Frame()},
         A::Ready},
        {"no death from ready", PlayerTeam::Hider, false, {DeadR()}, A::Ready},
        {"a ghost's catch ends in a revive", PlayerTeam::Seeker, true, {CatchR(), ReviveR()}, A::Revive},
        {"a first-team seeker is not revived", PlayerTeam::Seeker, false, {ReviveR()}, A::Ready},
        {"a dying hider drops a boost", PlayerTeam::Hider, false, {HitR(), BoostR()}, A::Hit},
        {"a ready record is dropped", PlayerTeam::Hider, false, {ReadyR()}, A::Ready},
    };
    for (const auto& c : cases) {
        CoreTest::World world;
        Timings timings;
        Team::TeamController teams{nullptr, nullptr};
        Team::PlayerTeamTable start;
        start.Set("p", c.ghost ? PlayerTeam::Hider : c.team);
        // The extra player "o" takes the opposite side, so that both teams have a member.
        start.Set("o", c.ghost ? PlayerTeam::Seeker : PlayerTeam::Hider);
        teams.AssignTeam(start, std::nullopt);
        // The second assignment passes the earlier table along with the new one, which marks "p"
        // as a seeker who was a hider before. That is the difference between the row whose revive
        // is taken and the first-team seeker whose revive is dropped.
        if (c.ghost) {
            Team::PlayerTeamTable now, before;
            now.Set("p", PlayerTeam::Seeker);
            before.Set("p", PlayerTeam::Hider);
            teams.AssignTeam(now, before);
        }
        auto handle = PlayersTest::MakePlayer("p", true, &teams);
        PlayerController& player = *handle;
        auto killer = Killer("k", teams, player);
        for (const Step& step : c.steps) {
            if (step == nullptr) {
                // The world's frame comes first, so the player's logic runs on the time already
                // moved forward when it looks at its time-outs.
                world.Frame();
                player.UpdateLogic();
            } else {
                player.HandleInput(*step);
            }
        }
        // The current state is an optional number, so a player without a state fails the
        // comparison instead of passing for some action.
        EXPECT_EQ(player.ActionStateController()->CurrentStateType(), static_cast<int>(c.state)) << c.name;
    }
}

TEST(PlayerActions, AnActionStopsTheMovementAndResetReturnsToReadyExceptFromDead) {
    CoreTest::World world;
    Timings timings;
    Team::TeamController teams{nullptr, nullptr};
    Team::PlayerTeamTable start;
    start.Set("p", PlayerTeam::Seeker);
    start.Set("h", PlayerTeam::Hider);
    teams.AssignTeam(start, std::nullopt);
    auto seekerHandle = PlayersTest::MakePlayer("p", true, &teams);
    PlayerController& seeker = *seekerHandle;
    seeker.Activate();
    seeker.HandleInput(CatchInputData("p"));
    EXPECT_FALSE(seeker.IsMovable());  // swinging
    // Sent in the middle of the catch: the walk must be dropped, which leaves the movement at
    // Idle.
    seeker.HandleInput(MovementInputData("p", MovementInputType::Walk, {1, 0, 0}));
    EXPECT_EQ(seeker.MovementStateController()->CurrentState(), MovementInputType::Idle);
    seeker.Reset();
    EXPECT_EQ(seeker.ActionStateController()->CurrentStateType(), 0);

    auto hiderHandle = PlayersTest::MakePlayer("h", true, &teams);
    PlayerController& hider = *hiderHandle;
    auto killer = Killer("k", teams, hider);
    // The hit has to come first, since a death record sent to a ready player is dropped, as the
    // table above shows.
    hider.HandleInput(HitInputData("h", "k"));
    hider.HandleInput(DeadInputData("h", "k"));
    hider.Reset();
    EXPECT_EQ(hider.ActionStateController()->CurrentStateType(), static_cast<int>(ActionInputType::Dead));
    // The reset must leave the rules' view of the player alone as well, so that it agrees with the
    // Dead state.
    EXPECT_TRUE(hider.InteractionController()->IsDying());
}

}  // namespace
