/*
 * Boots the whole game without a window and follows it from the loading screen to the login screen
 * and on into the first tutorial. A UI driver finds objects by path and clicks them, while the
 * test steps frames and reads the components directly. A guest has to be stored and the
 * preferences reloaded before authentication starts, and the login panel has to be fully visible
 * before the click.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestSupport.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/screens/StartupViews.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiDriver.h"

using namespace AppTest;
using namespace Korvel::Hushling;
using Korvel::Utilities::SharedContext;

namespace {

constexpr const char* GuestButton = "LoginCanvas/LoginPanel/Content/GuestButton";

TEST(ApplicationStates, TheLoadingScreenShowsWhileLoadingAndTheLoginScreensGuestButtonSignsIn) {
    Game game;
    Korvel::Platform::Ui::UiDriver driver(game.runtime);
    game.Boot();
    Korvel::Engine::GameObject* loading = nullptr;
    // The boot scene loads asynchronously, so the screen is looked for again after each frame, for
    // at most 60 frames.
    for (int i = 0; i < 60 && (loading = driver.Find("UILoadingController/Screen")) == nullptr; ++i)
        game.Frames(1);
    ASSERT_NE(loading, nullptr) << "the loading screen is a UI tree in the boot scene";
    auto* group = loading->GetComponent<Korvel::Platform::Ui::CanvasGroup>();
    ASSERT_NE(group, nullptr);

    auto* bar = driver.Find("UILoadingController/Screen/ProgressBar/Fill")->GetComponent<Korvel::Platform::Ui::Image>();
    ASSERT_NE(bar, nullptr);
    auto* view = driver.Find("UILoadingController")->GetComponent<UI::UILoadingController>();
    ASSERT_NE(view, nullptr);
    float largestFill = 0;
    for (int i = 0; i < 600 && game.State() != static_cast<int>(GameStateType::Login); ++i) {
        game.Frames(1);
        // Checked on every frame, so the screen can't fade halfway or go on blocking clicks once
        // the view says it is hidden.
        ASSERT_EQ(group->alpha, view->IsShowing() ? 1.0f : 0.0f) << "frame " << i;
        ASSERT_EQ(group->blocksRaycasts, view->IsShowing()) << "frame " << i;
        // The peak is kept because the bar's value at the moment login is reached says nothing
        // about whether it ever moved.
        largestFill = std::max(largestFill, bar->fillAmount());
    }
    ASSERT_EQ(game.State(), static_cast<int>(GameStateType::Login));
    EXPECT_GT(largestFill, 0.0f) << "its bar follows the loading progress";
    // An empty object means no finished tutorial groups, which is why the run ends in the starter
    // tutorial.
    game.home.StoreGuest(R"({})");
    // StoreGuest writes the preferences file directly, so the running game's store has to read it
    // again to see the guest.
    Settings::PlayerPrefs::Store().Reload();
    SharedContext::Get<Authentication::UserSignInManager>()->StartAuthenticate({});

    // The panel comes in by its show trigger; the player clicks once it is fully there.
    Korvel::Platform::Ui::CanvasGroup* panel = nullptr;
    // The panel is looked up anew on each pass, as it may not exist yet; 120 frames is the limit.
    for (int i = 0; i < 120; ++i, game.Frames(1)) {
        Korvel::Engine::GameObject* found = driver.Find("LoginCanvas/LoginPanel");
        panel = found != nullptr ? found->GetComponent<Korvel::Platform::Ui::CanvasGroup>() : nullptr;
        if (panel != nullptr && panel->alpha == 1.0f)
            break;
    }
    ASSERT_TRUE(panel != nullptr && panel->alpha == 1.0f) << "the login panel shows";
    EXPECT_FALSE(SharedContext::Get<UI::LoginController>()->IsLoggedIn()) << "nobody signs in before the click";
    auto clicked = driver.Click(GuestButton);
    ASSERT_TRUE(clicked) << clicked.error;
    EXPECT_TRUE(clicked.error.empty()) << "nothing covers the guest button: " << clicked.error;
    auto* login = SharedContext::Get<UI::LoginController>();
    ASSERT_NE(login, nullptr);
    // The sign-in is a real request, so the click only starts it and the frames give the answer
    // time to arrive.
    for (int i = 0; i < 600 && !login->IsLoggedIn(); ++i)
        game.Frames(1);
    EXPECT_TRUE(login->IsLoggedIn()) << "the backend answered the guest's sign-in";
    EXPECT_FALSE(group->blocksRaycasts) << "the loading screen is closed under the login screen";
    ASSERT_TRUE(game.RunUntilState(GameStateType::StarterTutorial));
}

}  // namespace
