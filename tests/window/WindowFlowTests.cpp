// The game's own start-up flow in a window: booted from its boot scene, its login screen and the loading screen
// over it drawn as the player sees them, and the guest button clicked through the UI event system to go on.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "game/core/app/LoadingController.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/screens/StartupViews.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDriver.h"
#include "platform/window/GameWindow.h"

using namespace Korvel;
using WindowTest::Box;
using WindowTest::Picture;

namespace {

// Steps one frame and writes it to `path`.
bool ShootFrame(AppTest::Game& game, Platform::Window::GameWindow& window, const std::string& path) {
    window.RequestScreenshot(path);
    game.Frames(1);
    return window.screenshotWritten();
}

}  // namespace

TEST(WindowScreenshots, TheGameDrawsItsLoginAndLoadingScreensAndTheGuestGoesOn) {
    AppTest::Game game;
    std::string error;
    auto window =
        Platform::Window::GameWindow::Open(game.runtime, {.width = 1280, .height = 720, .vsync = false}, error);
    ASSERT_TRUE(window) << error;
    Platform::Ui::UiDriver driver(game.runtime);
    game.Boot();

    ASSERT_TRUE(game.RunUntilState(AppTest::GameStateType::Login));
    game.home.StoreGuest(R"({})");
    Platform::Ui::CanvasGroup* panel = nullptr;
    for (int i = 0; i < 240; ++i, game.Frames(1)) {
        Engine::GameObject* found = driver.Find("LoginCanvas/LoginPanel");
        panel = found != nullptr ? found->GetComponent<Platform::Ui::CanvasGroup>() : nullptr;
        if (panel != nullptr && panel->alpha == 1.0f)
            break;
    }
    ASSERT_TRUE(panel != nullptr && panel->alpha == 1.0f) << "the login panel shows";
    // The loading screen over it, as a load shows it: 40 % of the way.
    Hushling::MainGame::LoadingController* loading = game.Root()->GetLoadingController();
    loading->Enable(Hushling::MainGame::LoadingType::Progress);
    loading->SetProgress(0.4f);
    const std::string loadingPath = WindowTest::OutputPath("flow-loading.png");
    ASSERT_TRUE(ShootFrame(game, *window, loadingPath)) << window->screenshotError();
    Picture shot;
    ASSERT_TRUE(shot.Load(loadingPath, error)) << error;
    WindowTest::ExpectNotBlankOrBlack(shot);
    auto backdrop = shot.Mean(10, 10, 40, 40);
    EXPECT_NEAR(backdrop[0], 0.08 * 255, 6);
    EXPECT_NEAR(backdrop[2], 0.12 * 255, 6);
    Box panelArea = WindowTest::Centred(0, 0, 640, 420);
    EXPECT_LT(shot.CountUnlike(panelArea.x, panelArea.y, panelArea.w, panelArea.h, backdrop, 6), 50)
        << "the loading screen covers the login panel";
    Box label = WindowTest::Centred(0, -300, 600, 60);
    EXPECT_GT(shot.CountUnlike(label.x, label.y, label.w, label.h, backdrop, 60), 200) << "\"Loading...\"";
    Box bar = WindowTest::Centred(0, -360, 800, 32);
    auto filled = shot.Mean(bar.x + bar.w / 10, bar.y + bar.h / 2 - 2, bar.w / 5, 4);
    auto empty = shot.Mean(bar.x + bar.w * 7 / 10, bar.y + bar.h / 2 - 2, bar.w / 5, 4);
    EXPECT_GT(filled[1], filled[0] + 60) << "the filled part of the bar is green";
    EXPECT_LT(empty[1] - empty[0], 30) << "the rest of the bar is not filled";
    loading->Disable();

    const std::string loginPath = WindowTest::OutputPath("flow-login.png");
    ASSERT_TRUE(ShootFrame(game, *window, loginPath)) << window->screenshotError();
    Picture login;
    ASSERT_TRUE(login.Load(loginPath, error)) << error;
    WindowTest::ExpectLoginScreen(login);

    ASSERT_FALSE(Utilities::SharedContext::Get<Hushling::UI::LoginController>()->IsLoggedIn());
    // The player clicks the guest button with the mouse: a press and a release at its centre, in window points.
    Box button = WindowTest::Centred(0, -60, 360, 90);
    WindowTest::PushMouse(button.x + button.w / 2, button.y + button.h / 2, true);
    WindowTest::PushMouse(button.x + button.w / 2, button.y + button.h / 2, false);
    window->PumpEvents();
    ASSERT_TRUE(game.RunUntilState(AppTest::GameStateType::StarterTutorial)) << "the click signed the guest in";
}
