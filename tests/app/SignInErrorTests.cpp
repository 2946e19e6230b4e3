#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/signin/UserSignInManager.h"

using namespace AppTest;
using namespace Korvel::Hushling;
using Korvel::Utilities::SharedContext;

namespace {

// A sign-in failure reaches the player as a popup that waits for them; closing it restarts the game only when the
// failure asks for it, and then runs the caller's confirmation after the restart was asked for.
TEST(SignInErrors, FailuresShowAPopupThatWaitsAndRestartsOnlyWhenAsked) {
    Game game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    auto* signIn = SharedContext::Get<Authentication::UserSignInManager>();
    ASSERT_NE(signIn, nullptr);
    std::vector<ErrorMessage::ErrorMessageDetails> shown;
    auto connection = game.Root()->GetErrorMessageController()->OnShowErrorMessage.Connect(
        [&](const ErrorMessage::ErrorMessageDetails& details) { shown.push_back(details); });
    int restarts = 0;
    auto restartWatch = game.Root()->OnPreRestart.Connect([&] { ++restarts; });

    struct Case {
        const char* code;
        bool restart;
    };
    for (Case c : {Case{"2000301", false}, Case{"9999999", true}}) {
        SCOPED_TRACE(c.code);
        shown.clear();
        std::vector<int> confirmedAfterRestarts;
        signIn->OnAuthenticationFailure.Invoke(c.code, c.restart, [&] { confirmedAfterRestarts.push_back(restarts); });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].errorCode, c.code);
        EXPECT_EQ(shown[0].IsNeedToRestart, c.restart);
        EXPECT_FALSE(shown[0].CloseCountdownSec.has_value()) << "never closes by itself";
        const int before = restarts;
        ASSERT_TRUE(shown[0].OnClosedCallback);
        shown[0].OnClosedCallback();
        ASSERT_EQ(confirmedAfterRestarts.size(), 1u);
        EXPECT_EQ(confirmedAfterRestarts[0], before + (c.restart ? 1 : 0));
        if (c.restart)
            break;  // the restart takes the game down to its boot scene
    }
}

}  // namespace
