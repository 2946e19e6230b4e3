/*
 * Checks match players through their public controllers: how input records become movement states,
 * how speed ramps and drives position, and how team changes reach stats, looks, scanner signs and
 * boosters. Each test builds a world, which parses one speed document and hands out starting
 * teams, then makes players that take their team from that world's team rules. Movement needs a
 * fixed order: activate the player, announce the start state, hand in a record, then step
 * UpdateLogic by hand with a chosen time. The stage tests add a navigation mesh and step it after
 * the players, since carving and agents act on the mesh. Player handles are declared after their
 * world, so they are destroyed before the teams they point to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/match/results/GameplayResultObjective.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/input/InputData.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/model/CharacterVfxController.h"
#include "platform/engine/Layers.h"
#include "game/players/movement/CharacterMovementController.h"
#include "game/players/movement/PlayerMovementStateController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/navigation/NavigationTestSupport.h"
#include "tests/players/PlayerFixture.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::Players;
using GameInput::MovementInputData;
using GameInput::MovementInputType;
using Korvel::Engine::GameObject;
using Korvel::Engine::Vector3;
using Korvel::Utilities::SharedContext;
using Team::PlayerTeam;
using Korvel::Platform::Navigation::AllAreas;
using Korvel::Platform::Navigation::NavMeshHit;
using Korvel::Platform::Navigation::NavMeshPath;

// The walking speeds differ between the roles, so a WalkSpeed of 3, 4 or 3.5 tells which role's
// set is in use. The acceleration of 10 makes ramps easy to work out: a step of 0.1 s adds 1 m/s,
// and one of 0.05 s adds 0.5.
constexpr const char* kMovement = R"({"movement_config": {
  "seeker_walking_speed": 3.5, "seeker_sprinting_speed": 5.5, "seeker_crouching_speed": 2.0,
  "ghost_walking_speed": 4.0, "ghost_sprinting_speed": 6.0, "ghost_crouching_speed": 2.5,
  "hider_walking_speed": 3.0, "hider_sprinting_speed": 5.0, "hider_crouching_speed": 2.0,
  "default_move_acceleration": 10.0, "default_turn_speed": 0.12}})";

// One seeker "s" and two hiders "h" and "r" with the game data's speeds; "h" is this client's.
struct PlayerWorld : CoreTest::World {
    // The base world is constructed first, so the object has a runtime to be created in. The
    // member order matters here too: the registration below takes this pointer and is released
    // before it.
    GameData::GameDataManager* data = GameObject::Create("data")->AddComponent<GameData::GameDataManager>();
    SharedContext::Registration dataRegistration = SharedContext::Register<GameData::GameDataManager>(data);
    Team::TeamController teams{nullptr, nullptr};

    // The document is parsed and the teams are assigned before a test can make a player, because
    // players pick up their team and speeds while they are initialised. The empty second argument
    // marks a first assignment, with no earlier team to compare with.
    PlayerWorld() {
        EXPECT_TRUE(data->ParseDocument(kMovement));
        Team::PlayerTeamTable start;
        start.Set("s", PlayerTeam::Seeker);
        start.Set("h", PlayerTeam::Hider);
        start.Set("r", PlayerTeam::Hider);
        teams.AssignTeam(start, std::nullopt);
    }
    // A catch: the player moves to the seeker team.
    void Switch(const std::string& id, PlayerTeam from, PlayerTeam to) {
        // Both tables hold just the one player, so the others keep their teams. The earlier team
        // matters to the outcome: a hider moved to the seeker side becomes a ghost, not a seeker.
        Team::PlayerTeamTable now, before;
        now.Set(id, to);
        before.Set(id, from);
        teams.AssignTeam(now, before);
    }
    // An id missing from the starting table, such as "x", still gives a player, but one whose team
    // is None. The handle owns the object, so a result that isn't kept destroys the player at the
    // end of the statement.
    PlayersTest::PlayerHandle Make(const std::string& id, bool local = true) {
        return PlayersTest::MakePlayer(id, local, &teams);
    }
    // The id is fixed to "h". That does no harm when a record is handed straight to a player, and
    // the injured walker "r" below moves on such a record; only the group sorts records by id.
    static MovementInputData Record(MovementInputType type, Vector3 direction = Vector3(0, 0, 1)) {
        return MovementInputData("h", type, direction);
    }
};

TEST(PlayerMovement, ARecordThePlayerMayNotDoIsRewrittenToOneItMay) {
    struct Case {
        const char* name;
        bool activated;
        MovementInputType sent;
        MovementInputType state;
    };
    // Activation is what makes a player movable, so the same walk record gives Walk with it and
    // Idle without it. The value 7 is cast in to show that an unknown type ends as Idle instead of
    // being kept as the state.
    const std::vector<Case> cases = {
        {"walk when movable", true, MovementInputType::Walk, MovementInputType::Walk},
        {"sprint when movable", true, MovementInputType::Sprint, MovementInputType::Sprint},
        // Only a player transformed into a prop crouches; the others walk instead.
        {"crouch becomes walk", true, MovementInputType::Crouch, MovementInputType::Walk},
        {"walk while stopped", false, MovementInputType::Walk, MovementInputType::Idle},
        {"sprint while stopped", false, MovementInputType::Sprint, MovementInputType::Idle},
        {"idle", true, MovementInputType::Idle, MovementInputType::Idle},
        {"a type outside the four", true, static_cast<MovementInputType>(7), MovementInputType::Idle},
    };
    PlayerWorld w;
    for (const auto& c : cases) {
        // A fresh player for each case, since an activation left over from the case before would
        // make the "while stopped" cases movable.
        auto player = w.Make("h");
        if (c.activated)
            player->Activate();
        player->HandleInput(PlayerWorld::Record(c.sent));
        EXPECT_EQ(player->MovementStateController()->CurrentState(), c.state) << c.name;
        // Every record carries the direction (0, 0, 1), even the idle one. A record that ends as
        // Idle must therefore drop its direction as well, or the player would be idle and still
        // have somewhere to go.
        bool moving = c.state != MovementInputType::Idle;
        EXPECT_EQ(player->MovementController()->MoveDirection().Magnitude() > 0, moving) << c.name;
    }
}

TEST(PlayerMovement, SpeedRampsToTheRolesCapFreesThePlayerAndFallsBackToAStand) {
    PlayerWorld w;
    auto player = w.Make("h");
    auto* movement = player->MovementController();
    EXPECT_EQ(movement->WalkSpeed(), 3.0f);  // the hider's speeds
    player->Activate();
    // Activation alone lets the state change to Walk, but speed builds up only after the start
    // state has been announced.
    movement->OnStartStateStarted();
    // The direction is half a unit long on purpose, to show that its length doesn't scale the
    // movement.
    player->HandleInput(PlayerWorld::Record(MovementInputType::Walk, Vector3(0, 0, 0.5f)));
    movement->UpdateLogic(0.1f);
    EXPECT_FLOAT_EQ(movement->CurrentMoveSpeed(), 1.0f);
    EXPECT_FALSE(movement->IsFrozen());
    // A local player writes its speed into the property; a remote copy reads its speed from the
    // same field.
    EXPECT_FLOAT_EQ(player->PlayerProperty().CharacterMovementCurrentMoveSpeed, 1.0f);
    // Five more steps would bring the speed to 6 without the cap. At 1, 2 and then 3 m/s the six
    // steps cover about 1.5 m; with the direction left at half length it would be about 0.75 m, so
    // the bound of 1 below tells the two apart.
    for (int k = 0; k < 5; ++k)
        movement->UpdateLogic(0.1f);
    EXPECT_FLOAT_EQ(movement->CurrentMoveSpeed(), 3.0f);  // capped at the walking speed
    EXPECT_GT(player->Position().z, 1.0f);                // moved along the normalised direction
    EXPECT_FLOAT_EQ(player->Position().x, 0.0f);

    // Sprinting raises the cap; letting go fades the direction out and slows to a stand, frozen again.
    player->HandleInput(PlayerWorld::Record(MovementInputType::Sprint));
    // One second at 10 m/s² is more than enough to climb from 3 to 5, so the exact value checks
    // the sprint cap and not the ramp.
    for (int k = 0; k < 10; ++k)
        movement->UpdateLogic(0.1f);
    EXPECT_FLOAT_EQ(movement->CurrentMoveSpeed(), 5.0f);
    player->HandleInput(PlayerWorld::Record(MovementInputType::Idle, Vector3()));
    EXPECT_EQ(player->MovementStateController()->CurrentState(), MovementInputType::Idle);
    // Two short frames catch the direction partway through its fade. The state is Idle at once,
    // while the direction and the speed need several frames to reach zero.
    movement->UpdateLogic(0.05f);
    movement->UpdateLogic(0.05f);
    float fading = movement->MoveDirection().Magnitude();
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    EXPECT_FLOAT_EQ(movement->MoveDirection().z, fading);  // the fade keeps the direction
    // After a full second the values are compared exactly: the fade must end on a true zero, not
    // on a tiny remainder, for the player to count as standing and be frozen.
    for (int k = 0; k < 10; ++k)
        movement->UpdateLogic(0.1f);
    EXPECT_EQ(movement->MoveDirection(), Vector3());
    EXPECT_EQ(movement->CurrentMoveSpeed(), 0.0f);
    EXPECT_TRUE(movement->IsFrozen());
}

TEST(PlayerMovement, NothingMovesBeforeTheStartOrAfterTheResult) {
    PlayerWorld w;
    auto player = w.Make("h");
    auto* movement = player->MovementController();
    player->Activate();
    player->HandleInput(PlayerWorld::Record(MovementInputType::Walk));
    // The player is activated and has a walk record, so the missing start state is the one thing
    // that holds it back. The record isn't lost: after the start the same walk speeds up without
    // being sent again.
    movement->UpdateLogic(0.5f);
    EXPECT_EQ(movement->CurrentMoveSpeed(), 0.0f);
    movement->OnStartStateStarted();
    movement->UpdateLogic(0.1f);
    EXPECT_GT(movement->CurrentMoveSpeed(), 0.0f);
    movement->OnStateResult("stage1", Korvel::Hushling::Gameplay::GameplayResultObjective{});
    // The position is read after the result, so movement made earlier doesn't count. The walk
    // record is still the last one given, yet the result must clear its direction.
    Vector3 at = player->Position();
    movement->UpdateLogic(0.5f);
    EXPECT_EQ(player->Position(), at);
    EXPECT_EQ(movement->MoveDirection(), Vector3());
}

// A remote copy has no ramp of its own: it takes 2.5 in a single step of 0.1 s, where acceleration
// would allow only 1. It is never activated here, and the streamed speed frees it all the same.
TEST(PlayerMovement, ARemotePlayerTakesTheStreamedSpeedAndIgnoresImpossibleValues) {
    PlayerWorld w;
    auto remote = w.Make("r", false);
    auto* movement = remote->MovementController();
    movement->OnStartStateStarted();
    // The valid speed has to come first. The negative, NaN and infinite values after it are each
    // ignored, so 2.5 stays in force through the whole loop; the property itself is overwritten
    // each time.
    for (float streamed : {2.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        remote->PlayerProperty().CharacterMovementCurrentMoveSpeed = streamed;
        movement->UpdateLogic(0.1f);
        EXPECT_FLOAT_EQ(movement->CurrentMoveSpeed(), 2.5f) << streamed;
    }
    EXPECT_FALSE(movement->IsFrozen());
    EXPECT_EQ(remote->Position(), Vector3());  // placed by its owner, not moved here
}

TEST(PlayerMovement, StillPeriodsOfTwoSecondsOrMoreAreRecordedRoundedHalfToEven) {
    struct Case {
        float seconds;
        int recorded;  // 0: not recorded
    };
    // The limit of two seconds applies to the time before rounding: 1.9 would round to 2 but isn't
    // recorded. 2.5 and 3.5 both lie halfway and go to the even neighbours 2 and 4, where rounding
    // halves up would give 3 for the first.
    const std::vector<Case> cases = {{1.9f, 0}, {2.4f, 2}, {2.5f, 2}, {3.5f, 4}};
    PlayerWorld w;
    for (const auto& c : cases) {
        auto player = w.Make("h");
        auto* movement = player->MovementController();
        player->Activate();
        movement->OnStartStateStarted();
        // The whole still period passes in one update. The walk record and the short frame after
        // it end the period, and the stats are read only then, because a period still running has
        // no final length.
        movement->UpdateLogic(c.seconds);
        player->HandleInput(PlayerWorld::Record(MovementInputType::Walk));
        movement->UpdateLogic(0.01f);
        HiderStats stats = player->StatsTracker().GetHiderStats();
        EXPECT_EQ(stats.IdleCount, c.recorded > 0 ? 1 : 0) << c.seconds;
        // With a single period the highest and lowest times are equal. When nothing was recorded
        // both remain 0, so a rejected period must not touch the range either.
        EXPECT_EQ(stats.HighestIdleTime, c.recorded) << c.seconds;
        EXPECT_EQ(stats.LowestIdleTime, c.recorded) << c.seconds;
    }
}

// Players standing on a navigation mesh, each with the agent template's navigation agent, carving obstacle and
// held body on the object that carries its pose. Frames are stepped by hand: the players' movement, then the
// navigation step, as the game's frame runs them.
struct StageWorld : PlayerWorld {
    Korvel::Platform::Navigation::NavigationWorld& navigation =
        Korvel::Platform::Navigation::NavigationWorld::Of(runtime);

    // The mesh is built and added before any player is placed, so an agent finds ground when it is
    // first switched on. The local data here is the mesh and hides the base world's member of the
    // same name.
    explicit StageWorld(NavigationTest::NavMeshBuildSources ground) {
        auto data = Korvel::Platform::Navigation::BuildNavMeshData(NavigationTest::Request(std::move(ground)));
        EXPECT_TRUE(data->Succeeded()) << data->error;
        navigation.AddData(data);
    }
    // Builds the object by hand instead of through Make, because the navigation parts and the body
    // must be in place before the player is initialised. The player comes back activated, started
    // and standing, ready for a record or a streamed speed.
    PlayersTest::PlayerHandle Place(const std::string& id, Vector3 at, bool local = true) {
        auto* object = GameObject::Create("Player " + id);
        object->transform().SetPosition(at);
        auto* agent = object->AddComponent<Korvel::Platform::Navigation::NavMeshAgent>();
        // The agent and the obstacle both start switched off, and the player's movement decides
        // which one is on. Initialising a standing player turns the obstacle on, so a test sees
        // the carve without asking for it.
        agent->SetEnabled(false);
        agent->radius = 0.3f;
        agent->height = 1.6f;
        agent->updateRotation = false;
        auto* obstacle = object->AddComponent<Korvel::Platform::Navigation::NavMeshObstacle>();
        obstacle->SetEnabled(false);
        obstacle->shape = Korvel::Platform::Navigation::NavMeshObstacle::Shape::Cylinder;
        // Half the height of 1.6, so the cylinder reaches from the feet at 0 up to 1.6, with the
        // same radius as the agent.
        obstacle->center = Vector3(0, 0.8f, 0);
        obstacle->radius = 0.3f;
        obstacle->height = 1.6f;
        auto* body = object->AddComponent<Korvel::Engine::Rigidbody>();
        // Kinematic and without gravity, so that physics forces don't move the player and its
        // position comes from the movement code and the agent.
        body->isKinematic = true;
        body->useGravity = false;
        auto* player = object->AddComponent<PlayerController>();
        // Set before initialisation, so the first freeze already has a body to hold: a test
        // expects FreezeAll right after placing, before any frame has run.
        player->characterRigidbody.Reset(body);
        player->InitWithoutAgent(id, local, &teams, nullptr);
        player->Activate();
        player->MovementController()->OnStartStateStarted();
        return PlayersTest::PlayerHandle(player);
    }
    // Every player updates before the one navigation step of the frame, so agents and carves
    // switched during the updates take effect on the mesh in that same frame.
    void Step(std::initializer_list<PlayerController*> players, float dt = 0.05f, int frames = 1) {
        for (int k = 0; k < frames; ++k) {
            for (auto* p : players)
                p->MovementController()->UpdateLogic(dt);
            navigation.Step(dt);
        }
    }
    static Korvel::Platform::Navigation::NavMeshAgent* Agent(PlayerController* p) {
        return p->gameObject()->GetComponent<Korvel::Platform::Navigation::NavMeshAgent>();
    }
    static Korvel::Platform::Navigation::NavMeshObstacle* Obstacle(PlayerController* p) {
        return p->gameObject()->GetComponent<Korvel::Platform::Navigation::NavMeshObstacle>();
    }
};

// Returned by value, so a test can add a wall to its own copy before the mesh is built.
NavigationTest::NavMeshBuildSources OpenGround() {
    return {{NavigationTest::Floor(30, 30)}, {}};
}
// Height is left out because a player on the mesh may stand slightly above or below the floor; the
// tests allow 0.1 for it.
float Flat(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z));
}

TEST(PlayerMovementOnStage, AStandingPlayerCarvesAndHoldsItsBodyAWalkingOneStepsThroughItsAgent) {
    StageWorld w(OpenGround());
    auto player = w.Place("h", Vector3(1, 0, 1));
    auto* movement = player->MovementController();
    struct Expect {
        const char* name;
        bool agent, obstacle;
        int constraints;
    };
    // The agent and the obstacle are never expected on together: an agent standing inside its own
    // carve would have no mesh under it. Both can be off, as they are for a hidden standing
    // player.
    auto check = [&](const Expect& e) {
        EXPECT_EQ(StageWorld::Agent(player.get())->enabled(), e.agent) << e.name;
        EXPECT_EQ(StageWorld::Obstacle(player.get())->enabled(), e.obstacle) << e.name;
        EXPECT_EQ(player->characterRigidbody->constraints, e.constraints) << e.name;
    };
    check({"created standing", false, true, Korvel::Engine::RigidbodyConstraints::FreezeAll});
    // Enabling the obstacle isn't enough by itself; the mesh is cut when navigation steps. The
    // sample below searches only 0.2 around the centre of a hole with radius 0.3, so it must find
    // nothing.
    w.Step({player.get()});
    NavMeshHit hit;
    EXPECT_FALSE(w.navigation.SamplePosition(Vector3(1, 0, 1), hit, 0.2f)) << "the stand is carved";

    // The first step of a walk frees the player: the carve lifts before the agent is placed, so it starts where
    // it stood rather than at the edge of its own carve.
    player->HandleInput(PlayerWorld::Record(MovementInputType::Walk, Vector3(1, 0, 0)));
    w.Step({player.get()});
    check({"walking", true, false, Korvel::Engine::RigidbodyConstraints::None});
    // One frame of 0.05 s at 0.5 m/s moves the player 0.025. Being pushed out to the edge of its
    // own carve would be a jump of about 0.3.
    EXPECT_LT(Flat(player->Position(), Vector3(1, 0, 1)), 0.05f) << "a player that starts walking does not jump";
    // Every frame of the ramp steps: 0.05 s at 1, 1.5, 2, 2.5 and then 3 m/s.
    w.Step({player.get()}, 0.05f, 10);
    // The speeds add up to 25, which times 0.05 s gives 1.25 m and an x of 2.25. The 0.025 from
    // the first frame isn't in the sum and falls within the tolerance.
    EXPECT_NEAR(player->Position().x, 1 + 0.05f * (1 + 1.5f + 2 + 2.5f + 3 * 6), 0.05f);
    EXPECT_NEAR(player->Position().z, 1.0f, 0.01f);
    EXPECT_NEAR(player->Position().y, 0.0f, 0.1f);
    EXPECT_TRUE(StageWorld::Agent(player.get())->isOnNavMesh());
    // Shown again while walking at full speed: the walk takes its agent back at the next frame.
    movement->SetNavMeshObstacle(true);
    const float shownAt = player->Position().x;
    // Three frames at 3 m/s would cover 0.45. The bound of 0.2 leaves room for a frame spent on
    // getting the agent back, but not for a player that stays stuck.
    w.Step({player.get()}, 0.05f, 3);
    check({"shown while walking", true, false, Korvel::Engine::RigidbodyConstraints::None});
    EXPECT_GT(player->Position().x, shownAt + 0.2f);

    player->HandleInput(PlayerWorld::Record(MovementInputType::Idle, Vector3()));
    w.Step({player.get()}, 0.05f, 20);
    EXPECT_EQ(movement->CurrentMoveSpeed(), 0.0f);
    check({"stopped", false, true, Korvel::Engine::RigidbodyConstraints::FreezeAll});

    // Hiding the character lifts the carve; showing it carves again. Neither frees a standing player.
    movement->SetNavMeshObstacle(false);
    check({"hidden", false, false, Korvel::Engine::RigidbodyConstraints::FreezeAll});
    movement->SetNavMeshObstacle(true);
    check({"shown", false, true, Korvel::Engine::RigidbodyConstraints::FreezeAll});

    // A remote copy is freed and frozen by its owner's streamed speed alike.
    auto remote = w.Place("r", Vector3(-4, 0, -4), false);
    remote->PlayerProperty().CharacterMovementCurrentMoveSpeed = 2.0f;
    w.Step({remote.get()});
    EXPECT_TRUE(StageWorld::Agent(remote.get())->enabled());
    EXPECT_FALSE(StageWorld::Obstacle(remote.get())->enabled());
    // A streamed zero stops the copy within one frame, with no slowing down, so the agent and the
    // obstacle change places in that single step.
    remote->PlayerProperty().CharacterMovementCurrentMoveSpeed = 0.0f;
    w.Step({remote.get()});
    EXPECT_FALSE(StageWorld::Agent(remote.get())->enabled());
    EXPECT_TRUE(StageWorld::Obstacle(remote.get())->enabled());
}

TEST(PlayerMovementOnStage, AWalkingPlayerStopsAtAWallAndAnInjuredOneWalksSlower) {
    NavigationTest::NavMeshBuildSources ground = OpenGround();
    ground.boxes.push_back(NavigationTest::Block(3, 0, Vector3(1, 3, 20), 3.0f));  // a wall from x = 2.5 to 3.5
    StageWorld w(std::move(ground));
    auto walker = w.Place("h", Vector3(0, 0, 0));
    walker->HandleInput(PlayerWorld::Record(MovementInputType::Walk, Vector3(1, 0, 0)));
    w.Step({walker.get()}, 0.05f, 80);  // far enough for 10 m on open ground
    // The lower bound shows that the player did walk up to the wall; without it a player that
    // never moved would pass as well.
    EXPECT_GT(walker->Position().x, 1.5f);
    EXPECT_LT(walker->Position().x, 2.5f) << "walked into the wall";
    // The speed follows the input and not the distance covered, so a blocked player keeps its
    // speed and stays unfrozen, without starting to carve.
    EXPECT_GT(walker->MovementController()->CurrentMoveSpeed(), 0.0f) << "still pressing on";

    // Placed away from the first walker and sent away from the wall, so the multiplier is the only
    // thing that can hold its speed down.
    auto injured = w.Place("r", Vector3(0, 0, -6));
    injured->GetStatusController()->SetInjuredSpeedMultiplier(0.5f);
    injured->HandleInput(PlayerWorld::Record(MovementInputType::Walk, Vector3(-1, 0, 0)));
    // One second is enough to reach the full 3 at this acceleration, so 1.5 is the lowered cap and
    // not a ramp caught halfway.
    w.Step({injured.get()}, 0.05f, 20);
    EXPECT_FLOAT_EQ(injured->MovementController()->CurrentMoveSpeed(), 1.5f);  // half the hider's 3
}

TEST(PlayerMovementOnStage, OthersWalkRoundAStandingPlayerAndStraightThroughOnceItWalks) {
    StageWorld w(OpenGround());
    auto standing = w.Place("r", Vector3(0, 0, 0), false);
    w.Step({standing.get()});
    // Plans a path and returns its number of corners, with the closest approach to the origin,
    // where the standing player is, in nearest. Corners alone aren't enough to measure, since a
    // leg can pass close by between two distant ones.
    auto cornersFrom = [&](Vector3 from, Vector3 to, float& nearest) {
        NavMeshPath path;
        EXPECT_TRUE(w.navigation.CalculatePath(from, to, AllAreas, path));
        Vector3 last = from;
        nearest = 1e9f;
        for (const Vector3& c : path.corners) {
            // The closest the leg from `last` to `c` comes to the standing player.
            Vector3 leg = c - last;
            // Projects the origin onto the leg and clamps the result to its ends. For the leg from
            // (-4, 0, 0) to (4, 0, 0) this is 32 / 64 = 0.5, the middle, at distance 0. A first
            // corner equal to the start gives a leg of length zero, which would divide by zero
            // without the test.
            float t = leg.SqrMagnitude() > 0
                          ? std::clamp(Vector3::Dot(Vector3() - last, leg) / leg.SqrMagnitude(), 0.0f, 1.0f)
                          : 0.0f;
            nearest = std::min(nearest, Flat(last + leg * t, Vector3()));
            last = c;
        }
        return path.corners.size();
    };
    float nearest = 0;
    // A straight path has two corners, its start and its end, so a third one means a detour.
    EXPECT_GT(cornersFrom(Vector3(-4, 0, 0), Vector3(4, 0, 0), nearest), 2u);
    EXPECT_GT(nearest, 0.6f) << "round the standing player and its radius, not through it";

    standing->PlayerProperty().CharacterMovementCurrentMoveSpeed = 1.0f;
    // The streamed speed turns the obstacle off during the update, and the navigation step after
    // it closes the hole; only then is the straight path open again.
    w.Step({standing.get()});
    EXPECT_EQ(cornersFrom(Vector3(-4, 0, 0), Vector3(4, 0, 0), nearest), 2u) << "the carve lifted";
}

TEST(PlayerStats, IdlePeriodsWidenTheRangeFromTheFirst) {
    HiderStats stats;
    stats.SetIdleTime(3);
    // The first period must set the lowest time outright. A plain minimum against the initial 0
    // would stay at 0 for good.
    EXPECT_EQ(stats.LowestIdleTime, 3);
    stats.SetIdleTime(5);
    stats.SetIdleTime(2);
    EXPECT_EQ(stats.IdleCount, 3);
    EXPECT_EQ(stats.HighestIdleTime, 5);
    EXPECT_EQ(stats.LowestIdleTime, 2);
    stats.Reset();
    EXPECT_EQ(stats.IdleCount, 0);
    EXPECT_EQ(stats.LowestIdleTime, 0);
}

TEST(PlayerStats, BoostersAndCatchesCountInTheRolesBucketForTheLocalPlayerOnly) {
    PlayerWorld w;
    auto hider = w.Make("h");
    auto seeker = w.Make("s");
    auto remote = w.Make("r", false);
    // "x" is in neither team, so this player is local but has no role. It separates the check for
    // the role from the check for a local player.
    auto nobody = w.Make("x");
    // Every player gets every call, whatever its role, so the zeros below come from the tracker's
    // own filtering and not from calls left out.
    for (auto* p : {hider.get(), seeker.get(), remote.get(), nobody.get()}) {
        p->StatsTracker().TrackBoosterCount();
        p->StatsTracker().TrackBoosterSuccessCount();
        p->StatsTracker().TrackSeekerCatchCount();
        p->StatsTracker().TrackHiderTransformCount();
    }
    EXPECT_EQ(hider->StatsTracker().GetHiderStats().BoosterCount, 1);
    EXPECT_EQ(hider->StatsTracker().GetHiderStats().BoosterSuccessCount, 1);
    EXPECT_EQ(hider->StatsTracker().GetHiderStats().TransformCount, 1);
    EXPECT_EQ(seeker->StatsTracker().GetSeekerStats().BoosterCount, 1);
    // A catch is counted under AttackCount.
    EXPECT_EQ(seeker->StatsTracker().GetSeekerStats().AttackCount, 1);
    EXPECT_EQ(seeker->StatsTracker().GetGhostStats().BoosterCount, 0);
    EXPECT_EQ(remote->StatsTracker().GetHiderStats().BoosterCount, 0);
    EXPECT_EQ(remote->StatsTracker().GetHiderStats().TransformCount, 0);
    // Without a team a booster counts nowhere.
    EXPECT_EQ(nobody->StatsTracker().GetHiderStats().BoosterCount, 0);
    EXPECT_EQ(nobody->StatsTracker().GetSeekerStats().BoosterCount, 0);
    EXPECT_EQ(nobody->StatsTracker().GetGhostStats().BoosterCount, 0);
    hider->Reset();
    EXPECT_EQ(hider->StatsTracker().GetHiderStats().BoosterCount, 0);
}

TEST(PlayerTeamTests, TheFirstTeamIsNoRoleChangeAndAKnownTeamChangesNothing) {
    PlayerWorld w;
    auto player = w.Make("h");
    EXPECT_EQ(player->CurrentPlayerTeam(), PlayerTeam::Hider);
    // The team is already known from initialisation, so asking again finds no difference and must
    // not count as a role change.
    player->SetPlayerTeam();
    EXPECT_EQ(player->StatsTracker().GetHiderStats().PlayerRoleChangeCount, 0);
    // Caught: a ghost with the ghost's speeds, counted once; revived: counted again.
    w.Switch("h", PlayerTeam::Hider, PlayerTeam::Seeker);
    EXPECT_TRUE(player->IsGhost());
    EXPECT_FALSE(player->IsSeeker());
    EXPECT_EQ(player->MovementController()->WalkSpeed(), 4.0f);
    player->StatsTracker().TrackBoosterCount();
    EXPECT_EQ(player->StatsTracker().GetGhostStats().BoosterCount, 1);
    w.Switch("h", PlayerTeam::Seeker, PlayerTeam::Hider);
    // Both changes are counted in the hider's stats, the catch and the revival, although the
    // player was a ghost in between and its boosters went to the ghost's stats.
    EXPECT_EQ(player->StatsTracker().GetHiderStats().PlayerRoleChangeCount, 2);
    EXPECT_EQ(player->MovementController()->WalkSpeed(), 3.0f);
    auto unknown = w.Make("x");
    EXPECT_EQ(unknown->CurrentPlayerTeam(), PlayerTeam::None);
    EXPECT_EQ(unknown->MovementController()->WalkSpeed(), 0.0f);  // no speeds until a team is known
}

TEST(PlayerTeamTests, TheCharacterShowsTheWeaponAndSeekerSignOnlyForAFirstTeamSeekerAndNoLightForAGhost) {
    PlayerWorld w;
    struct Character {
        PlayerController* player;
        Korvel::Hushling::Character::CharacterModelController* model;
        Korvel::Hushling::Character::CharacterVfxController* vfx;
        PlayersTest::PlayerHandle handle;
    };
    // The model and effects are attached before initialisation because that is when the team's
    // look is applied: the weapon and sign are checked right after this call. The handle removes
    // the object together with all its components, so the plain pointers are valid only as long as
    // the handle.
    auto make = [&](const std::string& id) {
        auto* object = GameObject::Create("Character " + id);
        Character c{nullptr, object->AddComponent<Korvel::Hushling::Character::CharacterModelController>(),
                    object->AddComponent<Korvel::Hushling::Character::CharacterVfxController>(), nullptr};
        c.player = object->AddComponent<PlayerController>();
        c.player->modelController.Reset(c.model);
        c.player->vfxController.Reset(c.vfx);
        c.player->InitWithoutAgent(id, true, &w.teams);
        c.handle.reset(c.player);
        return c;
    };
    Character seeker = make("s");
    Character hider = make("h");
    EXPECT_TRUE(seeker.model->IsWeaponShown());
    EXPECT_TRUE(seeker.model->IsSeekerSignShown());
    EXPECT_FALSE(hider.model->IsWeaponShown());
    EXPECT_FALSE(hider.model->IsSeekerSignShown());

    // Night: every character's light is on; a caught hider's (a ghost's) goes off and it carries no weapon.
    seeker.player->SetActiveLightVfx(false);
    hider.player->SetActiveLightVfx(false);
    EXPECT_TRUE(seeker.vfx->IsCharacterLightOn());
    EXPECT_TRUE(hider.vfx->IsCharacterLightOn());
    w.Switch("h", PlayerTeam::Hider, PlayerTeam::Seeker);
    // The light is refreshed explicitly after the catch, and the refresh takes the new role into
    // account: the ghost stays dark although it is still night.
    hider.player->SetActiveCharacterLight();
    EXPECT_FALSE(hider.vfx->IsCharacterLightOn());
    EXPECT_FALSE(hider.model->IsWeaponShown());
    // The end of its respawn shows the character with its weapon again.
    hider.player->ShowCharacter();
    EXPECT_TRUE(hider.model->IsWeaponShown());
    seeker.player->SetActiveLightVfx(true);
    EXPECT_FALSE(seeker.vfx->IsCharacterLightOn());

    // Inside a building the character draws on the building's layer, outside on its own again.
    const int own = seeker.player->gameObject()->layer();
    seeker.player->SetTriggerBuilding(true, "Building");
    EXPECT_EQ(seeker.player->gameObject()->layer(), Korvel::Engine::LayerMask::NameToLayer("Building"));
    seeker.player->SetTriggerBuilding(false, "Building");
    EXPECT_EQ(seeker.player->gameObject()->layer(), own);
}

TEST(PlayerScanner, OverlappingAreasKeepTheSignUntilAllAreLeft) {
    struct Step {
        bool enter;
        int count;
        bool shown;
    };
    // One hider goes through all the steps, so each builds on the count before it. The sign shows
    // only while the count is above 0. An extra leave takes it to -1 and isn't clamped, so the
    // next enter only brings it back to 0 and shows nothing; the one after that does.
    const std::vector<Step> steps = {{true, 1, true},   {true, 2, true},   {false, 1, true},
                                     {false, 0, false}, {false, -1, false}, {true, 0, false}, {true, 1, true}};
    PlayerWorld w;
    auto hider = w.Make("h");
    for (const auto& step : steps) {
        EXPECT_EQ(hider->SetTriggerScannerArea(step.enter, 3.0f), step.shown);
        EXPECT_EQ(hider->TriggerScannerCount(), step.count);
        EXPECT_EQ(hider->IsWarningSignShown(), step.shown);
    }
    // A seeker inside an area is no target and shows no sign; it clears markers, a hider is a clue.
    auto seeker = w.Make("s");
    EXPECT_FALSE(seeker->SetTriggerScannerArea(true, 3.0f));
    EXPECT_FALSE(seeker->IsWarningSignShown());
    EXPECT_TRUE(seeker->IsAffectWithMarker());
    EXPECT_FALSE(seeker->IsClue());
    EXPECT_TRUE(hider->IsClue());
    EXPECT_FALSE(hider->IsAffectWithMarker());
    EXPECT_TRUE(hider->IsBuildingTargetLocalPlayer());
    // The temporary player lives until the end of this statement, long enough for the question to
    // be answered.
    EXPECT_FALSE(w.Make("r", false)->IsBuildingTargetLocalPlayer());
}

TEST(PlayerBoosters, UsesAreTheOwnersAmountCappedByTheLimitAndCountDown) {
    PlayerWorld w;
    auto booster = std::make_shared<GameData::BoosterData>();
    booster->ID = "booster_speed";
    booster->UseLimit = 2;
    // Only the hider's booster slot is filled, so asking for the seeker's covers the case of an
    // empty slot.
    auto preset = std::make_shared<Equipment::EquipmentPreset>(nullptr, nullptr, nullptr, nullptr, booster, nullptr,
                                                              nullptr, std::vector<Equipment::EquipmentPreset::FavoriteRef>{});
    auto player = w.Make("r", false);
    player->SetEquipmentPreset(preset);
    // A value that no call below should produce, so an amount left unwritten would be noticed.
    int amount = 7;
    // No seeker booster: none, 0 uses. The hider's before the owner's amount is known: -1, nothing stored.
    EXPECT_EQ(player->GetCurrentBooster(true, amount), nullptr);
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(player->GetCurrentBooster(false, amount), booster);
    EXPECT_EQ(amount, -1);
    EXPECT_EQ(player->GetCurrentBoosterAmount(), -1);
    // An unknown amount stays at -1 when reduced. Counting it down to -2 would turn the marker for
    // "not known yet" into a number.
    EXPECT_EQ(player->ReduceBoosterAmount(1), -1);

    player->SetOwnedBoosterAmount("booster_speed", 5);
    EXPECT_EQ(player->GetCurrentBooster(false, amount), booster);
    // The smaller of the 5 owned and the limit of 2. This first reading after the amount is known
    // also stores the count, which the reductions below take to 1 and then 0.
    EXPECT_EQ(amount, 2);
    EXPECT_EQ(player->ReduceBoosterAmount(1), 1);
    EXPECT_EQ(player->ReduceBoosterAmount(1), 0);
    // Once stored, the count is this match's: a later owner's value does not refill it.
    player->SetOwnedBoosterAmount("booster_speed", 5);
    EXPECT_EQ(player->GetCurrentBooster(false, amount), booster);
    EXPECT_EQ(amount, 0);
}

TEST(PlayerGroup, AddPlayerRefusesATakenIdAndOnlyItSetsMyPlayer) {
    PlayerWorld w;
    PlayerGroupController group(nullptr, nullptr, nullptr);
    auto seeker = w.Make("s", false);
    auto hider = w.Make("h");
    // A second object with the same id. Being refused must leave the first in place, both in the
    // lookup and as MyPlayer, even though the twin is also offered as this client's player.
    auto twin = w.Make("h");
    EXPECT_TRUE(group.AddPlayer(seeker.get(), false));
    EXPECT_EQ(group.MyPlayer(), nullptr);  // a local flag alone does not make MyPlayer
    EXPECT_TRUE(group.AddPlayer(hider.get(), true));
    PlayerController* first = group.GetPlayer("h");
    EXPECT_FALSE(group.AddPlayer(twin.get(), true));
    EXPECT_EQ(group.GetPlayer("h"), first);
    EXPECT_EQ(group.MyPlayer(), first);
    EXPECT_EQ(group.GetPlayerAmount(), 2);

    // Records go to their own player only; a record for an unknown id is dropped.
    group.Activate();
    group.HandleInput(MovementInputData("h", MovementInputType::Walk, Vector3(1, 0, 0)));
    group.HandleInput(MovementInputData("nobody", MovementInputType::Walk, Vector3(1, 0, 0)));
    EXPECT_EQ(first->MovementStateController()->CurrentState(), MovementInputType::Walk);
    // The seeker was activated too, so its Idle state shows that the record didn't reach it, not
    // that it was unable to walk.
    EXPECT_EQ(group.GetPlayer("s")->MovementStateController()->CurrentState(), MovementInputType::Idle);

    // Deactivating keeps the players able to move once activated again; only the first activation frees them.
    group.Deactivate();
    EXPECT_FALSE(first->IsActivated());
    EXPECT_TRUE(first->IsMovable());
    EXPECT_TRUE(group.RemovePlayer("h"));
    // The second removal finds no such id and reports false. Removing the player must also clear
    // MyPlayer, so the group doesn't go on pointing to one it no longer holds.
    EXPECT_FALSE(group.RemovePlayer("h"));
    EXPECT_EQ(group.MyPlayer(), nullptr);
}

}  // namespace
