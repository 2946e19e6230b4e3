/*
 * Checks how the controller picks a handler for a mode, and how the single-player handler applies
 * what is published to it. With no network in between, a record goes from the publishing call
 * straight to the action events, and the tests read the result from an event log or a subscriber.
 * They also cover input that must be dropped, the loading barrier that turns published steps into
 * condition flags, and a handler removed while it is still applying records. Nearly all of them
 * select a mode first, because there is no handler before that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/mode/SinglePlayerModeController.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "tests/core/CoreTestSupport.h"

using namespace Korvel::Hushling::GameMode;
using Korvel::Hushling::Stage::StageGeneratorObjective;
namespace Engine = Korvel::Engine;

namespace {

const std::string kState(GameModeConfig::ChangeGameplayStateKey);
const std::string kLoad(GameModeConfig::LoadGameplayAssetsCompletedKey);

// One runtime with the shared routine runner and a game-mode controller whose barrier may run.
struct SingleWorld {
    // Declared before the controller, so it is destroyed after it and the runtime outlives
    // everything the controller holds.
    CoreTest::World world;
    bool gameplayRunning = true;
    std::unique_ptr<GameModeController> controller;

    SingleWorld() {
        Engine::GameObject::Create("CoroutineHelper")->AddComponent<Korvel::Hushling::Utilities::CoroutineHelper>();
        controller = std::make_unique<GameModeController>();
        // Reads the member through `this` on each query, so a test can flip gameplayRunning later
        // and the barrier sees the change.
        controller->SetGameplayStateQuery([this] { return gameplayRunning; });
    }
    BasePlayerModeController& Handler() { return *controller->GameModeHandler(); }
};

// Steps are cumulative: step 3 sets the stage, stage data and team flags and leaves the character
// and all-assets flags false. Step 0 sets none.
LoadGameplayAssetsCompletedActionData LoadStep(std::int32_t step, float now) {
    LoadGameplayAssetsCompletedActionData load(NewRecord{}, now, step);
    load.IsLoadStageCompleted = step >= 1;
    load.IsLoadStageDataCompleted = step >= 2;
    load.IsLoadTeamCompleted = step >= 3;
    load.IsLoadCharacterCompleted = step >= 4;
    load.IsLoadAllAssetsCompleted = step >= 5;
    return load;
}

TEST(GameModeController, ModeFlagsDecideTheHandlerAndTheMaster) {
    SingleWorld w;
    GameModeController& c = *w.controller;
    EXPECT_EQ(c.CurrentMode(), GameModes::None);
    EXPECT_TRUE(c.IsSinglePlayerMode()) << "no mode counts as single player";
    EXPECT_TRUE(c.IsMasterClient());
    EXPECT_EQ(c.GameModeHandler(), nullptr);
    // Starts at -1 so that the zero checked below must have been written by the failed call.
    float time = -1;
    EXPECT_FALSE(c.TryGetGameplayTime(time));
    EXPECT_EQ(time, 0.0f);
    w.world.Frames(3, 0.5);
    EXPECT_TRUE(c.TryGetGameTime(time));
    EXPECT_GT(time, 0.0f);
    EXPECT_EQ(time, Engine::Time::time()) << "without a handler or a connection: the engine's time";
    EXPECT_NE(c.NetworkManager(), nullptr);
    EXPECT_NE(w.world.runtime.FindGameObject("PhotonGameNetworkManager"), nullptr);

    struct Case {
        int mode;
        bool single;
        bool multi;
    };
    // The numbers combine as bits. 11 is 8 + 2 + 1, all single-player modes, and still counts as
    // single; 12 is 8 + 4, which mixes a single-player mode with the multiplayer one and counts as
    // neither.
    const Case cases[] = {{0, true, false}, {1, true, false},  {2, true, false},  {4, false, true},
                          {8, true, false}, {11, true, false}, {12, false, false}};
    for (const Case& m : cases) {
        c.SelectMode(static_cast<GameModes>(m.mode));
        EXPECT_EQ(c.IsSinglePlayerMode(), m.single) << m.mode;
        EXPECT_EQ(c.IsMultiPlayerMode(), m.multi) << m.mode;
        // The cast gives null for any other handler type, so mode 12 must not receive the
        // single-player handler either.
        bool isSingleHandler = dynamic_cast<SinglePlayerModeController*>(c.GameModeHandler()) != nullptr;
        EXPECT_EQ(isSingleHandler, m.single) << m.mode;
        if (!m.single) {
            EXPECT_FALSE(c.IsMasterClient()) << m.mode << ": not in a room";
        }
        // Holds even for 12, which is neither single nor multiplayer, while the same call failed
        // above when there was no handler.
        EXPECT_TRUE(c.TryGetGameplayTime(time)) << m.mode;
    }
    c.ClearMode();
    EXPECT_EQ(c.GameModeHandler(), nullptr);
    // 12 is the last row of the table, so reordering or extending the table changes this
    // expectation.
    EXPECT_EQ(c.CurrentMode(), static_cast<GameModes>(12)) << "clearing drops the handler, not the mode";
}

TEST(SinglePlayerMode, AppliesPublishedRecordsInsideThePublishingCallReentrantly) {
    SingleWorld w;
    w.controller->SelectMode(GameModes::Story);
    ProtocolTest::EventLog log(w.controller->ActionEvents());
    std::vector<std::string> order;
    auto& events = w.controller->ActionEvents();
    // The address of `order` is the subscription's key; the same address removes it at the end of
    // the test.
    events.GameplayStateChanged.Subscribe(&order, [&](const ChangeGameplayStateActionData& r) {
        order.push_back("enter " + std::to_string(r.StateType));
        if (r.StateType == 1) {
            // A state whose entry asks for the next state: applied inside this entry.
            w.Handler().SetRoomProperty(kState, ChangeGameplayStateActionData(NewRecord{}, 2, 5.0f));
            order.push_back("entry of 1 done");
        }
    });
    // Publishing state 1 enters 1, whose subscriber publishes state 2 before it returns. State 2
    // is therefore entered in full before "entry of 1 done", and the outer call returns last. A
    // queued implementation would give a different order.
    w.Handler().SetRoomProperty(kState, ChangeGameplayStateActionData(NewRecord{}, 1, 0.0f));
    order.push_back("publish returned");
    EXPECT_EQ(order, (std::vector<std::string>{"enter 1", "enter 2", "entry of 1 done", "publish returned"}));

    // Drops what the state changes logged, so the size check below counts just the four records
    // that follow.
    log.lines.clear();
    StageGeneratorObjective layout;
    layout.AreaDataList.resize(2);
    ClueActionData clue(NewRecord{});
    clue.OwnerId = "p1";
    GenerateStageActionData stage(NewRecord{}, layout);
    EXPECT_TRUE(w.Handler().BroadcastEvent(GameModeConfig::GenerateStageActionCode, &stage));
    EXPECT_TRUE(w.Handler().BroadcastEvent(GameModeConfig::ClueActionCode, &clue));
    w.Handler().SetRoomProperty(GameModeConfig::VerifyHidingObjectKey, VerifyHidingObjectActionData(NewRecord{}, 3));
    StartGameplayActionData start(NewRecord{}, &StageId::Stage3);
    EXPECT_TRUE(w.Handler().BroadcastEvent(GameModeConfig::StartGameplayCode, &start));
    ASSERT_EQ(log.lines.size(), 4u);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the line may vary.
    EXPECT_EQ(log.lines[0].rfind("layout 2 areas", 0), 0u);
    EXPECT_EQ(log.lines[1].rfind("clue p1 from 0 (master)", 0), 0u);
    EXPECT_EQ(log.lines[2].rfind("verify 3", 0), 0u);
    EXPECT_EQ(log.lines[3].rfind("start stage3", 0), 0u);
    // The subscriber captures `order`, which is destroyed before the controller, so it must be
    // removed while both exist.
    events.GameplayStateChanged.Unsubscribe(&order);
}

TEST(SinglePlayerMode, DropsWhatNoClientWouldApply) {
    SingleWorld w;
    w.controller->SelectMode(GameModes::Sandbox);
    ProtocolTest::EventLog log(w.controller->ActionEvents());
    // A well-formed record, so where it is dropped below the cause is the code, key or route it
    // came by, not its content.
    ChangeGameplayStateActionData change(NewRecord{}, 1, 0);
    AssignTeamActionData teams(NewRecord{}, {}, std::nullopt);
    // A true result does not mean that anything was applied; the empty log further down is what
    // proves the drop.
    for (std::uint8_t code : {0, 101, 199, 200, 255})
        EXPECT_TRUE(w.Handler().BroadcastEvent(code, &change)) << "codes without a row are ignored: " << int(code);
    EXPECT_TRUE(w.Handler().BroadcastEvent(GameModeConfig::GenerateStageActionCode, nullptr)) << "no content";
    EXPECT_TRUE(w.Handler().BroadcastEvent(GameModeConfig::StartGameplayCode, &change)) << "not its record";
    w.Handler().SetRoomProperty(kState, teams);          // not the key's record
    w.Handler().SetPlayerProperty(kState, change);       // a master record as a player property
    w.Handler().SetRoomProperty("RoomInfo", change);     // a key of the room controller
    w.Handler().SetRoomProperty(kLoad, LoadStep(1, 0));  // the barrier's record as a room property
    ActionProperties cleared;
    cleared.Set(kState, nullptr);
    w.Handler().SetRoomProperties(cleared);  // a null value
    // The streamed message is evaluated only on failure, so front() is not called on an empty list
    // when the check passes.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_FALSE(w.Handler().GetCondition().IsLoadStageCompleted());

    EXPECT_FALSE(w.Handler().GetRoomProperty(kState).has_value());
    EXPECT_FALSE(w.Handler().GetPlayerProperty(kLoad).has_value());
    EXPECT_FALSE(w.Handler().LeaveRoom());
    w.Handler().Disconnect();
}

TEST(SinglePlayerMode, BarrierCompletesEachPublishedStepAtOnceWhileInGameplay) {
    SingleWorld w;
    w.controller->SelectMode(GameModes::Story);
    // Held by reference across the publishes, so the later checks read the handler's live flags
    // rather than a snapshot.
    const IGameModeConditionViewer& condition = w.Handler().GetCondition();

    w.gameplayRunning = false;
    w.Handler().SetPlayerProperty(kLoad, LoadStep(1, 0));
    EXPECT_FALSE(condition.IsLoadStageCompleted()) << "the barrier runs only in the gameplay state";

    w.gameplayRunning = true;
    // Same step as before, published again now that the query answers true, so the gameplay state
    // is the one thing that differs.
    w.Handler().SetPlayerProperty(kLoad, LoadStep(1, 0));
    EXPECT_TRUE(condition.IsLoadStageCompleted()) << "before the publish returns";
    EXPECT_FALSE(condition.IsLoadStageDataCompleted()) << "steps not reached yet stay false";
    // One flag of five is set, so the routine keeps waiting for the remaining steps.
    EXPECT_TRUE(w.Handler().IsBarrierRunning());
    for (std::int32_t step = 2; step <= 5; ++step)
        w.Handler().SetPlayerProperty(kLoad, LoadStep(step, 0));
    EXPECT_TRUE(condition.IsLoadAllAssetsCompleted());
    EXPECT_TRUE(condition.IsLoadTeamCompleted());
    EXPECT_FALSE(w.Handler().IsBarrierRunning()) << "the routine ends once every flag is set";
}

TEST(SinglePlayerMode, ClearingTheModeFromInsideItsOwnApplyIsSafe) {
    SingleWorld w;
    w.controller->SelectMode(GameModes::Story);
    ProtocolTest::EventLog log(w.controller->ActionEvents());
    auto& events = w.controller->ActionEvents();
    // Removes the handler while that handler is still inside SetRoomProperties, with a second
    // record left to apply.
    events.GameplayStateChanged.Subscribe(&w, [&](const ChangeGameplayStateActionData&) { w.controller->ClearMode(); });
    ChangeGameplayStateActionData change(NewRecord{}, 9, 0);
    VerifyHidingObjectActionData verify(NewRecord{}, 3);
    ActionProperties both;
    // Both records are valid, so the verify record can be absent from the log only because the
    // handler stopped after the state change.
    both.Set(kState, &change);
    both.Set(std::string(GameModeConfig::VerifyHidingObjectKey), &verify);
    // Kept as a raw pointer because the controller no longer returns this handler after the call.
    // It must not be used once the frames below have run.
    BasePlayerModeController* handler = w.controller->GameModeHandler();
    handler->SetRoomProperties(both);
    EXPECT_EQ(w.controller->GameModeHandler(), nullptr);
    ASSERT_EQ(log.lines.size(), 1u) << "a disposed handler applies nothing more";
    EXPECT_EQ(log.lines[0].rfind("state 9", 0), 0u);
    w.world.Frames(2);  // the dropped handler is freed here
    events.GameplayStateChanged.Unsubscribe(&w);
}

}  // namespace
