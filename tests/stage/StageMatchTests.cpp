// The stage inside single-player matches started the way the game starts one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/stage/controller/SpawnPointController.h"
#include "game/stage/controller/StageController.h"
#include "game/stage/generator/StageGenerator.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/TemplateLibrary.h"
#include "tests/gameplay/StageTestSupport.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace StageTest;
using namespace Korvel::Hushling;
using ::Korvel::Utilities::SharedContext;
using State::GameplayState;

// Minimum counts that "me" and "bot" just meet, and phases of 1 so that a match reaches Result
// within the frames a test waits for.
constexpr const char* kShortMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0},
  "gameplay_phase_config": {"phase_pre_day1": 1, "phase_play_day1": 1, "phase_pre_night1": 1,
                            "phase_play_night1": 1, "phase_play_day2": 1, "phase_transition": 1}
})";

// A single-player match ("me" seeks, "bot" hides) on `stageId`, followed until the match root exists.
struct StageMatch : BootedGame {
    // Every error code shown since construction, in order. The failure tests wait for this to fill
    // and then compare it whole.
    std::vector<std::string> errors;
    Gameplay::GameplayController* gameplay = nullptr;

    // Prepares everything OnMatchStarted relies on: menu state, config, mode, sign-in and teams.
    // Checks use EXPECT because the fatal ASSERT macros return from the function and cannot be
    // used in a constructor.
    StageMatch() {
        auto* root = game.Root();
        EXPECT_TRUE(root->GetStateController()->ChangeState(static_cast<int>(MainGame::GameStateType::MainMenu)));
        EXPECT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kShortMatch));
        root->GetErrorMessageController()->OnShowErrorMessage.Subscribe(
            this, [this](const ErrorMessage::ErrorMessageDetails& d) { errors.push_back(d.errorCode); });
        root->GetGameModeController()->SelectMode(GameMode::GameModes::Story);
        GameplayTest::SignIn(root, "me");
        root->GetTeamController()->AssignLocalPlayerId("me");
        root->GetTeamController()->CreateNewTeam({"me"}, {"bot"});
    }
    ~StageMatch() {
        // The subscription captures `this` and the game outlives this object's own part, so a
        // handler left in place would write to a dead list. A root that is already gone needs no
        // unsubscribing.
        if (auto* root = game.Root())
            root->GetErrorMessageController()->OnShowErrorMessage.Unsubscribe(this);
    }
    bool Start(const std::string& stageId) {
        game.Root()->OnMatchStarted(stageId);
        // The match root appears some frames after the start, so the controller is polled for and
        // stored by the same expression. StageOf() and Player() use it unchecked and are valid
        // only after this returned true.
        return FramesUntil([&] { return (gameplay = SharedContext::Get<Gameplay::GameplayController>()) != nullptr; });
    }
    bool InState(int state) const {
        // Asks the context each time instead of using the stored pointer, so the answer is false,
        // not a stale read, when no controller is registered.
        auto* live = SharedContext::Get<Gameplay::GameplayController>();
        return live != nullptr && live->CurrentStateType() == state;
    }
    Stage::StageController* StageOf() const { return gameplay->GetStageController(); }
    Players::PlayerController* Player(const std::string& id) const {
        for (auto* p : gameplay->GetPlayerGroupController()->GetAllPlayers())
            if (p->PlayerId() == id)
                return p;
        return nullptr;
    }
    // Serves `name` from `text` on this runtime, every other scene as stored.
    void ServeScene(std::string name, std::string text) {
        // Captures copies, because the source stays with the runtime after this call has returned.
        // It replaces the source for all scenes, which is why other names must be read from the
        // data folder here.
        game.runtime.Scenes().SetSceneSource([name, text](std::string_view asked) -> std::optional<std::string> {
            if (asked == name)
                return text;
            return Engine::ReadTextFile(std::string(HUSHLING_DATA_DIR) + "/scenes/" + std::string(asked) +
                                        ".scene.json");
        });
    }
};

TEST(StageMatch, AFixedStageIsReadyAndItsPointsAreRefilledAtTheResultWhereNoOneRespawns) {
    StageMatch m;
    ASSERT_TRUE(m.Start("stage1"));
    int finished = 0;
    // Subscribed as soon as the match root exists, while the stage is still loading. Any later and
    // the single event could be missed.
    m.StageOf()->LoadMapFinished.Subscribe(&finished, [&] { ++finished; });
    // No state yet counts as 0. The comparison is >= because the match may already have moved past
    // Start when it is looked at.
    ASSERT_TRUE(m.FramesUntil([&] { return m.gameplay->CurrentStateType().value_or(0) >= GameplayState::Start; }));
    EXPECT_TRUE(m.errors.empty());
    auto* spawns = m.StageOf()->GetSpawnPointController();
    ASSERT_NE(spawns, nullptr);
    // The stage has 3 seeker and 8 hider points. One seeker and one hider are booked, which leaves
    // 2 and 7 free.
    EXPECT_EQ(spawns->BookedCount(), 2u);
    EXPECT_EQ(spawns->FreeSeekerPoints(), 2u);
    EXPECT_EQ(spawns->FreeHiderPoints(), 7u);
    auto* me = m.Player("me");
    ASSERT_NE(me, nullptr);
    const Vector3 booked = spawns->BookedPoint("me")->transform().position();
    EXPECT_TRUE(Engine::ExactlyEqual(me->Position(), booked));

    EXPECT_EQ(finished, 1) << "the stage's own load raised the event once";
    // Loading the held scene again finishes at once, without the event.
    finished = 0;
    auto again = m.StageOf()->LoadMap("Stage01");
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_EQ(finished, 0);

    // Outside the result a respawn puts the player back on his point; in Result it leaves him where he is.
    me->SetPosition({50, 0, 50});
    spawns->RespawnPlayer(me);
    EXPECT_TRUE(Engine::ExactlyEqual(me->Position(), booked));
    // Starts as true so that the test fails if the Result handler never runs.
    bool respawnedInResult = true;
    // Raised for every state, hence the filter. The respawn is tried inside the handler, so it
    // happens while the match is in Result, and an unchanged (50, 0, 50) shows that the player was
    // left alone.
    m.gameplay->StateStarted.Subscribe(&respawnedInResult, [&](int state) {
        if (state != GameplayState::Result)
            return;
        me->SetPosition({50, 0, 50});
        spawns->RespawnPlayer(me);
        respawnedInResult = !Engine::ExactlyEqual(me->Position(), Vector3{50, 0, 50});
    });
    bool refilled = false;
    m.gameplay->OnResultState.Subscribe(&refilled, [&](const std::string&, const auto&) {
        // Read at the moment of the event: no bookings, and the free counts back from 2 and 7 to
        // the full 3 and 8.
        refilled = spawns->BookedCount() == 0 && spawns->FreeSeekerPoints() == 3 && spawns->FreeHiderPoints() == 8;
    });
    ASSERT_TRUE(m.FramesUntil([&] { return m.InState(GameplayState::Result); }, 60 * 30));
    // A few more frames let both handlers run, whichever order the state change and the events
    // come in.
    m.game.Frames(3);
    EXPECT_FALSE(respawnedInResult);
    EXPECT_TRUE(refilled);
    // Both handlers refer to locals of this test that are destroyed before the match, so they must
    // be removed here.
    m.gameplay->StateStarted.Unsubscribe(&respawnedInResult);
    m.gameplay->OnResultState.Unsubscribe(&refilled);
}

TEST(StageMatch, StageContentThatCannotBeSetUpFailsTheLoadWithoutThrowing) {
    struct Case {
        const char* name;
        const char* stageId;
        const char* scene;
        const char* text;
        const char* logged;
    };
    // The scenes fail for different reasons but end in the same error code, so `logged` is what
    // tells them apart. One unique row can fill one of two slots and leaves the other empty; two
    // rows with FixedPosition 0 compete for the same slot. A null text means that the scene cannot
    // be found at all.
    const Case cases[] = {
        {"a fixed stage without spawn points", "stage1", "Stage01",
         R"({"name": "Stage01", "objects": [{"name": "DayCycle", "components": [
              {"type": "Korvel.Hushling.Stage.DayCycleController"}]}]})",
         "has no SpawnPointController"},
        {"a random stage whose rows cannot fill its slots", "random_stage_2x3", "RandomStage2x3",
         R"({"name": "RandomStage2x3", "objects": [
              {"name": "Gen", "components": [{"type": "Korvel.Hushling.Stage.StageGenerator", "fields": {
                 "areaPoints": ["Gen/S0", "Gen/S1"],
                 "availableArea": [{"AreaName": "area_pond", "IsUnique": true}]}}],
               "children": [{"name": "S0"}, {"name": "S1"}]},
              {"name": "DayCycle", "components": [{"type": "Korvel.Hushling.Stage.DayCycleController"}]}]})",
         "cannot make a layout: the rows cannot fill 2 free slots"},
        {"a random stage whose rows pin two areas to one slot", "random_stage_2x3", "RandomStage2x3",
         R"({"name": "RandomStage2x3", "objects": [
              {"name": "Gen", "components": [{"type": "Korvel.Hushling.Stage.StageGenerator", "fields": {
                 "areaPoints": ["Gen/S0"],
                 "availableArea": [{"AreaName": "area_pond", "IsUnique": true, "FixedPosition": 0},
                                   {"AreaName": "area_statue", "IsUnique": true, "FixedPosition": 0}]}}],
               "children": [{"name": "S0"}]},
              {"name": "DayCycle", "components": [{"type": "Korvel.Hushling.Stage.DayCycleController"}]}]})",
         "two areas are pinned to slot 0"},
        {"a random stage scene without a generator", "random_stage_2x3", "RandomStage2x3",
         R"({"name": "RandomStage2x3", "objects": [{"name": "Empty"}]})", "has no StageGenerator"},
        {"an unknown stage scene", "stage2", "Stage01_2", nullptr, "could not be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageMatch m;
        // The source is set before Start, because the scene is asked for during the load.
        if (c.text != nullptr)
            m.ServeScene(c.scene, c.text);
        else
            m.game.runtime.Scenes().SetSceneSource([&](std::string_view asked) -> std::optional<std::string> {
                // An empty optional stands for a scene that does not exist. `c` may be captured by
                // reference, as it outlives the match created in this pass of the loop.
                if (asked == c.scene)
                    return std::nullopt;
                return Engine::ReadTextFile(std::string(HUSHLING_DATA_DIR) + "/scenes/" + std::string(asked) +
                                            ".scene.json");
            });
        // Created after the match was prepared, so the messages searched belong to this start.
        Engine::LogCapture log(m.game.runtime.Logs());
        ASSERT_TRUE(m.Start(c.stageId));
        ASSERT_TRUE(m.FramesUntil([&] { return !m.errors.empty(); }, 60 * 10));
        // Comparing the whole list also proves that the failure is shown once and brings no second
        // error with it.
        EXPECT_EQ(m.errors, (std::vector<std::string>{"2000211"}));
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

TEST(StageMatch, ARandomLayoutOverTheSizeLimitIsGeneratedTwentyTimesAndNeverSent) {
    // The constructor has already parsed kShortMatch with a timeout of 2.0; the document parsed
    // next raises it to 30.
    StageMatch m;
    // Time enough for every attempt before the set-up's wait runs out.
    ASSERT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(
        R"({"game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 30}})"));
    Engine::LogCapture log(m.game.runtime.Logs());
    ASSERT_TRUE(m.Start("random_stage_2x3"));
    // Every layout measures too long.
    m.StageOf()->LoadMapFinished.Subscribe(&m, [&] {
        // The generator comes with the stage scene, so its measuring function can be replaced only
        // once the map has loaded, and before the first layout is measured. 0x8000 is 32768, the
        // length expected in the log below.
        if (auto* generator = m.StageOf()->GetStageGenerator())
            generator->measureLayoutLength = [](const std::string&) { return size_t{0x8000}; };
    });
    ASSERT_TRUE(m.FramesUntil([&] { return !m.errors.empty(); }, 60 * 40));
    EXPECT_EQ(m.errors, (std::vector<std::string>{"2000211"}));
    auto entries = log.Entries();
    // Contains() would only show that the message appeared, so the entries are counted one by one;
    // each match adds 1.
    size_t retries = 0;
    for (const auto& e : entries)
        retries +=
            e.message.find("NotSupportedException byte-length, Try to generate stage data again.") != std::string::npos;
    // The count equals the number of attempts, so the last failed attempt logs the message as well
    // before the final error gives up.
    EXPECT_EQ(retries, size_t{Stage::StageGenerator::kMaxGenerateAttempts});
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Error, "no layout below the size limit after 20 attempts"));
    EXPECT_TRUE(log.Contains("GenerateStage serialized data length: 32768"));
    // No area was set up, so none of the rejected layouts got as far as building the stage.
    EXPECT_FALSE(log.Contains("SetupArea completed"));
}

}  // namespace
