/*
 * Puts one showcase figure into a small world and checks when its idle trigger fires and which
 * clips play when it does. A world loads the stock game data, lays a case's pauses and set record
 * over it, and then initialises the figure. A watcher component counts entries into the showcase
 * idle, and the cases step frames until that count moves. Tests therefore measure pauses in
 * stepped frames and not in real time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/players/animation/AnimationLoader.h"
#include "game/players/animation/ShowcaseCharacterAnimationController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "tests/animation/AnimationWorld.h"

namespace {

using namespace AnimationTest;
using Korvel::Generic::NetworkBackend::PlayerEquipmentData;
using Korvel::Hushling::Character::ShowcaseCharacterAnimationController;
using Korvel::Hushling::Equipment::EquipmentManager;
using Showcase = ShowcaseCharacterAnimationController;
using Id = PlayerEquipmentData::Id;
using List = std::vector<std::string>;

constexpr const char* kController = "animation/Showcase.controller.json";

// Varies the three clothing ids and keeps the rest of the outfit fixed, so a case differs only in
// whether its clothes form a set.
PlayerEquipmentData Wearing(Id hat, Id up, Id low) {
    return PlayerEquipmentData(Id("wp_bat_01"), std::move(hat), std::move(up), std::move(low),
                               Id("booster_scanner_01"), Id("booster_decoy_01"), Id("ce_default_01"),
                               std::make_shared<std::vector<std::string>>());
}
PlayerEquipmentData Explorer() {
    return Wearing(Id("hat_explorer_01"), Id("upper_explorer_01"), Id("lower_explorer_01"));
}

// The game data, with the showcase pauses and the explorer set as a case gives them, and one figure.
struct ShowcaseWorld : AnimationWorld {
    // Has to stay above the equipment manager: members are initialised in declaration order, and
    // the manager takes this pointer.
    Korvel::Hushling::GameData::GameDataManager* data =
        Engine::GameObject::Create("GameData")->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
    EquipmentManager equipment{data, nullptr};
    Showcase* figure = nullptr;
    int fired = 0;

    // A null set record leaves the explorer set as the stock data has it; any other value is
    // supplied as the record for set_explorer.
    explicit ShowcaseWorld(float minDelay = 3, float maxDelay = 3, const nlohmann::json& explorerSet = nullptr) {
        EXPECT_TRUE(data->ParseDocument(ReadData("hushling-gamedata.json")));
        nlohmann::json extra = {{"action_config",
                                 {{"showcaseidle_delay_min", minDelay}, {"showcaseidle_delay_max", maxDelay}}}};
        if (!explorerSet.is_null())
            extra["skin_set_data"] = {{"set_explorer", explorerSet}};
        // Parsed after the stock document, so the pauses given here are the ones the figure
        // reports.
        EXPECT_TRUE(data->ParseDocument(extra.dump()));
        figure = Figure<Showcase>(kController);
        figure->Init(data, &equipment);
        Anim::Animator* animator = figure->GetAnimator();
        // Each entry into the showcase-idle state is one firing of the trigger.
        watcher = Engine::GameObject::Create("Watcher")->AddComponent<Watcher>();
        // The previous frame's answer lives inside the closure, which is why the lambda is
        // mutable. Looking at the next state too counts a firing as soon as its transition begins,
        // and the move from next to current state is not counted again.
        watcher->onFrame = [this, animator, wasIn = false]() mutable {
            bool in = animator->GetCurrentAnimatorStateInfo(0).IsName("ShowcaseIdle") ||
                      animator->GetNextAnimatorStateInfo(0).IsName("ShowcaseIdle");
            fired += in && !wasIn ? 1 : 0;
            wasIn = in;
        };
    }
    // Seconds until the next firing (at most `limit`), stepping frame by frame.
    double UntilFired(double limit = 10) {
        // Waits for a change in the count, so earlier firings do not matter. Frames become seconds
        // at 60 per second: 180 frames give 3.0. If nothing fires, the result is the limit itself,
        // which the callers' ranges reject.
        int before = fired;
        int frames = 0;
        while (fired == before && frames < limit * 60) {
            Frames(1);
            ++frames;
        }
        return frames / 60.0;
    }

    struct Watcher final : Engine::Component {
        std::function<void()> onFrame;
        void LateUpdate() override {
            if (onFrame)
                onFrame();
        }
    };
    Watcher* watcher = nullptr;
};

TEST(ShowcaseAnimation, DelaysComeFromTheGameConfigurationAndBothEndsCanBeDrawn) {
    ShowcaseWorld world(4, 8);
    EXPECT_EQ(world.figure->ShowcaseIdleMinDelay(), 4.0f);
    EXPECT_EQ(world.figure->ShowcaseIdleMaxDelay(), 8.0f);
    // The delay is random, so the closed range is checked over many draws. With equal ends, as in
    // the second world, the result must be exact.
    for (int i = 0; i < 200; ++i) {
        float delay = world.figure->RandomShowcaseIdleDelay();
        ASSERT_GE(delay, 4.0f);
        ASSERT_LE(delay, 8.0f);
    }
    ShowcaseWorld fixed(3, 3);
    EXPECT_EQ(fixed.figure->RandomShowcaseIdleDelay(), 3.0f);
}

TEST(ShowcaseAnimation, TheLoopFiresEveryPauseAndARestartBeginsAgain) {
    ShowcaseWorld world;
    world.figure->PlayIdle(Wearing(Id("hat_cap_01"), Id(), Id()));
    EXPECT_NEAR(world.UntilFired(), 3.0, 0.05) << "no complete set: the loop starts at once";
    EXPECT_NEAR(world.UntilFired(), 3.0, 0.05);
    EXPECT_NEAR(world.UntilFired(), 3.0, 0.05);

    // Restarts halfway through a pause. A loop left over from the first call would fire after
    // another 1.5 s, so the next wait would come out near 1.5 and not 3.0.
    world.Seconds(1.5);
    world.figure->PlayIdle(Wearing(Id("hat_cap_01"), Id(), Id()));
    int before = world.fired;
    EXPECT_NEAR(world.UntilFired(), 3.0, 0.05) << "restarted from the start, not 1.5 s later";
    EXPECT_EQ(world.fired, before + 1) << "one loop runs";
    // Just short of the next pause. A surviving old loop would be due 1.5 s after the new loop's
    // firing and would show up within these 2.9 s.
    world.Seconds(2.9);
    EXPECT_EQ(world.fired, before + 1);
}

TEST(ShowcaseAnimation, ACompleteSetSwapsInItsOwnClipsBeforeTheLoopStarts) {
    struct Case {
        const char* name;
        nlohmann::json set;  // the explorer set's record; null: as built in
        const char* idleClip;  // address swapped in for "ShowcaseIdle"; nullptr: the controller's own
        const char* mvpClip;
        const char* logged;
    };
    const Case cases[] = {
        {"both clips", nullptr, "Animation/Character/ShowcaseIdle/Explorer_ShowcaseIdle",
         "Animation/Character/Mvp/Explorer_Mvp", nullptr},
        {"only a best-player clip", {{"id", "set_explorer"}, {"animation_mvp", "Explorer_Mvp"}, {"active", true}},
         nullptr, "Animation/Character/Mvp/Explorer_Mvp", nullptr},
        {"no clip names", {{"id", "set_explorer"}, {"active", true}}, nullptr, nullptr, nullptr},
        {"a clip that does not load",
         {{"id", "set_explorer"}, {"animation_idle", "Lost_ShowcaseIdle"}, {"animation_mvp", "Explorer_Mvp"},
          {"active", true}},
         nullptr, "Animation/Character/Mvp/Explorer_Mvp", "Animation/Character/ShowcaseIdle/Lost_ShowcaseIdle"},
    };
    for (const Case& c : cases) {
        ShowcaseWorld world(3, 3, c.set);
        Anim::Animator* animator = world.figure->GetAnimator();
        // The controller's own clips are noted before PlayIdle, because they are the expected
        // result wherever a case swaps nothing in.
        auto ownIdle = Playing(*animator, "ShowcaseIdle");
        auto ownMvp = Playing(*animator, "Mvp");
        world.figure->PlayIdle(Explorer());
        // The time covers loading as well as the 3 s pause. The lower bound shows that the full
        // pause was kept, and the upper one leaves half a second for the clips to arrive.
        double first = world.UntilFired();
        EXPECT_GT(first, 2.9) << c.name;
        EXPECT_LT(first, 3.5) << c.name << ": the loop starts once the clips are in";
        EXPECT_EQ(Playing(*animator, "ShowcaseIdle"), c.idleClip ? world.Clip(c.idleClip) : ownIdle) << c.name;
        EXPECT_EQ(Playing(*animator, "Mvp"), c.mvpClip ? world.Clip(c.mvpClip) : ownMvp) << c.name;
        List cached = world.figure->Loader()->CachedPaths();
        List expected;
        // Cached paths lack the leading folder, so "Animation/Character/Mvp/Explorer_Mvp" is
        // expected as "Character/Mvp/Explorer_Mvp". The best-player clip comes first to match the
        // cache's order. A clip that failed to load has a null address here and must be absent
        // from the cache.
        for (const char* address : {c.mvpClip, c.idleClip})
            if (address != nullptr)
                expected.push_back(std::string(address).substr(std::string("Animation/").size()));
        EXPECT_EQ(cached, expected) << c.name;
        if (c.logged != nullptr)
            EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, c.logged)) << c.name;
        else
            EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u) << c.name;
    }
}

TEST(ShowcaseAnimation, TheLoopEndsWithItsFigure) {
    ShowcaseWorld world;
    world.figure->PlayIdle(Explorer());
    // Stops the figure in the middle of its first pause. The 7 s that follow are longer than two
    // pauses, so a loop that was still alive would be noticed.
    world.Seconds(1);
    world.figure->gameObject()->SetActive(false);
    int before = world.fired;
    world.Seconds(7);
    EXPECT_EQ(world.fired, before) << "deactivated: no more firing";
    world.figure->gameObject()->SetActive(true);
    world.figure->PlayIdle(Explorer());
    EXPECT_LT(world.UntilFired(), 3.5);
    Engine::Object::Destroy(world.figure->gameObject());
    // The watcher sits on its own object and outlives the figure, while its callback holds a plain
    // pointer to the figure's animator. It must be cleared before the next frame runs.
    world.watcher->onFrame = nullptr;
    world.Seconds(7);
    EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u);
}

}  // namespace
