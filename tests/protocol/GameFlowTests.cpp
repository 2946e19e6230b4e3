/*
 * Boots the application, brings it to the main menu and checks that a match start changes the
 * state to gameplay only when a mode is selected and the id names a stage. The start event is
 * watched alongside the state, because listeners must learn the stage before the change happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "platform/engine/Log.h"
#include "tests/app/AppTestSupport.h"

using namespace Korvel::Hushling;
using AppTest::Game;
using MainGame::GameStateType;

namespace {

TEST(StartGameplay, TheMastersStartEventMovesTheApplicationToGameplayWithItsStage) {
    Game game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    ASSERT_TRUE(game.Root()->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu)));
    GameMode::GameModeController* modes = game.Root()->GetGameModeController();
    std::vector<std::string> stages;
    // The address of stages is the subscription key, so the same pointer has to be unsubscribed
    // before the vector goes out of scope; game, declared earlier, outlives it.
    modes->ActionEvents().GameplayStarted.Subscribe(&stages, [&](const GameMode::StartGameplayActionData& start) {
        stages.push_back(start.StageID != nullptr ? std::string(start.StageID->Value()) : "none");
        EXPECT_EQ(game.State(), static_cast<int>(GameStateType::MainMenu)) << "the stage is known before the change";
    });

    game.Root()->GoToGameplay("stage2");
    EXPECT_EQ(game.State(), static_cast<int>(GameStateType::MainMenu)) << "no mode selected: no handler, no event";

    modes->SelectMode(GameMode::GameModes::Story);
    {
        Korvel::Engine::LogCapture log(game.runtime.Logs());
        game.Root()->OnMatchStarted("Stage_2");
        // The match on ids is exact: 'Stage_2' is refused although 'stage2' exists.
        EXPECT_TRUE(stages.empty()) << "an id that names no stage is never sent";
        EXPECT_EQ(game.State(), static_cast<int>(GameStateType::MainMenu));
        EXPECT_TRUE(log.Contains(Korvel::Engine::LogSeverity::Error, "'Stage_2' names no stage"));
    }
    game.Root()->OnMatchStarted("stage2");
    // A single entry also shows that neither of the earlier attempts raised the event late.
    EXPECT_EQ(stages, (std::vector<std::string>{"stage2"}));
    EXPECT_EQ(game.State(), static_cast<int>(GameStateType::GamePlaying));
    modes->ActionEvents().GameplayStarted.Unsubscribe(&stages);
}

}  // namespace
