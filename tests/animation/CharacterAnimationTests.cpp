/*
 * Tests the character's animation driver together with its clip loader, from the names in a
 * weapon's data to the state the animator ends up in. Weapon names become paths, the loader turns
 * paths into clips, and the clips replace those of the controller that carry the same name;
 * triggers, cross-fades and the move speed are then checked on the animator itself. The table
 * tests run each row in its own AnimationWorld, so that no clip, trigger or log line carries over.
 * Loads and the death routine take frames, so a test must await the task or step the world before
 * it looks at the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/match/gamedata/WeaponData.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/input/InputData.h"
#include "game/players/movement/CharacterMovementController.h"
#include "game/players/animation/AnimationLoader.h"
#include "game/players/animation/CharacterAnimationController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "tests/animation/AnimationWorld.h"
#include "tests/players/PlayerFixture.h"

namespace {

using namespace AnimationTest;
using Korvel::Hushling::Animation::AnimationLoader;
using Korvel::Hushling::Character::CharacterAnimationController;
using Korvel::Hushling::Equipment::EquipmentPreset;
using Korvel::Hushling::GameData::WeaponData;
using List = std::vector<std::string>;
using Character = CharacterAnimationController;

constexpr const char* kController = "animation/Character.controller.json";

// The clip names are given in the order idle, walk, catch, item casting, dead. An empty string
// means that the weapon has no clip for that slot.
std::shared_ptr<WeaponData> Weapon(std::string idle, std::string walk, std::string catchClip, std::string casting,
                                   std::string dead = "Default_Dead") {
    auto weapon = std::make_shared<WeaponData>();
    weapon->ID = "wp_test";
    weapon->AnimationIdle = std::move(idle);
    weapon->AnimationWalk = std::move(walk);
    weapon->AnimationCatch = std::move(catchClip);
    weapon->AnimationItemCasting = std::move(casting);
    weapon->AnimationDead = std::move(dead);
    return weapon;
}
// Only the weapon matters to the animation driver here, so the other slots are null. The weapon
// may be null as well, which the death test uses.
std::shared_ptr<const EquipmentPreset> Loadout(std::shared_ptr<const WeaponData> weapon) {
    return std::make_shared<EquipmentPreset>(std::move(weapon), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             std::vector<EquipmentPreset::FavoriteRef>{});
}
// Has no item casting clip, while the slingshot fills every slot. The two together cover an empty
// and a full set.
std::shared_ptr<WeaponData> Bat() {
    return Weapon("Melee_Idle", "Melee_Jogging", "Bat01_Attack", "");
}
std::shared_ptr<WeaponData> Slingshot() {
    return Weapon("Range_Idle", "Range_Jogging", "Slingshot01_Attack", "Range_ItemCasting");
}

TEST(CharacterAnimationPaths, SlotsGiveOnePathPerSuffixAndNothingForAnEmptyClip) {
    struct Case {
        const char* name;
        nlohmann::json suffixes;
        std::shared_ptr<WeaponData> weapon;
        bool isDefault;
        List expected;
    };
    // Paths are expected in the fixed order idle, jogging, attack, item casting, and an empty slot
    // is left out rather than kept as a blank. Suffixes replace the bare name: "Melee_Idle" with
    // "_a" and "_b" gives two paths and no "Melee_Idle".
    const Case cases[] = {
        {"weapon set, no suffixes", {}, Slingshot(), false,
         {"Character/Idle/Range_Idle", "Character/Jogging/Range_Jogging", "Character/Attack/Slingshot01_Attack",
          "Character/ItemCasting/Range_ItemCasting"}},
        {"two idle suffixes replace the bare idle path", {{"idleState", {"_a", "_b"}}}, Bat(), false,
         {"Character/Idle/Melee_Idle_a", "Character/Idle/Melee_Idle_b", "Character/Jogging/Melee_Jogging",
          "Character/Attack/Bat01_Attack"}},
        {"an empty catch clip loads no catch clip", {}, Weapon("Melee_Idle", "Melee_Jogging", "", "Range_ItemCasting"),
         false, {"Character/Idle/Melee_Idle", "Character/Jogging/Melee_Jogging",
                 "Character/ItemCasting/Range_ItemCasting"}},
        {"a hider gets the default set, never a catch clip", {{"catchState", {"_x"}}}, Slingshot(), true,
         {"Character/Idle/Default/Idle", "Character/Jogging/Default/Jogging",
          "Character/ItemCasting/Default/ItemCasting"}},
        {"the default set follows the weapon's empty slots", {}, Bat(), true,
         {"Character/Idle/Default/Idle", "Character/Jogging/Default/Jogging"}},
        {"a downloaded name leaving its folder gives no path", {},
         Weapon("../../scenes/Gameplay", "Melee_Jogging", "/etc/passwd", ""), false,
         {"Character/Jogging/Melee_Jogging"}},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        // A suffix column written as {} is a null JSON value and not an empty object, so it is
        // exchanged for an object before the fields are applied.
        auto* driver = world.Figure<Character>(kController, c.suffixes.is_null() ? nlohmann::json::object() : c.suffixes);
        // The default set needs the weapon too, but only to see which slots are filled: the bat
        // has no item casting clip, so its default set has none either.
        List paths = c.isDefault ? driver->DefaultAnimationPaths(*c.weapon) : driver->WeaponAnimationPaths(*c.weapon);
        EXPECT_EQ(paths, c.expected) << c.name;
    }
    // An empty name gives no path even when there are suffixes, since a suffix alone would name a
    // file that does not exist.
    EXPECT_EQ(Character::GetFullPaths("", {"a"}), List{});
    EXPECT_EQ(Character::GetFullPaths("p", {}), List{"p"});
    EXPECT_EQ(Character::GetFullPaths("p", {"a", "b"}), (List{"pa", "pb"}));
}

TEST(AnimationLoader, LoadsInPathOrderOnceEachAndReleasesOnlyWhatLoaded) {
    AnimationWorld world;
    // Four entries with one missing and one repeated. The result must keep one position per
    // request, so the missing path leaves a null at index 1 and the repeat gives the same clip at
    // index 3.
    AnimationLoader loader;
    auto both = loader.LoadAnimations({"Character/Idle/Melee_Idle", "Character/Idle/Missing",
                                       "Character/Attack/Bat01_Attack", "Character/Idle/Melee_Idle"});
    ASSERT_TRUE(world.Await(both));
    auto clips = both.Result();
    ASSERT_EQ(clips.size(), 4u);
    // Must stop the test on failure, because the lines below read the names through these
    // pointers.
    ASSERT_TRUE(clips[0] && clips[2]);
    EXPECT_EQ(clips[0]->name, "Idle") << "a clip carries the name of the controller clip it replaces";
    EXPECT_EQ(clips[2]->name, "Attack");
    EXPECT_EQ(clips[1], nullptr);
    EXPECT_EQ(clips[3], clips[0]);
    // The logged address has "Animation/" in front of the requested path: the loader takes short
    // paths and the asset service full ones.
    EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, "Animation/Character/Idle/Missing"));
    EXPECT_EQ(loader.CachedPaths(), (List{"Character/Attack/Bat01_Attack", "Character/Idle/Melee_Idle"}))
        << "a path that failed is not kept";

    auto again = loader.LoadAnimation("Character/Idle/Melee_Idle");
    EXPECT_TRUE(again.IsCompleted()) << "a cached path needs no load";
    EXPECT_EQ(again.Result(), clips[0]);

    loader.ReleaseAssets();
    EXPECT_TRUE(loader.CachedPaths().empty());
    // The service has to let go of the clips as well, not just the loader's list. That holds
    // although this test still keeps pointers to them.
    EXPECT_FALSE(world.service->HasCachedLoad("Animation/Character/Idle/Melee_Idle"));
    EXPECT_FALSE(world.service->HasCachedLoad("Animation/Character/Attack/Bat01_Attack"));
}

// The caller still receives the clip, but the loader must not store it. ReleaseAssets has already
// run, so a clip stored now would stay held with nothing to release it.
TEST(AnimationLoader, AClipArrivingAfterReleaseIsReleasedAtOnce) {
    AnimationWorld world;
    AnimationLoader loader;
    auto late = loader.LoadAnimation("Character/Idle/Range_Idle");
    // The load has to be pending when ReleaseAssets is called; had it finished, this would be an
    // ordinary release.
    ASSERT_FALSE(late.IsCompleted());
    loader.ReleaseAssets();
    ASSERT_TRUE(world.Await(late));
    EXPECT_NE(late.Result(), nullptr);
    EXPECT_TRUE(loader.CachedPaths().empty());
    EXPECT_FALSE(world.service->HasCachedLoad("Animation/Character/Idle/Range_Idle"));
}

TEST(AnimationLoader, CataloguedFilesThatAreNoUsableClipGiveNoneAndTheRestLoads) {
    // Uses a separate data folder whose catalogue lists files that cannot be used. The failure
    // therefore comes when the file is read and not when its address is looked up.
    AnimationWorld world(HUSHLING_ANIMATION_FIXTURES);
    AnimationLoader loader;
    auto loads = loader.LoadAnimations({"Character/Idle/Broken", "Character/Idle/Refused", "Character/Idle/Good"});
    ASSERT_TRUE(world.Await(loads));
    auto clips = loads.Result();
    // Failed clips still take up their places, which is why the good clip is found at index 2 and
    // not at 0.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0], nullptr);
    EXPECT_EQ(clips[1], nullptr);
    ASSERT_NE(clips[2], nullptr);
    EXPECT_EQ(clips[2]->name, "Idle");
    EXPECT_EQ(clips[2]->events.size(), 1u) << "an event past the clip's end is dropped";
    EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, "Animation/Character/Idle/Broken"));
    EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, "Animation/Character/Idle/Refused"));
    EXPECT_EQ(loader.CachedPaths(), List{"Character/Idle/Good"});
}

TEST(CharacterAnimationOverrides, ClipsSwapByTheirOwnNameAndEarlierSwapsStay) {
    struct Case {
        const char* name;
        List first;
        // May be empty, in which case no second override is made.
        List second;
        // controller clip -> address of the clip it should play ("" = the controller's own clip)
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Replacement goes by the name inside the clip and not by its file: the clip at Melee_Idle is
    // named "Idle" and so replaces "Idle", while Explorer_Mvp matches no clip of the controller.
    const Case cases[] = {
        {"a clip no controller clip is named after changes nothing", {"Character/Mvp/Explorer_Mvp"}, {},
         {{"Idle", ""}, {"Attack", ""}}},
        {"an earlier override is kept where a later one names nothing",
         {"Character/Idle/Melee_Idle", "Character/Attack/Bat01_Attack"}, {"Character/HitAndDead/Default_Dead"},
         {{"Idle", "Animation/Character/Idle/Melee_Idle"}, {"Attack", "Animation/Character/Attack/Bat01_Attack"},
          {"Dead", "Animation/Character/HitAndDead/Default_Dead"}}},
        {"a later override of the same clip wins", {"Character/Idle/Melee_Idle"}, {"Character/Idle/Range_Idle"},
         {{"Idle", "Animation/Character/Idle/Range_Idle"}}},
        {"a clip that fails is skipped and the rest applied",
         {"Character/Idle/Melee_Idle", "Character/Attack/NoSuchAttack", "Character/Jogging/Melee_Jogging"}, {},
         {{"Idle", "Animation/Character/Idle/Melee_Idle"}, {"Jogging", "Animation/Character/Jogging/Melee_Jogging"},
          {"Attack", ""}}},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* driver = world.Figure<Character>(kController);
        driver->Init(nullptr);
        auto* animator = driver->GetAnimator();
        auto own = [&](const std::string& clip) { return Playing(*animator, clip); };
        // The controller's own clips are recorded before the first override. Afterwards Playing
        // would return the replacement, and there would be nothing to compare an unchanged clip
        // with.
        std::map<std::string, std::shared_ptr<const Anim::AnimationClip>> controllerClips;
        for (const auto& [clip, address] : c.expected)
            controllerClips[clip] = own(clip);
        auto first = driver->OverrideAnimation(c.first);
        ASSERT_TRUE(world.Await(first)) << c.name;
        if (!c.second.empty()) {
            // Starts only after the first override has finished, so the rows test one swap on top
            // of another and not two loads racing.
            auto second = driver->OverrideAnimation(c.second);
            ASSERT_TRUE(world.Await(second)) << c.name;
        }
        for (const auto& [clip, address] : c.expected) {
            // Compared by pointer: the clip must be the very one the asset system holds for the
            // address, not just one with the same name.
            auto want = address.empty() ? controllerClips[clip] : world.Clip(address);
            EXPECT_EQ(own(clip), want) << c.name << ": " << clip;
        }
        // Holds even for the row with the clip that fails. The driver skips a null clip without an
        // error of its own.
        EXPECT_FALSE(world.log.Contains(Engine::LogSeverity::Error, "[CharacterAnimationController]")) << c.name;
    }
}

TEST(CharacterAnimationOverrides, WithoutAnAnimatorNothingIsSwappedAndItSaysSo) {
    AnimationWorld world;
    auto* driver = Engine::GameObject::Create("NoAnimator")->AddComponent<Character>();
    driver->Init(nullptr);
    auto task = driver->OverrideAnimation({"Character/Idle/Melee_Idle"});
    ASSERT_TRUE(world.Await(task));
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, "has no animator with a controller"));
    // No result is checked from here on; the calls only have to get through without an animator.
    // The frames at the end give the routine behind PlayDead time to run.
    driver->PlayTransToObj();
    driver->PlayIdle();
    driver->PlayDead(Loadout(Bat()));
    world.Frames(3);
}

TEST(CharacterAnimationTriggers, PlaysWithResetClearPendingTriggersAndOthersKeepThem) {
    struct Case {
        const char* name;
        // Called in this order, which matters: a play that resets wipes only the triggers set
        // before it.
        std::vector<void (Character::*)()> plays;
        List pending;
    };
    // Also fixes the order of the expected lists, since the pending triggers are collected by
    // walking this one. The first row fires the transform before the respawn, yet lists
    // "respawn-trigger" first.
    const List all{"hitdead-trigger", "respawn-trigger", "toobj-trigger", "tocha-trigger",
                   "attack-trigger",  "revive-trigger",  "itemcasting-trigger"};
    const Case cases[] = {
        {"respawn keeps a pending transform", {&Character::PlayTransToObj, &Character::PlayRespawn},
         {"respawn-trigger", "toobj-trigger"}},
        {"revive keeps it too", {&Character::PlayTransToObj, &Character::PlayRevive},
         {"toobj-trigger", "revive-trigger"}},
        {"boost clears pending triggers first", {&Character::PlayTransToObj, &Character::PlayRespawn, &Character::PlayBoost},
         {"itemcasting-trigger"}},
        {"back to the character clears them", {&Character::PlayRevive, &Character::PlayTransToCharacter},
         {"tocha-trigger"}},
        {"to a prop clears them", {&Character::PlayBoost, &Character::PlayTransToObj}, {"toobj-trigger"}},
        {"reset clears everything", {&Character::PlayRespawn, &Character::PlayRevive, &Character::ResetAnimation}, {}},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* driver = world.Figure<Character>(kController);
        driver->Init(nullptr);
        // No frame is stepped between the plays and the reading below, because the animator could
        // use up a trigger in its update and it would no longer count as pending.
        for (auto play : c.plays)
            (driver->*play)();
        List pending;
        for (const auto& trigger : all)
            if (driver->GetAnimator()->GetBool(trigger))
                pending.push_back(trigger);
        EXPECT_EQ(pending, c.pending) << c.name;
    }
}

TEST(CharacterAnimationTriggers, AMirroredActionIsAnnouncedBeforeItsTriggerFires) {
    AnimationWorld world;
    auto* driver = world.Figure<Character>(kController);
    driver->Init(nullptr);
    // Leaves a trigger pending on purpose, so the last check can tell whether PlayAnimation
    // cleared it.
    driver->PlayRespawn();
    std::vector<std::pair<int32_t, bool>> seen;  // action, trigger already set
    // The listener notes whether the trigger is set at the moment of the call. The expected false
    // proves that the announcement comes first, and the 4 that the action number arrives
    // unchanged.
    driver->PlayActionStarted.Subscribe(&seen, [&](int32_t action) {
        seen.emplace_back(action, driver->GetAnimator()->GetBool(Character::toObjectTriggerKey));
    });
    driver->PlayAnimation(Character::toObjectTriggerKey, 4);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{{4, false}}));
    EXPECT_TRUE(driver->GetAnimator()->GetBool(Character::toObjectTriggerKey));
    EXPECT_FALSE(driver->GetAnimator()->GetBool(Character::respawnTriggerKey)) << "fired with reset";
}

TEST(CharacterAnimationLocomotion, SpeedIsAFractionOfTheSprintSpeedAndZeroWhileCrouching) {
    struct Case {
        const char* name;
        bool withSpeeds;  // the role's speeds loaded from the game data (hider sprint 5)
        float moveSpeed;
        bool crouch;
        float expected;
    };
    // With a sprint speed of 5, walking at 3.5 gives 3.5 / 5 = 0.7 and sprinting gives 1. The
    // crouching row would give 2 / 5 = 0.4 but must read 0.
    const Case cases[] = {
        {"walking", true, 3.5f, false, 0.7f},
        {"sprinting", true, 5.0f, false, 1.0f},
        {"crouching", true, 2.0f, true, 0.0f},
        {"no speeds yet: standing, not a division by zero", false, 2.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* data =
            Engine::GameObject::Create("GameData")->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
        // The manager exists in every row but is filled only here. In the last row no sprint speed
        // is known, and the driver must report 0 instead of dividing by it.
        if (c.withSpeeds) {
            data->Init(nullptr);
            ASSERT_TRUE(data->ParseDocument(ReadData("hushling-gamedata.json")));
        }
        auto player = PlayersTest::MakePlayer("p1", true, nullptr);
        auto* movement = player->MovementController();
        movement->UpdateMovement();
        if (c.crouch)
            movement->ReceivedMovementInput(Korvel::Hushling::GameInput::MovementInputData(
                "m", Korvel::Hushling::GameInput::MovementInputType::Crouch, Engine::Vector3(0, 0, 1)));
        movement->SetCurrentMoveSpeed(c.moveSpeed);
        auto* driver = world.Figure<Character>(kController);
        driver->Init(player.get());
        driver->UpdateLogic();
        EXPECT_FLOAT_EQ(driver->GetAnimator()->GetFloat(Character::moveSpeedKey), c.expected) << c.name;
        driver->ResetLocomotionAnimation();
        EXPECT_EQ(driver->GetAnimator()->GetFloat(Character::moveSpeedKey), 0.0f) << c.name;
        // The driver was given a plain pointer to the player, and the player, declared after the
        // world, is destroyed before it. Disposing here ends the driver's use of it in time.
        driver->Dispose();
    }
}

TEST(CharacterAnimationStates, IdleAndCatchCrossFadeUnlessTheControllerTransitionsByItself) {
    // One row per play call: haveTransition goes into the driver's field, and from is the state
    // the animator is put in before the call.
    struct Case {
        const char* name;
        bool haveTransition;
        void (Character::*play)();
        const char* from;
        const char* fadesTo;  // nullptr: no fade
    };
    const Case cases[] = {
        {"idle fades in", false, &Character::PlayIdle, "Attack", "Idle"},
        {"idle with its own transition does nothing", true, &Character::PlayIdle, "Attack", nullptr},
        {"catch fades in whatever the flag", true, &Character::PlayCatch, "Idle", "Attack"},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* driver = world.Figure<Character>(kController, {{"haveTransition", c.haveTransition}});
        driver->Init(nullptr);
        auto* animator = driver->GetAnimator();
        animator->Play(c.from);
        // Lets the starting state take hold, so a transition seen afterwards can only come from
        // the play call.
        world.Frames(2);
        (driver->*c.play)();
        if (c.fadesTo == nullptr) {
            EXPECT_FALSE(animator->IsInTransition(0)) << c.name;
            EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(c.from)) << c.name;
            continue;
        }
        ASSERT_TRUE(animator->IsInTransition(0)) << c.name;
        EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName(c.fadesTo)) << c.name;
        // During a fade the current state is still the one being left. The fade is a fraction of
        // that state's length, so leaving a state twice as long takes twice the time.
        float length = animator->GetCurrentAnimatorStateInfo(0).length;
        EXPECT_NEAR(animator->GetAnimatorTransitionInfo(0).duration, length * Character::defaultFadeDuration, 1e-5f)
            << c.name;
    }
}

TEST(CharacterAnimationDeath, TheKillerWeaponsClipPlaysAndAFailedClipStillDies) {
    struct Case {
        const char* name;
        std::shared_ptr<const EquipmentPreset> killer;
        const char* deadClip;  // address swapped in; nullptr: the controller's own
        const char* logged;    // an error naming this, or nullptr for none
    };
    // Only a clip that fails to load is an error. A null loadout or one without a weapon is an
    // ordinary death, which plays the controller's own clip and logs nothing.
    const Case cases[] = {
        {"the killer weapon's dead clip", Loadout(Bat()), "Animation/Character/HitAndDead/Default_Dead", nullptr},
        {"a dead clip that does not load",
         Loadout(Weapon("Melee_Idle", "Melee_Jogging", "Bat01_Attack", "", "Nowhere_Dead")), nullptr,
         "Animation/Character/HitAndDead/Nowhere_Dead"},
        {"no killer loadout", nullptr, nullptr, nullptr},
        {"a killer without a weapon", Loadout(nullptr), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* driver = world.Figure<Character>(kController);
        driver->Init(nullptr);
        auto* animator = driver->GetAnimator();
        // Taken before the death, as it is the clip expected whenever none is swapped in.
        auto own = Playing(*animator, "Dead");
        driver->PlayDead(c.killer);
        bool died = false;
        // The clip has to load before the death plays, so the number of frames is not fixed: up to
        // 60 are allowed, one second. The next state counts too, because the animator may still be
        // moving into "Dead".
        for (int i = 0; i < 60 && !died; ++i) {
            world.Frames(1);
            died = animator->GetCurrentAnimatorStateInfo(0).IsName("Dead") ||
                   animator->GetNextAnimatorStateInfo(0).IsName("Dead");
        }
        EXPECT_TRUE(died) << c.name;
        EXPECT_EQ(Playing(*animator, "Dead"), c.deadClip ? world.Clip(c.deadClip) : own) << c.name;
        // The message must name the address that failed. The other rows must be free of errors
        // altogether, not just of this one.
        if (c.logged != nullptr)
            EXPECT_TRUE(world.log.Contains(Engine::LogSeverity::Error, c.logged)) << c.name;
        else
            EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u) << c.name;
    }
}

TEST(CharacterAnimationDeath, ASecondDeathRestartsTheRoutineAndADestroyedCharacterEndsIt) {
    AnimationWorld world;
    auto* driver = world.Figure<Character>(kController);
    driver->Init(nullptr);
    auto* animator = driver->GetAnimator();
    // The first killer's clip cannot load and the second's can, and no frame runs between the two
    // calls. Ending up with Default_Dead means that the second death took over from the first.
    driver->PlayDead(Loadout(Weapon("", "", "", "", "Nowhere_Dead")));
    driver->PlayDead(Loadout(Bat()));
    world.Frames(30);
    EXPECT_EQ(Playing(*animator, "Dead"), world.Clip("Animation/Character/HitAndDead/Default_Dead"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Dead"));

    // The first death may have logged an error for its missing clip, which would spoil the count
    // at the end.
    world.log.Clear();

    auto* victim = world.Figure<Character>(kController);
    victim->Init(nullptr);
    // A Ref turns false once its object is destroyed, which a plain pointer could not report.
    Engine::Ref<Anim::Animator> victimAnimator(victim->GetAnimator());
    victim->PlayDead(Loadout(Slingshot()));
    // Destroyed before any frame is stepped, so the death routine is still under way. It has to
    // end without touching the lost animator or logging an error.
    Engine::Object::Destroy(victim->gameObject());
    world.Frames(30);
    EXPECT_FALSE(victimAnimator);
    EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u);
}

TEST(CharacterAnimationPrepare, AHiderWearsTheDefaultSetAndASeekerItsWeaponsSet) {
    struct Case {
        const char* name;
        bool isUseDefault;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Both rows use the slingshot, so only the flag decides. The hider's "Attack" stays the
    // controller's own although the weapon has an attack clip, since the default set never
    // contains one.
    const Case cases[] = {
        {"hider", true,
         {{"Idle", "Animation/Character/Idle/Default/Idle"}, {"Jogging", "Animation/Character/Jogging/Default/Jogging"},
          {"ItemCasting", "Animation/Character/ItemCasting/Default/ItemCasting"}, {"Attack", ""}}},
        {"seeker", false,
         {{"Idle", "Animation/Character/Idle/Range_Idle"}, {"Jogging", "Animation/Character/Jogging/Range_Jogging"},
          {"Attack", "Animation/Character/Attack/Slingshot01_Attack"},
          {"ItemCasting", "Animation/Character/ItemCasting/Range_ItemCasting"}}},
    };
    for (const Case& c : cases) {
        AnimationWorld world;
        auto* driver = world.Figure<Character>(kController);
        driver->Init(nullptr);
        auto* animator = driver->GetAnimator();
        auto ownAttack = Playing(*animator, "Attack");
        driver->PrepareAnimations(Loadout(Slingshot()), c.isUseDefault);
        // There is no task to wait for here, so the frames give the loads time to finish and the
        // clips time to be swapped in.
        world.Frames(10);
        for (const auto& [clip, address] : c.expected)
            EXPECT_EQ(Playing(*animator, clip), address.empty() ? ownAttack : world.Clip(address)) << c.name << clip;
        // The list is copied before Dispose, which releases the clips; afterwards the loader could
        // not tell which paths to check.
        auto paths = driver->Loader()->CachedPaths();
        driver->Dispose();
        for (const auto& path : paths)
            EXPECT_FALSE(world.service->HasCachedLoad(AnimationLoader::GetFullPath(path))) << c.name << path;
    }
}

TEST(CharacterAnimationData, TheCharactersControllerCarriesEveryHashAndEventTheDriversUse) {
    AnimationWorld world;
    auto controller = Anim::AnimationSystem::Of(world.runtime).LoadController(kController);
    ASSERT_NE(controller, nullptr);
    // The file must load without a warning as well as without an error, so a flaw the loader
    // merely tolerates also fails the test.
    EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u);
    EXPECT_EQ(world.log.Count(Engine::LogSeverity::Warning), 0u);
    using T = Anim::AnimatorControllerParameterType;
    // The driver addresses parameters by these hashes, so each must exist in the controller file
    // and have the type the driver sets. A parameter renamed in the file alone is caught here.
    const std::pair<int32_t, T> parameters[] = {
        {Character::moveSpeedKey, T::Float},         {Character::deadTriggerKey, T::Trigger},
        {Character::respawnTriggerKey, T::Trigger},  {Character::toObjectTriggerKey, T::Trigger},
        {Character::toCharacterTriggerKey, T::Trigger}, {Character::attackTriggerKey, T::Trigger},
        {Character::reviveTriggerKey, T::Trigger},   {Character::boostTriggerKey, T::Trigger},
    };
    for (const auto& [hash, type] : parameters) {
        int i = controller->FindParameter(hash);
        // FindParameter gives a negative number for an unknown hash, so the test must stop before
        // using it as an index.
        ASSERT_GE(i, 0) << hash;
        EXPECT_EQ(controller->parameters[i].type, type) << controller->parameters[i].name;
    }
    EXPECT_GE(controller->FindState(0, Character::idleStateNameKey), 0);
    EXPECT_GE(controller->FindState(0, Character::attackStateNameKey), 0);
    // Each trigger leads somewhere: fired from Idle, the state changes.
    for (const char* trigger : {"hitdead-trigger", "respawn-trigger", "toobj-trigger", "tocha-trigger",
                                "attack-trigger", "revive-trigger", "itemcasting-trigger"}) {
        // A new object for each trigger, so each one starts from the controller's entry state and
        // not from where the last trigger led.
        auto* go = Engine::GameObject::Create("Probe");
        auto* animator = go->AddComponent<Anim::Animator>();
        animator->SetRuntimeAnimatorController(controller);
        // One frame first, so the animator is already in Idle when the trigger is set.
        world.Frames(1);
        animator->SetTrigger(trigger);
        world.Frames(1);
        // Fails only if the animator rests in Idle. A trigger passes by having changed the state
        // already or by having a transition under way.
        EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle") && !animator->IsInTransition(0))
            << trigger;
        Engine::Object::Destroy(go);
    }
}

}  // namespace
