/*
 * Runs the scanner, decoy, bloodlust, flashbang and second wind boosters in a small engine world.
 * A use enters the table, an agent is built for it, and the agent's object reaches the action and
 * starts the countdown. ArrivedObject waits for that point and hands the object to the test, which
 * steps frames and reads positions, signs, logs and events. Agent and Call go round the use and
 * give an agent a chosen spawn record or remote call. Long waits are written as seconds times 60
 * frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/effects/ParitclePoolObject.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "game/stage/boosters/BloodlustController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/DecoyController.h"
#include "game/stage/boosters/FlashbangController.h"
#include "game/stage/boosters/IHitboxHandler.h"
#include "game/stage/boosters/IScannerHandler.h"
#include "game/stage/boosters/ScannerController.h"
#include "game/stage/boosters/SecondWindController.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "tests/boosters/BoosterWorld.h"

namespace {

using namespace BoosterTest;
using Booster::BoosterType;
using Hushling::Network::InstantiateBoosterData;
using Hushling::Utilities::Guid;

// Gives null both when the id is not in the table and when the action is of another kind, so
// callers can poll it while a use is starting or ending.
template <class Action>
Action* ActionOf(World& w, const Guid& id) {
    return dynamic_cast<Action*>(w.Boosters().GetAction(id));
}

// Frames until the use's object has reached its action on this client.
template <class Action>
auto* ArrivedObject(World& w, const Guid& id) {
    // An object alone is not enough: the remaining time must be above zero too, which shows that
    // the countdown has begun. A time-out here fails the test without stopping it, so the function
    // can still return null and callers assert on the result.
    EXPECT_TRUE(w.FramesUntil([&] {
        auto* action = ActionOf<Action>(w, id);
        return action != nullptr && action->Object() != nullptr && action->RemainingBoosterTime() > 0;
    })) << w.LogText();
    // Looked up again rather than kept from the wait, because the action may be missing if the
    // wait failed.
    auto* action = ActionOf<Action>(w, id);
    return action != nullptr ? action->Object() : nullptr;
}

// An agent copy made as a single-player spawner makes it, with a network view the room service would add.
Booster::BoosterAgentController* Agent(const InstantiateBoosterData* record, bool withView = false) {
    std::string error;
    auto agentTemplate = Engine::Runtime::Current()->Templates().Get(Booster::BoosterAgentController::AgentTemplateName,
                                                                     &error);
    EXPECT_TRUE(agentTemplate) << error;
    GameObject* made = Engine::Instantiate(*agentTemplate, Vector3(0, 0, 0), Engine::Quaternion::identity);
    auto* agent = made->GetComponent<Booster::BoosterAgentController>();
    // The record is set before a frame has run on the new copy, so it is in place when the agent
    // sets itself up. A null record leaves the agent to find none, which is a case of its own
    // below.
    if (record != nullptr)
        agent->SetBoosterReference(*record);
    if (withView) {
        auto* view = made->AddComponent<Korvel::Platform::Rooms::NetworkViewComponent>();
        // The endpoint is told of its view by hand here. After that, calls dispatched on the view
        // reach the agent's rpc controller.
        agent->GetBoosterRpcController()->OnNetworkInstantiate(view->View());
    }
    return agent;
}

// Makes a call as it would arrive from another client. The actor number is the same for all of
// them, so in these tests acceptance turns on the two sender flags and the argument.
Korvel::Platform::Rooms::RemoteCall Call(const char* method, std::string argument, bool master, bool owner = false) {
    Korvel::Platform::Rooms::RemoteCall call;
    call.method = method;
    call.argument = std::move(argument);
    call.senderActor = 7;
    call.senderIsMaster = master;
    call.senderOwnsView = owner;
    return call;
}

// Something a scanner can scan: it records the calls and answers as told.
class ScanTarget final : public Engine::Component, public Booster::IScannerHandler {
public:
    // Each entry is the on/off flag and the time-out of one call, in order of arrival. The answer
    // decides whether the scanner counts the contact as a catch.
    std::vector<std::pair<bool, float>> calls;
    bool answer = true;
    bool SetTriggerScannerArea(bool isActive, float timeout) override {
        calls.emplace_back(isActive, timeout);
        return answer;
    }
};

// A weapon hit box as a decoy sees it.
class FakeHitbox final : public Engine::Component, public Booster::IHitboxHandler {
public:
    bool activated = false;
    bool IsHitboxActivated() const override { return activated; }
};

TEST(BoosterAgent, ASinglePlayerUseBuildsItsAgentLocallyAtTheUsersPlaceAndStartsItsCountdown) {
    World w;
    PlayerController* seeker = w.Player("s", false, Vector3(1, 0, 2));
    const Guid id = w.Use(seeker, &BoosterType::Scanner, 5);
    auto* scanner = ArrivedObject<Booster::ScannerActionController>(w, id);
    ASSERT_NE(scanner, nullptr);
    Booster::BoosterAgentController* agent = scanner->BoosterAgent();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->transform().position(), Vector3(1, 0, 2));
    EXPECT_TRUE(agent->IsLocalBooster());
    EXPECT_TRUE(agent->GetBoosterRpcController()->IsSetRpcCompleted());
    ASSERT_NE(scanner->BoosterObjectData(), nullptr);
    // The spawn record links the agent back to its use by the action id. A scanner carries no
    // prop, so its sub-item address is empty.
    EXPECT_EQ(scanner->BoosterObjectData()->BoosterActionId, id);
    EXPECT_EQ(scanner->BoosterObjectData()->OwnerId, "s");
    EXPECT_EQ(scanner->BoosterObjectData()->BoosterAssetReferenceAddress, "booster_scanner");
    EXPECT_EQ(scanner->BoosterObjectData()->SubItemAssetReferenceAddress, "");

    // At the end the agent goes with its object.
    Engine::Ref<Booster::BoosterAgentController> live(agent);
    // Six seconds of frames for a five-second use, which leaves a second to spare for the expiry
    // and the destruction that follows it.
    w.Frames(6 * 60);
    EXPECT_FALSE(live);
    EXPECT_EQ(w.Boosters().ActionCount(), 0u);
}

TEST(BoosterAgent, ASpawnRecordThatNamesNoBoosterObjectOrNoPropLeavesTheAgentWithoutAnObject) {
    struct Case {
        const char* name;
        bool hasRecord;
        std::string address, subItem;
        const char* logged;
    };
    // The first four rows fail on the booster address and the last two on the prop. The prop rows
    // use a valid booster address, so nothing but the sub-item can be the cause. A real asset of
    // the wrong sort is refused just like a name that does not exist.
    const std::vector<Case> cases = {
        {"no record", false, "", "", "no readable InstantiateBoosterData"},
        {"unknown address", true, "booster_rocket", "", "\"booster_rocket\" is no booster object"},
        {"a path", true, "../players/PlayerAgent", "", "is no booster object"},
        {"another asset", true, "Photon/Prefabs/Characters/PlayerAgent", "", "is no booster object"},
        {"unknown prop", true, "booster_decoy", "ho_spaceship", "\"ho_spaceship\" is no hiding-object prop"},
        {"a booster as prop", true, "booster_decoy", "booster_scanner", "is no hiding-object prop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        InstantiateBoosterData record(Guid::NewGuid(), "h", c.address, c.subItem);
        auto* agent = Agent(c.hasRecord ? &record : nullptr);
        w.Frames(10);
        // A failed setup is a state of its own: the agent stays without an object and its endpoint
        // never reports completion.
        EXPECT_TRUE(agent->IsSetupFailed());
        EXPECT_EQ(agent->BoosterObject(), nullptr);
        EXPECT_FALSE(agent->GetBoosterRpcController()->IsSetRpcCompleted());
        EXPECT_TRUE(w.Logged(c.logged));
    }
}

TEST(BoosterAgent, CallsBeforeTheEndpointIsReadyAreHeldAndForgedOnesChangeNothing) {
    World w;
    w.Floor(20, 20);
    PlayerController* hider = w.Player("h", true);
    // Thirty seconds keep this use running through the whole test, so a drop in the action count
    // can come only from a remote call.
    const Guid id = w.Use(hider, &BoosterType::Bloodlust, 30);
    ASSERT_NE(ArrivedObject<Booster::BloodlustActionController>(w, id), nullptr);

    // A second decoy agent, not yet started, receives a warning sign and an early end of the bloodlust use.
    InstantiateBoosterData record(Guid::NewGuid(), "h", "booster_decoy", "");
    auto* agent = Agent(&record, true);
    auto* view = agent->gameObject()->GetComponent<Korvel::Platform::Rooms::NetworkViewComponent>();
    using Rpc = Booster::BoosterRpcController;
    // Both calls are dispatched before the new agent has had a frame, so they can only be queued.
    // They come from the master and are therefore applied once the setup finishes.
    view->Dispatch(Call(Rpc::RpcTriggerScannerArea, Hushling::Network::ActiveWarningSignActionData(true, 0).Serialize(),
                        true));
    // This end names a fresh id, so applying it later removes nothing and the bloodlust use is
    // still the one action counted below.
    view->Dispatch(Call(Rpc::RpcDeactivateActionBooster,
                        Hushling::Network::DeactivateBoosterActionData(Guid::NewGuid()).Serialize(), true));
    EXPECT_EQ(agent->GetBoosterRpcController()->PendingCallCount(), 2u);
    ASSERT_TRUE(w.FramesUntil([&] { return agent->IsSetupFinished(); }));
    auto* decoy = dynamic_cast<Booster::DecoyController*>(agent->BoosterObject());
    ASSERT_NE(decoy, nullptr);
    // One held sign was replayed exactly once. Refused calls must leave this count at 1 further
    // down.
    EXPECT_EQ(decoy->TriggerScannerCount(), 1);
    EXPECT_EQ(w.Boosters().ActionCount(), 1u);

    struct Case {
        const char* name;
        const char* method;
        std::string argument;
        bool master, owner;
    };
    // A well-formed end for the use that is really running. It is refused from a plain client and
    // accepted from the owner at the end of the test, so the sender alone makes the difference.
    const std::string end = Hushling::Network::DeactivateBoosterActionData(id).Serialize();
    // The first two rows have good arguments but a sender that is neither master nor owner. The
    // other four come from the master, so they must fail on the argument: the wrong record type,
    // broken JSON, or a time-out that is not a finite number.
    const std::vector<Case> forged = {
        {"end from a plain client", Rpc::RpcDeactivateActionBooster, end, false, false},
        {"sign from a plain client", Rpc::RpcTriggerScannerArea,
         Hushling::Network::ActiveWarningSignActionData(true, 0).Serialize(), false, false},
        {"end as another record", Rpc::RpcDeactivateActionBooster,
         Hushling::Network::ActiveWarningSignActionData(true, 0).Serialize(), true, false},
        {"sign as another record", Rpc::RpcTriggerScannerArea, end, true, false},
        {"no JSON", Rpc::RpcDeactivateActionBooster, "{\"BoosterActionId\": ", true, false},
        {"time-out not finite", Rpc::RpcTriggerScannerArea,
         R"({"$type": "Korvel.Hushling.Network.ActiveWarningSignActionData, HushlingGame", "IsActive": true, "Timeout": "NaN"})",
         true, false},
    };
    const int refusedBefore = agent->GetBoosterRpcController()->RefusedCallCount();
    for (const auto& c : forged) {
        SCOPED_TRACE(c.name);
        view->Dispatch(Call(c.method, c.argument, c.master, c.owner));
    }
    w.Frame();
    // Six calls must add six refusals. Counting them proves that each was turned down, not merely
    // that it happened to have no effect.
    EXPECT_EQ(agent->GetBoosterRpcController()->RefusedCallCount(), refusedBefore + static_cast<int>(forged.size()));
    EXPECT_EQ(decoy->TriggerScannerCount(), 1);
    EXPECT_EQ(w.Boosters().ActionCount(), 1u);
    // The owner's early end of a held use applies; one for an id nobody holds changes nothing.
    view->Dispatch(Call(Rpc::RpcDeactivateActionBooster,
                        Hushling::Network::DeactivateBoosterActionData(Guid::NewGuid()).Serialize(), false, true));
    EXPECT_EQ(w.Boosters().ActionCount(), 1u);
    // The sender owns the view but is not the master, which is enough for an early end.
    view->Dispatch(Call(Rpc::RpcDeactivateActionBooster, end, false, true));
    EXPECT_EQ(w.Boosters().ActionCount(), 0u);
}

TEST(Scanner, WhatEntersGetsItsSignAtOnceWhatLeavesKeepsItForTheTimeoutAndACatchSucceeds) {
    for (const bool catches : {true, false}) {
        SCOPED_TRACE(catches ? "catches" : "catches nobody");
        World w(R"({"game_info": {"warning_sign_timeout": 5}})");
        GameObject* target = GameObject::Create("Target");
        target->SetTag("Player");
        // Twenty units away is outside the scanner's area and one unit is inside. The test moves
        // the target between the two places to make it enter and leave.
        target->transform().SetPosition(Vector3(20, 0, 0));
        auto* capsule = target->AddComponent<Engine::CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.6f);
        auto* scan = target->AddComponent<ScanTarget>();
        scan->answer = catches;
        const Guid id = w.Use(w.Player("s", false), &BoosterType::Scanner, 10);
        auto* scanner = ArrivedObject<Booster::ScannerActionController>(w, id);
        ASSERT_NE(scanner, nullptr);
        EXPECT_EQ(scanner->PlayedSounds(), std::vector<std::string>{"SFX_Mockup_BoosterUse"});
        // The sonar sound follows the use sound after about a second: it has not played after 50
        // frames and has after 62.
        w.Frames(50);
        EXPECT_EQ(scanner->PlayedSounds().size(), 1u);
        w.Frames(12);
        EXPECT_EQ(scanner->PlayedSounds(), (std::vector<std::string>{"SFX_Mockup_BoosterUse", "SFX_Mockup_RadarSonar"}));

        target->transform().SetPosition(Vector3(1, 0, 0));
        w.Frames(3);
        target->transform().SetPosition(Vector3(20, 0, 0));
        w.Frames(3);
        // Entering switches the sign on with time-out 0, and leaving switches it off with the 5 s
        // from the configured warning_sign_timeout.
        EXPECT_EQ(scan->calls, (std::vector<std::pair<bool, float>>{{true, 0.0f}, {false, 5.0f}}));
        // The target is touched in both rounds. Its answer alone decides whether the use is a
        // success.
        EXPECT_EQ(ActionOf<Booster::ScannerActionController>(w, id)->IsSuccess(), catches);
        // Still inside at the end: released with the time-out.
        target->transform().SetPosition(Vector3(1, 0, 0));
        w.Frames(10 * 60);
        EXPECT_EQ(scan->calls.back(), std::make_pair(false, 5.0f));
        // The four calls are enter, leave, enter again, and the release made when the scanner ends
        // with the target still inside.
        EXPECT_EQ(scan->calls.size(), 4u);
        EXPECT_EQ(w.Boosters().ActionCount(), 0u);
    }
}

TEST(SecondWind, TheRandomPointLiesBetweenTheCornersAndWithoutAMeshPointNothingChangesButTheEndsReset) {
    World w;
    auto* secondWind = GameObject::Create("SecondWind")->AddComponent<Booster::SecondWindController>();
    for (int i = 0; i < 200; ++i) {
        // The point is drawn at random, so 200 draws are checked against the range: x from -50 to
        // 10, z from -10 to 30, and y exactly 0.
        const Vector3 p = secondWind->RandomCornerPoint();
        EXPECT_TRUE(p.x >= -50 && p.x <= 10 && p.z >= -10 && p.z <= 30 && p.y == 0) << p.x << " " << p.z;
    }
    // No navigation mesh: no teleport, no speed change; the end still resets the status.
    PlayerController* hider = w.Player("h", true, Vector3(3, 0, 3));
    // Set by the test so that the reset at the end can be seen; while the use waits without a mesh
    // the flag must stay as it is.
    hider->GetStatusController()->SetImmortal(true);
    const Guid id = w.Use(hider, &BoosterType::SecondWind, 2);
    auto* object = ArrivedObject<Booster::SecondWindActionController>(w, id);
    ASSERT_NE(object, nullptr);
    w.Frames(30);
    EXPECT_FALSE(object->HasTeleported());
    EXPECT_EQ(hider->Position(), Vector3(3, 0, 3));
    EXPECT_TRUE(hider->GetStatusController()->IsImmortal());
    EXPECT_EQ(hider->GetStatusController()->InjuredSpeedMultiplier(), 1.0f);
    // The use counts as a success although no teleport took place.
    EXPECT_TRUE(ActionOf<Booster::SecondWindActionController>(w, id)->IsSuccess());
    // With the 30 frames above this makes 3.5 s, past the end of the two-second use.
    w.Frames(3 * 60);
    EXPECT_FALSE(hider->GetStatusController()->IsImmortal());
}

TEST(SecondWind, TheUserLandsOnTheMeshAndTheSpeedFactorAppliesAlsoWhenHeldAwayFromThePoint) {
    for (const bool heldAway : {false, true}) {
        SCOPED_TRACE(heldAway ? "held away" : "arrives");
        World w(R"({"action_config": {"injured_speed_rate": 0.4}})");
        w.Floor(130, 90);
        PlayerController* hider = w.Player("h", true, Vector3(0, 0, 0));
        hider->GetStatusController()->SetImmortal(true);
        int frames = 0;
        const Guid id = w.Use(hider, &BoosterType::SecondWind, 6);
        auto* object = ArrivedObject<Booster::SecondWindActionController>(w, id);
        ASSERT_NE(object, nullptr);
        // The replacement step puts the user back at (70, 0, 70) in each frame, far from any point
        // the booster can draw. It must go on calling UpdateLogic, or the table would stand still
        // and the use would never get further.
        if (heldAway)
            w.driver->step = [&] {
                ++frames;
                hider->SetPosition(Vector3(70, 0, 70));
                w.Boosters().UpdateLogic();
            };
        ASSERT_TRUE(w.FramesUntil([&] { return object->HasTeleported(); }, 2 * 60));
        if (!heldAway) {
            const Vector3 at = hider->Position();
            // The ten units of slack on each side allow for the user landing on a mesh point near
            // the drawn one and not on the drawn point itself.
            EXPECT_TRUE(at.x >= -50 - 10 && at.x <= 10 + 10 && at.z >= -10 - 10 && at.z <= 30 + 10);
            EXPECT_NEAR(at.y, 0.0f, 0.3f);
        } else {
            // While the user is held away, the teleport is not taken as done at once: at least 55
            // frames pass, about a second, before the booster goes on regardless of the arrival.
            EXPECT_GE(frames, 55);
        }
        // Finishing the teleport lifts the immortality and applies the configured rate of 0.4, in
        // both rounds.
        EXPECT_FALSE(hider->GetStatusController()->IsImmortal());
        EXPECT_FLOAT_EQ(hider->GetStatusController()->InjuredSpeedMultiplier(), 0.4f);
        // Puts the plain step back, which ends the hold and drops the references to this round's
        // locals. Seven seconds then outlast the six-second use, and the factor returns to 1.
        w.driver->step = [&] { w.Boosters().UpdateLogic(); };
        w.Frames(7 * 60);
        EXPECT_EQ(hider->GetStatusController()->InjuredSpeedMultiplier(), 1.0f);
    }
}

TEST(Bloodlust, TheTraceCarriesTheSpawnRecordsOwnIdSoTwoUsesOfOnePlayerTraceApart) {
    World w;
    PlayerController* seeker = w.Player("s", false);
    const Guid first = w.Use(seeker, &BoosterType::Bloodlust, 8);
    const Guid second = w.Use(seeker, &BoosterType::Bloodlust, 8);
    auto* a = ArrivedObject<Booster::BloodlustActionController>(w, first);
    auto* b = ArrivedObject<Booster::BloodlustActionController>(w, second);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->OwnerId(), "s");
    // The source id comes from the spawn record's own ID, not from the action id it also carries.
    // The owner id could not tell the two uses apart, as both belong to "s".
    EXPECT_EQ(a->SourceId(), a->BoosterObjectData()->ID.ToString());
    EXPECT_NE(a->SourceId(), first.ToString());
    EXPECT_NE(a->SourceId(), b->SourceId());
    // No target exists in this world, so a bloodlust use is a success without hitting anybody.
    EXPECT_TRUE(ActionOf<Booster::BloodlustActionController>(w, first)->IsSuccess());
}

TEST(Flashbang, TheMasterBlindsTheSeekersAndGhostsInSightOnly) {
    struct Case {
        const char* id;
        bool ghost, blocked, blinded;
    };
    // A seeker or a ghost is blinded when in sight and spared behind the wall. A hider is spared
    // either way, so its two rows show that the team is checked apart from the line of sight.
    const std::vector<Case> cases = {
        {"s", false, false, true}, {"s", false, true, false}, {"r", true, false, true},
        {"r", true, true, false},  {"h", false, false, false}, {"h", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.ghost ? " ghost" : "") + (c.blocked ? " behind a wall" : " in sight"));
        World w;
        if (c.ghost) {
            // A ghost is set up here as a player who is a seeker now and was a hider before, so
            // both tables are needed.
            Hushling::Team::PlayerTeamTable now, before;
            now.Set(c.id, Hushling::Team::PlayerTeam::Seeker);
            before.Set(c.id, Hushling::Team::PlayerTeam::Hider);
            w.teams.AssignTeam(now, before);
        }
        PlayerController* target = w.Player(c.id, false, Vector3(0, 0, 3));
        if (c.blocked) {
            GameObject* wall = GameObject::Create("Wall");
            wall->SetTag("Obstacle");
            // The wall stands halfway between the user at z = 0 and the target at z = 3. Its size
            // of 3 centred at 0.75 covers heights from -0.75 to 2.25.
            wall->transform().SetPosition(Vector3(0, 0.75f, 1.5f));
            wall->AddComponent<Engine::BoxCollider>()->SetSize(Vector3(3, 3, 0.2f));
        }
        // The user must be someone other than the target. Building a std::string makes this a
        // comparison of text and not of two pointers.
        PlayerController* user = w.Player(c.id == std::string("h") ? "r" : "h", true, Vector3(0, 0, 0));
        const Guid id = w.Use(user, &BoosterType::Flashbang, 3);
        auto* flashbang = ArrivedObject<Booster::FlashbangActionController>(w, id);
        ASSERT_NE(flashbang, nullptr);
        ASSERT_TRUE(w.FramesUntil([&] { return flashbang->IsFlashbangExploded(); }));
        EXPECT_EQ(flashbang->Targets().size(), c.blinded ? 1u : 0u);
        if (c.blinded) {
            EXPECT_EQ(flashbang->Targets()[0].Get(), target);
        }
    }
}

TEST(Decoy, TheWalkTurnsAsTheTableSaysOnASeededRandom) {
    struct Case {
        const char* name;
        bool mesh, moved;
        const char* expected;  // "ahead", "back", "side"
    };
    // Being stuck takes precedence: the decoy turns back whether or not a path exists. The random
    // side turn is left for the case where it has moved but finds no path.
    const std::vector<Case> cases = {
        {"path, moved", true, true, "ahead"},
        {"path, stuck", true, false, "back"},
        {"no path, moved", false, true, "side"},
        {"no path, stuck", false, false, "back"},
    };
    for (const auto& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            World w;
            if (c.mesh)
                w.Floor(20, 20);
            GameObject* body = GameObject::Create("Decoy");
            body->transform().SetPosition(c.mesh ? Vector3(0, 0, 0) : Vector3(100, 0, 100));
            auto* agent = body->AddComponent<Korvel::Platform::Navigation::NavMeshAgent>();
            w.Frame();
            Booster::DecoyMovementController walk(agent, &body->transform(), nullptr, 2.0f, 0.1f);
            // Movement is judged against the previous position: one unit away counts as moved, the
            // same place as stuck.
            walk.SetPreviousPosition(c.moved ? body->transform().position() + Vector3(1, 0, 0)
                                             : body->transform().position());
            w.runtime.Random().Seed(seed);
            // A twin generator with the same seed foretells the draw. Range(0, 2) gives 0 or 1,
            // and 0 means right. The seeding comes directly before CalculatePath, since any other
            // draw in between would put the two out of step.
            Engine::RandomSource same(seed);
            const bool right = same.Range(0, 2) == 0;
            walk.CalculatePath();
            const Vector3 forward = body->transform().forward();
            Vector3 want = forward;
            if (std::string(c.expected) == "back")
                want = forward * -1.0f;
            else if (std::string(c.expected) == "side")
                want = right ? body->transform().right() : body->transform().right() * -1.0f;
            // Despite its name, what MoveToPosition returns is compared with a direction and not
            // with a place.
            EXPECT_EQ(walk.MoveToPosition(), want);
        }
    }
}

TEST(Decoy, AHitEndsItAsASuccessWhereverItWalksAndExpiryDoesNot) {
    for (const bool hit : {true, false}) {
        SCOPED_TRACE(hit ? "hit" : "expires");
        World w;
        w.Floor(40, 40);
        PlayerController* hider = w.Player("h", true, Vector3(0, 0, 0));
        const Guid id = w.Use(hider, &BoosterType::Decoy, 2);
        auto* decoy = ArrivedObject<Booster::DecoyActionController>(w, id);
        ASSERT_NE(decoy, nullptr);
        EXPECT_EQ(decoy->GetID(), id.ToString());
        EXPECT_TRUE(decoy->IsActivated());
        const Vector3 start = decoy->GetPosition();
        w.Frames(20);
        EXPECT_GT(Vector3::Distance(decoy->GetPosition(), start), 0.2f);
        // The reference is taken while the decoy is still alive, as the decoy itself cannot be
        // asked once the use has ended.
        Engine::Ref<Booster::BoosterAgentController> agent(decoy->BoosterAgent());
        if (hit) {
            GameObject* box = GameObject::Create("HitBox");
            box->SetTag("HitBox");
            box->transform().SetPosition(decoy->GetPosition());
            auto* trigger = box->AddComponent<Engine::BoxCollider>();
            trigger->SetSize(Vector3(3, 3, 3));
            // The box is a trigger with the hit-box tag and an activated handler on the same
            // object, placed round the decoy so that they overlap at once.
            trigger->SetIsTrigger(true);
            box->AddComponent<FakeHitbox>()->activated = true;
        }
        // On a hit, 20 + 10 frames are far short of the two-second use, so the end cannot be an
        // expiry. Without a hit, 20 + 180 frames are well past it.
        w.Frames(hit ? 10 : 3 * 60);
        EXPECT_EQ(w.Boosters().ActionCount(), 0u);
        EXPECT_FALSE(agent);
        // Asserted and not merely expected, because back() on an empty list is undefined.
        ASSERT_FALSE(w.analytics->SentEvents().empty());
        EXPECT_NE(w.analytics->SentEvents().back().find(hit ? "isSuccess=true" : "isSuccess=false"),
                  std::string::npos);
    }
}

TEST(Decoy, OverlappingScannerAreasKeepTheSignUntilTheLastIsLeftAndItGoesAfterTheTimeout) {
    World w;
    w.Floor(40, 40);
    const Guid id = w.Use(w.Player("h", true), &BoosterType::Decoy, 30);
    auto* decoy = ArrivedObject<Booster::DecoyActionController>(w, id);
    ASSERT_NE(decoy, nullptr);
    EXPECT_FALSE(decoy->IsWarningSignShown());
    // Two areas are entered, so the count stands at 2 and the sign has to wait for two exits.
    decoy->TriggerScannerArea(true, 0);
    decoy->TriggerScannerArea(true, 0);
    w.Frames(2);
    EXPECT_EQ(decoy->TriggerScannerCount(), 2);
    EXPECT_TRUE(decoy->IsWarningSignShown());
    decoy->TriggerScannerArea(false, 5);
    // Six seconds are longer than the time-out given with the first exit. The sign stays, as one
    // area is still entered and no hiding may be under way.
    w.Frames(6 * 60);
    EXPECT_TRUE(decoy->IsWarningSignShown());
    decoy->TriggerScannerArea(false, 5);
    // After the last exit the sign is still up at 240 frames and gone at 302, which brackets the
    // five-second time-out at 300.
    w.Frames(4 * 60);
    EXPECT_TRUE(decoy->IsWarningSignShown());
    w.Frames(62);
    EXPECT_FALSE(decoy->IsWarningSignShown());
    // A catch through the scanner's call always answers yes.
    EXPECT_TRUE(decoy->SetTriggerScannerArea(true, 0));
}

// The rented smoke copies now.
std::vector<Vector3> SmokeCopies() {
    // Pooled copies stay in the scene after use, so the rented flag picks out the ones now
    // playing. rfind with position 0 tests whether the name begins with "Smoke".
    std::vector<Vector3> at;
    for (auto* effect : Engine::Runtime::Current()->FindObjectsOfType<Hushling::Effects::ParitclePoolObject>())
        if (effect->IsRented() && effect->OriginalName().rfind("Smoke", 0) == 0)
            at.push_back(effect->transform().position());
    return at;
}

bool HasCopyAt(const std::vector<Vector3>& copies, const Vector3& where) {
    for (const auto& at : copies)
        if (Vector3::Distance(at, where) < 0.01f)
            return true;
    return false;
}

TEST(BoosterObject, TheScannerAndTheDecoyPuffSmokeWhereTheyAppearAndWhereTheyGoAndTheOthersNone) {
    struct Case {
        const BoosterType* type;
        bool smoke;
    };
    for (const Case& c : {Case{&BoosterType::Scanner, true}, Case{&BoosterType::Decoy, true},
                          Case{&BoosterType::Bloodlust, false}, Case{&BoosterType::Flashbang, false},
                          Case{&BoosterType::SecondWind, false}}) {
        SCOPED_TRACE(std::string(c.type->ShortName()));
        World w;
        w.Floor(40, 40);
        const Guid id = w.Use(w.Player("h", true, Vector3(3, 0, 4)), c.type, 1.5f);
        Engine::Ref<Booster::BoosterAgentController> agent;
        // The kinds have different object classes, so the agent is found through their common
        // base. The wait ends once both the action and the agent exist.
        ASSERT_TRUE(w.FramesUntil([&] {
            if (auto* object = w.runtime.FindObjectOfType<Booster::BaseBoosterObjectController>())
                agent.Reset(object->BoosterAgent());
            return w.Boosters().GetAction(id) != nullptr && static_cast<bool>(agent);
        }));
        const Vector3 appeared = agent->transform().position();
        // The template loads within a few frames.
        EXPECT_EQ(w.FramesUntil([&] { return HasCopyAt(SmokeCopies(), appeared); }, 10), c.smoke);
        // The decoy walks off: its second puff is where it last stood.
        Vector3 last = appeared;
        // The place is noted again in each frame while the agent lives, so that after it is gone
        // `last` still holds where it was seen last.
        ASSERT_TRUE(w.FramesUntil([&] {
            if (agent)
                last = agent->transform().position();
            return !agent;
        }));
        EXPECT_EQ(w.FramesUntil([&] { return HasCopyAt(SmokeCopies(), last); }, 10), c.smoke);
        if (c.type == &BoosterType::Decoy)
            EXPECT_GT(Vector3::Distance(last, appeared), 0.2f);
        // Each puff plays out and goes back to its pool.
        w.Frames(3 * 60);
        EXPECT_TRUE(SmokeCopies().empty());
    }
}

TEST(BoosterObject, AnObjectThatGoesWithItsEndedMatchPuffsNoSmoke) {
    World w;
    const Guid id = w.Use(w.Player("s", false), &BoosterType::Scanner, 30);
    auto* scanner = ArrivedObject<Booster::ScannerActionController>(w, id);
    ASSERT_NE(scanner, nullptr);
    // The puff from the scanner's appearance has to play out first, or it would be mistaken for
    // one made at the end.
    w.Frames(3 * 60);
    ASSERT_TRUE(SmokeCopies().empty());
    Engine::Ref<Booster::BoosterAgentController> agent(scanner->BoosterAgent());
    // The order is the point of this test: driving stops, the gameplay object goes, a frame
    // passes, and the agent is destroyed after that. The use still had most of its 30 s left, so
    // the end is neither an expiry nor an early end.
    w.drive = false;
    Engine::Object::Destroy(w.gameplay->gameObject());
    w.Frame();
    Engine::Object::Destroy(agent->gameObject());
    w.Frames(3);
    EXPECT_FALSE(agent);
    EXPECT_TRUE(SmokeCopies().empty());
}

TEST(BoosterAgent, AScannerIsDroppedOnTheMeshNearTheCharactersDropPointElseAtTheUsersFeet) {
    for (const bool mesh : {true, false}) {
        SCOPED_TRACE(mesh ? "a mesh near the drop point" : "no mesh");
        World w;
        if (mesh)
            w.Floor(40, 40);
        auto making = w.assets.Instantiate("(Player)BasePlayer01");
        // The character is made asynchronously, so its result may be read only after the frames
        // have completed it.
        ASSERT_TRUE(w.FramesUntil([&] { return making.IsCompleted(); }));
        GameObject* character = making.Result().Get();
        ASSERT_NE(character, nullptr);
        auto* seeker = character->GetComponent<PlayerController>();
        seeker->InitWithoutAgent("s", false, &w.teams, w.gameplay);
        // Facing +x: the drop point in front of the feet lies on the x axis.
        seeker->SetPositionAndRotation(Vector3(5, 0, 5), Engine::Quaternion::Euler(0, 90, 0));
        w.Frame();
        const Guid id = w.Use(seeker, &BoosterType::Scanner, 5);
        auto* scanner = ArrivedObject<Booster::ScannerActionController>(w, id);
        ASSERT_NE(scanner, nullptr);
        const Vector3 at = scanner->BoosterAgent()->transform().position();
        if (mesh) {
            // The user stands at x = 5 and the scanner lies at x = 6.2 with z unchanged, so the
            // drop point is 1.2 units ahead of the feet.
            EXPECT_NEAR(at.x, 6.2f, 0.05f);
            EXPECT_NEAR(at.z, 5.0f, 0.05f);
            EXPECT_NEAR(at.y, 0.0f, 0.2f);
        } else {
            // Without a mesh the place is the user's own position exactly, so no tolerance is
            // needed.
            EXPECT_EQ(at, Vector3(5, 0, 5));
        }
    }
}

TEST(Decoy, APropThatFailsToLoadLeavesTheDecoyBareAndTheRestGoesOn) {
    // The only hiding object the game data knows has no template in the catalogue.
    World w(R"({"hiding_object_data": {"ho_lost": {"id": "ho_lost", "asset_name": "LostThing", "icon_name": "LostThing",
                                                   "localization_name": "hiding-object/lost", "active": true}}})");
    w.Floor(40, 40);
    // Setup comes before the use, so the hiding object from the game data is known when the decoy
    // picks its prop.
    w.gameplay->GetHidingObjectController()->Setup();
    const Guid id = w.Use(w.Player("h", true), &BoosterType::Decoy, 5);
    auto* decoy = ArrivedObject<Booster::DecoyActionController>(w, id);
    ASSERT_NE(decoy, nullptr);
    ASSERT_NE(decoy->BoosterObjectData(), nullptr);
    // The spawn record does name a prop, so the missing one below comes from loading and not from
    // the choice. The logged name "ho_lostthing" follows the asset name "LostThing" in lower case,
    // not the id "ho_lost".
    EXPECT_FALSE(decoy->BoosterObjectData()->SubItemAssetReferenceAddress.empty());
    EXPECT_EQ(decoy->Prop(), nullptr);
    EXPECT_TRUE(w.Logged("the prop \"ho_lostthing\" could not be made"));
    EXPECT_TRUE(decoy->IsActivated());
    const Vector3 start = decoy->GetPosition();
    w.Frames(20);
    // Walking does not depend on the prop: the bare decoy covers more than 0.2 units in 20 frames.
    EXPECT_GT(Vector3::Distance(decoy->GetPosition(), start), 0.2f);
}

}  // namespace
