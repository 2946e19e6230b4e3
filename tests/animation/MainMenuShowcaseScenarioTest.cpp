/*
 * Takes a guest through sign-in, equipping a full outfit and entering the main menu, then examines
 * the animator of the figure shown there. The steps depend on each other: items are granted before
 * they are equipped, and the menu opens after the log confirms the equip. The clips are compared
 * once the figure has entered its showcase idle twice, so the override controller and the loader's
 * cache are read after the loop has run.
 */
#include "tests/equipment/ServicesGame.h"

#include "game/players/animation/AnimationLoader.h"
#include "game/players/animation/ShowcaseCharacterAnimationController.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorOverrideController.h"

namespace {

using namespace EquipmentTest;
using Korvel::Hushling::Character::ShowcaseCharacterAnimationController;
using Socket = Korvel::Hushling::NetworkBackend::EquipmentSocketTypeEnum;
namespace Anim = Korvel::Platform::Animation;

// Matches on the name of the controller's original clip, not on that of its replacement. The
// result is null when the animator runs no override controller, when no source clip has the name,
// or when the matching entry has no replacement.
std::shared_ptr<const Anim::AnimationClip> Swapped(Anim::Animator& animator, const std::string& clipName) {
    auto over = std::dynamic_pointer_cast<const Anim::AnimatorOverrideController>(animator.runtimeAnimatorController());
    if (!over)
        return nullptr;
    for (const auto& [source, replacement] : over->GetOverrides())
        if (source && source->name == clipName)
            return replacement;
    return nullptr;
}

// A guest dressed in the explorer set enters the main menu: its figure plays the showcase idle at the configured
// pauses, with the set's own showcase-idle and best-player clips in place of the controller's.
TEST(MainMenuShowcaseScenario, AFigureInAFullSetFiresShowcaseIdleWithTheSetsClips) {
    constexpr const char* kGuest = "guest-showcase-1";
    AppTest::TempHome home;
    DataFolder folder;
    ServicesGame game(folder.path);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.SignInGuest(kGuest));
    ASSERT_TRUE(game.Grant(kGuest, {"hat_explorer_01", "upper_explorer_01", "lower_explorer_01"}));
    std::map<Socket, std::string> explorer{{Socket::Hat, "hat_explorer_01"},
                                           {Socket::UpperBody, "upper_explorer_01"},
                                           {Socket::LowerBody, "lower_explorer_01"}};
    std::vector<std::string> favorites;
    game.Equipment().SetEquipments(&explorer, &favorites);
    ASSERT_TRUE(game.StepUntil([&] { return game.log.Contains("Successfully equip equipments from the backend."); }));
    ASSERT_TRUE(game.EnterMainMenu());
    auto* figure = game.Figure();
    ASSERT_NE(figure, nullptr);
    auto* driver = figure->AnimationController();
    ASSERT_NE(driver, nullptr) << "the showcase template carries the driver";
    Anim::Animator* animator = driver->GetAnimator();
    ASSERT_NE(animator, nullptr);

    const float maxDelay = driver->ShowcaseIdleMaxDelay();
    ASSERT_GT(maxDelay, 0.0f);
    int entries = 0;
    bool wasIn = false;
    // Counts entries, not frames: in, in, out, in gives 2, because a frame adds one only when the
    // frame before was outside the state.
    auto watch = [&] {
        bool in = animator->GetCurrentAnimatorStateInfo(0).IsName("ShowcaseIdle");
        entries += in && !wasIn ? 1 : 0;
        wasIn = in;
        return entries >= 2;
    };
    ASSERT_TRUE(game.StepUntil(watch, 60.0)) << "two showcase idles within two of the longest pauses";

    auto idle = Swapped(*animator, "ShowcaseIdle");
    auto mvp = Swapped(*animator, "Mvp");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(mvp, nullptr);
    auto cached = driver->Loader()->CachedPaths();
    // The comparison is exact, so a third cached clip or a different order fails as well.
    EXPECT_EQ(cached, (std::vector<std::string>{"Character/Mvp/Explorer_Mvp",
                                                "Character/ShowcaseIdle/Explorer_ShowcaseIdle"}));
    EXPECT_FALSE(game.log.Contains(Korvel::Engine::LogSeverity::Error, "AnimationLoader"));
    EXPECT_TRUE(game.errors.empty());
}

}  // namespace
