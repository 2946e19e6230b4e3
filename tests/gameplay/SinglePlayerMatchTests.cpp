#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/TeamController.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/stage/controller/StageController.h"
#include "tests/app/AppTestSupport.h"
#include "tests/gameplay/StageTestSupport.h"

using namespace Korvel::Hushling;
using AppTest::Game;
using Gameplay::GameplayController;
using ::Korvel::Utilities::SharedContext;
using MainGame::GameStateType;
using State::GameplayState;

namespace {

// A short match: two players, one seeker, phases of a few seconds with a one-second transition.
constexpr const char* kShortMatch = R"({
  "game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1, "verify_photon_property_timeout": 2.0},
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 3, "phase_pre_night1": 2,
                            "phase_play_night1": 3, "phase_play_day2": 2, "phase_transition": 1}
})";

constexpr double kFrame = 1.0 / 60;

// The game booted to its main menu with the short match's data, in single player, teams chosen.
struct SingleMatch {
    Game game;
    GameplayController* gameplay = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    // Match time of every phase timer start, by state.
    std::vector<std::pair<int, float>> phaseStarts;

    SingleMatch() {
        game.Boot();
        EXPECT_TRUE(game.RunUntilState(GameStateType::Login));
        // Let the login scene's components start before it is unloaded (a component destroyed while its start
        // is pending is read after free by the runtime's start pass).
        game.Frames(2);
        EXPECT_TRUE(game.Root()->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu)));
        auto* data = SharedContext::Get<GameData::GameDataManager>();
        EXPECT_NE(data, nullptr);
        if (data != nullptr) {
            EXPECT_TRUE(data->ParseDocument(kShortMatch));
        }
        game.Root()->GetErrorMessageController()->OnShowErrorMessage.Subscribe(
            this, [this](const ErrorMessage::ErrorMessageDetails& details) { errors.push_back(details.errorCode); });
        GameMode::GameModeController* modes = game.Root()->GetGameModeController();
        modes->SelectMode(GameMode::GameModes::Story);
        Team::TeamController* teams = game.Root()->GetTeamController();
        teams->AssignLocalPlayerId("me");
        teams->CreateNewTeam({"me"}, {"bot"});
    }
    ~SingleMatch() {
        if (auto* root = game.Root())
            root->GetErrorMessageController()->OnShowErrorMessage.Unsubscribe(this);
    }

    float Now() const {
        float now = 0;
        game.Root()->GetGameModeController()->TryGetGameplayTime(now);
        return now;
    }

    // Starts the match and steps until the match root exists, then follows its events.
    bool StartMatch() {
        game.Root()->OnMatchStarted("stage1");
        for (int i = 0; i < 120 && gameplay == nullptr; ++i) {
            game.Frames(1);
            gameplay = SharedContext::Get<GameplayController>();
        }
        if (gameplay == nullptr)
            return false;
        auto note = [this](std::string text) { events.push_back(std::move(text)); };
        gameplay->StateStarted.Subscribe(this, [note](int s) { note("started " + std::to_string(s)); });
        gameplay->StateEnded.Subscribe(this, [note](int s) { note("ended " + std::to_string(s)); });
        gameplay->OnPreGameState.Subscribe(this, [note] { note("pre-game"); });
        gameplay->StartStateStarted.Subscribe(this, [note] { note("start"); });
        gameplay->PlayStateStarted.Subscribe(this, [this, note] {
            note("play");
            phaseStarts.emplace_back(*gameplay->CurrentStateType(), Now());
        });
        gameplay->PreStateStarted.Subscribe(this, [note] { note("pre"); });
        gameplay->Day2StateStated.Subscribe(this, [note] { note("day2"); });
        gameplay->CountdownTimerTimeUp.Subscribe(this, [note] { note("time-up"); });
        gameplay->GameplayFinish.Subscribe(this, [note] { note("finish"); });
        gameplay->OnResultState.Subscribe(this, [note](const std::string&, const auto&) { note("result"); });
        return true;
    }

    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            game.Frames(1);
        return done();
    }
    bool InState(int state) const {
        auto* live = SharedContext::Get<GameplayController>();
        return live != nullptr && live->CurrentStateType() == state;
    }
};

TEST(SinglePlayerMatch, RunsEveryPhaseOnTheMatchClockToResultAndEnd) {
    SingleMatch m;
    ASSERT_TRUE(m.StartMatch());
    EXPECT_EQ(m.gameplay->CurrentStateType(), GameplayState::Loading);
    EXPECT_EQ(m.gameplay->PhaseDuration(GameplayState::PlayDay1), 3) << "durations come from the game data";
    EXPECT_EQ(m.gameplay->PhaseTransitionDuration(), 1);

    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::Result); }, 60 * 40));
    // The result is ready a frame after Result is entered; the exit button then ends the match, and End leaves
    // for the main menu, which unloads the match (so nothing of it is touched afterwards).
    m.game.Frames(2);
    const float averageFps = m.gameplay->GetAverageFPS();
    m.gameplay->ExitGameplay();
    m.game.Frames(1);

    // A state's own entry work comes between the previous state's "ended" and its "started". PreGame's entry asks
    // for Start and Start's for PreDay1; single player applies each inside the asking entry, so those changes
    // nest and the outer states' "started" follow the inner ones.
    const std::vector<std::string> expected = {
        "ended 0",   "pre-game",  "ended 1", "start", "ended 2", "started 3",  // loading done: PreGame, Start, PreDay1
        "started 2", "started 1", "play",    "pre",   "time-up",               // PreDay1: its timer starts after the transition
        "ended 3", "started 4", "play",      "time-up",             // PlayDay1
        "ended 4", "started 5", "play",      "pre",     "time-up",  // PreNight1
        "ended 5", "started 6", "play",      "time-up",             // PlayNight1
        "ended 6", "started 7", "play",      "day2",    "time-up",  // PlayDay2
        "ended 7", "finish",    "started 9", "result",              //
        "ended 9", "started 10"};
    EXPECT_EQ(m.events, expected);

    // Each phase's timer starts one transition after the previous one ran out, on the match clock.
    const int durations[] = {2, 3, 2, 3, 2};
    ASSERT_EQ(m.phaseStarts.size(), 5u);
    for (size_t i = 1; i < m.phaseStarts.size(); ++i) {
        EXPECT_EQ(m.phaseStarts[i].first, m.phaseStarts[i - 1].first + 1);
        const float gap = m.phaseStarts[i].second - m.phaseStarts[i - 1].second;
        EXPECT_NEAR(gap, durations[i - 1] + 1.0f, 2.5 * kFrame) << "phase " << m.phaseStarts[i].first;
    }
    // Frames from PreDay1's start over the match time to Result's start time, which lies one transition after
    // the last time-up: a little under the 60 frames per second the test steps.
    EXPECT_GT(averageFps, 50.0f);
    EXPECT_LE(averageFps, 60.0f);
    EXPECT_TRUE(m.errors.empty());

    ASSERT_TRUE(m.game.RunUntilState(GameStateType::MainMenu));
    m.game.Frames(5);
    EXPECT_EQ(SharedContext::Get<GameplayController>(), nullptr);
    EXPECT_FALSE(m.game.Root()->GetTeamController()->IsTeamAssigned()) << "the match's end resets the teams";
}

TEST(SinglePlayerMatch, PhasesOfNoLengthChainInsideOneEntryToTheResult) {
    SingleMatch m;
    ASSERT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(R"({
      "gameplay_phase_config": {"phase_pre_day1": 0, "phase_play_day1": 0, "phase_pre_night1": 0,
                                "phase_play_night1": 0, "phase_play_day2": 0, "phase_transition": 0}})"));
    ASSERT_TRUE(m.StartMatch());
    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::Result); }, 60 * 10));
    m.game.Frames(2);
    for (int state = GameplayState::PreDay1; state <= GameplayState::PlayDay2; ++state) {
        EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "started " + std::to_string(state)), 1) << state;
        EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "ended " + std::to_string(state)), 1) << state;
    }
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "time-up"), 5);
    EXPECT_EQ(std::count(m.events.begin(), m.events.end(), "result"), 1);
    m.gameplay->ExitGameplay();
    ASSERT_TRUE(m.game.RunUntilState(GameStateType::MainMenu));
    m.game.Frames(5);
    EXPECT_EQ(SharedContext::Get<GameplayController>(), nullptr);
    EXPECT_TRUE(m.errors.empty());
}

// Each pause is reported, and flushed, when it begins; its resume a frame after it ends, with the seconds paused
// rounded up. Outside a room the role is None.
TEST(SinglePlayerMatch, PausesAndResumesAreReportedWithTheWholeSecondsPaused) {
    SingleMatch m;
    ASSERT_TRUE(m.StartMatch());
    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::PlayDay1); }, 60 * 20));
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    ASSERT_NE(analytics, nullptr);
    const struct {
        int framesPaused;
        const char* pauseTime;
    } cases[] = {{12, "1"}, {150, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framesPaused);
        m.game.runtime.SetPaused(true);
        ASSERT_FALSE(analytics->SentEvents().empty());
        EXPECT_EQ(analytics->SentEvents().back(), "Gameplay_matchPause_RegularMatch matchID= playerRole=none");
        EXPECT_EQ(analytics->FlushedEventCount(), analytics->SentEvents().size()) << "flushed after the pause event";
        m.game.Frames(c.framesPaused);
        m.game.runtime.SetPaused(false);
        const size_t sent = analytics->SentEvents().size();
        m.game.Frames(2);
        ASSERT_EQ(analytics->SentEvents().size(), sent + 1);
        EXPECT_EQ(analytics->SentEvents().back(),
                  std::string("Gameplay_matchResume_RegularMatch matchID= playerRole=none pauseTime=") + c.pauseTime);
    }
}

TEST(SinglePlayerMatch, APlayerLeavingTheRoomLeavesTheTeamsAndCanEndTheMatch) {
    SingleMatch m;
    ASSERT_TRUE(m.StartMatch());
    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::PlayDay1); }, 60 * 20));
    Team::TeamController* teams = m.game.Root()->GetTeamController();
    ASSERT_EQ(teams->GetTeam("bot"), Team::PlayerTeam::Hider);
    m.game.Root()->GetLobbyController()->GetRoomController()->OtherPlayerLeft.Invoke("bot");
    EXPECT_EQ(teams->GetTeam("bot"), Team::PlayerTeam::None);
    // The last hider is gone: the match cannot go on and finishes.
    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::Result); }, 60 * 5));
    EXPECT_NE(std::find(m.events.begin(), m.events.end(), "finish"), m.events.end());
}

TEST(SinglePlayerMatch, TheStageChosenAtTheStartIsTheOneLoaded) {
    SingleMatch m;
    Korvel::Generic::NetworkBackend::EventResponseModel<UserData::PlayerModel> signedIn;
    signedIn.Data = UserData::PlayerModel{"me", "Me", {}};
    m.game.Root()->GetUserDataManager()->OnUserSignedIn(signedIn);
    ASSERT_TRUE(m.StartMatch());  // the match starts on "stage1"
    ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::PlayDay1); }, 60 * 20));
    EXPECT_EQ(m.gameplay->GetStageController()->LoadedStageName(), "Stage01");
}

TEST(SinglePlayerMatch, AFailedStageSetUpShowsTheLoadErrorAndEndsTheMatch) {
    SingleMatch m;
    GameplayTest::SignIn(m.game.Root(), "me");
    GameplayTest::BreakStage01(m.game.runtime);
    ASSERT_TRUE(m.StartMatch());
    ASSERT_TRUE(m.RunUntil([&] { return !m.errors.empty(); }, 600));
    EXPECT_EQ(m.errors, (std::vector<std::string>{"2000211"}));
    EXPECT_EQ(m.events, (std::vector<std::string>{"ended 0", "started 10"}));
    EXPECT_EQ(m.gameplay->GetAverageFPS(), 0.0f) << "no match time passed: no rate, and no division by zero";
}

// The game data's time-out, and the wait it gives: a time-out of 0 or less (or none in the document) falls back to
// ten seconds for every wait of the match, as it does for the barrier.
struct TeamWaitCase {
    const char* timeoutMember;
    float wait;
};

class WithoutTeams : public ::testing::TestWithParam<TeamWaitCase> {};

TEST_P(WithoutTeams, TheLoadFailsAfterTheTimeOut) {
    SingleMatch m;
    auto* data = SharedContext::Get<GameData::GameDataManager>();
    ASSERT_TRUE(data->ParseDocument(std::string(R"({"game_info": {"min_player_per_room": 2, "min_seeker_per_room": 1)") +
                                    GetParam().timeoutMember + "}}"));
    m.game.Root()->GetTeamController()->ResetTeam();
    ASSERT_TRUE(m.StartMatch());
    const float start = m.Now();
    ASSERT_TRUE(m.RunUntil([&] { return !m.errors.empty(); }, 60 * 15));
    EXPECT_EQ(m.errors, (std::vector<std::string>{"2000211"}));
    EXPECT_GE(m.Now() - start, GetParam().wait) << "the team wait lasts the time-out";
    EXPECT_LT(m.Now() - start, GetParam().wait + 1.0f);
    EXPECT_TRUE(m.InState(GameplayState::End));
}

INSTANTIATE_TEST_SUITE_P(SinglePlayerMatch, WithoutTeams,
                         ::testing::Values(TeamWaitCase{R"(, "verify_photon_property_timeout": 2.0)", 2.0f},
                                           TeamWaitCase{R"(, "verify_photon_property_timeout": 0)", 10.0f},
                                           TeamWaitCase{R"(, "verify_photon_property_timeout": -3)", 10.0f},
                                           TeamWaitCase{"", 10.0f}));

TEST(SinglePlayerMatch, ASecondMatchInARowHasItsOwnRegisteredRoot) {
    SingleMatch m;
    for (int match = 1; match <= 2; ++match) {
        SCOPED_TRACE(match);
        if (match == 2) {
            Team::TeamController* teams = m.game.Root()->GetTeamController();
            teams->AssignLocalPlayerId("me");
            teams->CreateNewTeam({"me"}, {"bot"});
            m.gameplay = nullptr;
        }
        ASSERT_TRUE(m.StartMatch()) << "the match root is registered";
        ASSERT_TRUE(m.RunUntil([&] { return m.InState(GameplayState::Result); }, 60 * 40));
        m.game.Frames(2);
        m.gameplay->ExitGameplay();
        ASSERT_TRUE(m.game.RunUntilState(GameStateType::MainMenu));
        m.game.Frames(5);
        EXPECT_EQ(SharedContext::Get<GameplayController>(), nullptr);
    }
}

}  // namespace
