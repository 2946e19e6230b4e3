/*
 * Follows a weapon from being seated on its character to showing its catch effect. Setup places
 * the copy in the weapon container and ties its model to the character's transparency. An attack
 * plays the weapon's clip, whose named events reach the event handler, and that shows or hides the
 * effect container. With a melee hit box the container leaves the weapon and is placed at the hit
 * box for each catch, so binding it has to wait until the hit box has loaded.
 */
#include <string>
#include <vector>

#include "WeaponsTestWorld.h"
#include "game/players/model/CharacterAnimationEventHandler.h"
#include "game/players/weapons/WeaponAnimationController.h"
#include "game/players/weapons/WeaponAnimationEventHandler.h"
#include "game/players/weapons/WeaponModelController.h"
#include "game/players/weapons/WeaponVfxController.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"

namespace {

using namespace WeaponsTest;
using Hushling::Weapon::WeaponAnimationEventHandler;
using Hushling::Weapon::WeaponVfxController;
using Korvel::Platform::Render::MeshRenderer;

// A renderer the model base holds casts no shadow while the model is see-through.
bool CastsShadow(GameObject& object) {
    return object.GetComponent<MeshRenderer>()->shadowCastingMode != Korvel::Platform::Render::ShadowCastingMode::Off;
}

GameObject* Child(WeaponController& weapon, const char* name) {
    return weapon.transform().Find(name)->gameObject();
}

TEST(WeaponSeating, TheWeaponSitsInTheContainerAtItsRotationAndEveryRendererFadesWithTheCharacter) {
    struct Case {
        const char* address;
        Vector3 rotation;
    };
    // The two weapons need different rotations, so a seating that ignored the rotation would pass
    // for wp_both but fail for wp_trail.
    for (const Case& c : {Case{"wp_trail", Vector3(90, 0, 0)}, Case{"wp_both", Vector3(0, 0, 0)}}) {
        SCOPED_TRACE(c.address);
        World w;
        Character seeker = w.MakeCharacter("s", Vector3(4, 0, -2), 30);
        auto weapon = w.SetupWeapon(seeker, c.address, World::Preset(&WeaponType::Range, "bl_test"));
        ASSERT_TRUE(weapon);
        EXPECT_EQ(weapon->transform().parent(), &seeker.weaponContainer->transform());
        EXPECT_LT(Vector3::Distance(weapon->transform().localPosition(), Vector3::zero), 1e-5f);
        EXPECT_LT(Vector3::Distance(weapon->transform().localEulerAngles(), c.rotation), 1e-3f);

        // The character turns see-through at once: so does every part of the weapon, the inactive one too.
        seeker.model->TransparentUpdated.Invoke(true, true);
        EXPECT_TRUE(weapon->ModelController()->IsTransparentFXEnabled());
        EXPECT_FALSE(weapon->ModelController()->IsPulsing());
        EXPECT_FALSE(CastsShadow(*Child(*weapon, "Blade")));
        EXPECT_FALSE(CastsShadow(*Child(*weapon, "Spare")));
        // The first argument says whether the character is see-through, the second whether the
        // change is immediate. Shadows must come back when the model turns solid, so that the
        // effect is not one-way.
        seeker.model->TransparentUpdated.Invoke(false, true);
        EXPECT_TRUE(CastsShadow(*Child(*weapon, "Spare")));
        // Not immediate: the pulse runs, as the character's does.
        seeker.model->TransparentUpdated.Invoke(true, false);
        EXPECT_TRUE(weapon->ModelController()->IsPulsing());

        // After Dispose the weapon no longer follows the character.
        weapon->Dispose();
        seeker.model->TransparentUpdated.Invoke(true, true);
        EXPECT_FALSE(weapon->ModelController()->IsTransparentFXEnabled());
        // The weapon was the only listener, so a count of 0 shows that Dispose removed its
        // subscription and did not merely ignore the call.
        EXPECT_EQ(seeker.model->TransparentUpdated.Count(), 0u);
    }
}

TEST(WeaponAnimation, TheAttackFiresWithOtherTriggersResetAndActionStartsAreFollowedOnlyWhenSubscribed) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3::zero);
    auto weapon = w.SetupWeapon(seeker, "wp_trail", World::Preset(&WeaponType::Range, "bl_test"));
    ASSERT_TRUE(weapon);
    auto* animation = weapon->AnimationController();
    auto* animator = animation->animator.Get();
    ASSERT_NE(animator, nullptr);
    // A lambda, so that each check reads the animator afresh; a stored state would not change as
    // frames run.
    auto state = [&] { return animator->GetCurrentAnimatorStateInfo(0); };

    // A trigger set before the attack does not fire after it.
    animator->SetTrigger("other-trigger");
    animation->PlayAttack();
    w.Frame();
    EXPECT_TRUE(state().IsName("Attack"));
    w.Run(1.0);
    EXPECT_TRUE(state().IsName("Idle"));

    // Init does not follow the character's action starts.
    EXPECT_FALSE(animation->IsSubscribed());
    seeker.animation->PlayActionStarted.Invoke(3);
    w.Frame();
    EXPECT_TRUE(state().IsName("Idle"));
    animation->Subscribe();
    seeker.animation->PlayActionStarted.Invoke(4);  // Hit has no weapon animation
    w.Frame();
    EXPECT_TRUE(state().IsName("Idle"));
    seeker.animation->PlayActionStarted.Invoke(3);  // Catch
    w.Frame();
    EXPECT_TRUE(state().IsName("Attack"));
    // Lets the attack finish first. Otherwise the animator would still be in Attack below, and the
    // check for Idle could not tell an ignored action from one that was followed.
    w.Run(1.0);
    animation->Unsubscribe();
    seeker.animation->PlayActionStarted.Invoke(3);
    w.Frame();
    EXPECT_TRUE(state().IsName("Idle"));
    EXPECT_EQ(seeker.animation->PlayActionStarted.Count(), 0u);
}

TEST(WeaponEvents, OnlyCatchInItsExactCaseShowsOrHidesTheCatchEffect) {
    struct Case {
        const char* method;
        const char* action;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"PlayVfx", "Catch", true}, {"PlayVfx", "Attack", false}, {"PlayVfx", "catch", false},
        {"PlayVfx", "CATCH", false}, {"PlayVfx", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        World w;
        Character seeker = w.MakeCharacter("s", Vector3::zero);
        auto weapon = w.SetupWeapon(seeker, "wp_trail", World::Preset(&WeaponType::Range, "bl_test"));
        auto* handler = weapon->gameObject()->GetComponent<WeaponAnimationEventHandler>();
        GameObject* container = weapon->VfxController()->catchVfxContainer.Get();
        // True even for actions that show nothing: the result says that the method name was
        // recognised, not that the effect started.
        EXPECT_TRUE(handler->ReceiveNamedCall(c.method, c.action));
        EXPECT_EQ(container->activeSelf(), c.shown);
        if (c.shown) {
            // Tried while the effect is visible, since only then can a stop that wrongly matched
            // be noticed.
            handler->ReceiveNamedCall("StopVfx", "catch");
            EXPECT_TRUE(container->activeSelf()) << "a stop in another case hides nothing";
            handler->ReceiveNamedCall("StopVfx", "Catch");
            EXPECT_FALSE(container->activeSelf());
        }
    }
}

TEST(WeaponEffects, TheParticlePlaysOverTheTrailAndHidesItsContainerWhenItDies) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3::zero);
    auto weapon = w.SetupWeapon(seeker, "wp_both", World::Preset(&WeaponType::Range, "bl_test"));
    WeaponVfxController* vfx = weapon->VfxController();
    // This weapon has both a particle and a trail. The particle takes precedence, and the trail
    // must stay off later as well as at the first moment.
    vfx->PlayVfx();
    EXPECT_TRUE(vfx->catchParticle->isPlaying());
    EXPECT_FALSE(vfx->catchTrailRenderer->emitting);
    w.Run(0.1);
    EXPECT_TRUE(vfx->catchVfxContainer->activeSelf());
    EXPECT_FALSE(vfx->catchTrailRenderer->emitting);
    // No StopVfx is sent in this test, so the container can only have been hidden by the effect
    // noticing that its particle has died.
    w.Run(1.0);
    EXPECT_FALSE(vfx->catchParticle->IsAlive());
    EXPECT_FALSE(vfx->catchVfxContainer->activeSelf()) << "the particle's end stops the effect";
}

TEST(WeaponEffects, TheTrailEmitsForAQuarterSecondAtOnceAndItsContainerStaysShown) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3::zero);
    auto weapon = w.SetupWeapon(seeker, "wp_trail", World::Preset(&WeaponType::Range, "bl_test"));
    WeaponVfxController* vfx = weapon->VfxController();
    EXPECT_FLOAT_EQ(vfx->trailRendererTime, 0.25f);
    EXPECT_FLOAT_EQ(vfx->trailDelayStart, 0.0f);
    vfx->PlayVfx();
    w.Frame();
    EXPECT_TRUE(vfx->catchTrailRenderer->emitting);
    // One frame plus 0.2 s is still inside the 0.25 s of emission; the further 0.1 s goes past it.
    w.Run(0.2);
    EXPECT_TRUE(vfx->catchTrailRenderer->emitting);
    w.Run(0.1);
    EXPECT_FALSE(vfx->catchTrailRenderer->emitting);
    // Unlike a particle, a trail that has finished leaves its container shown, and hiding it is
    // left to the StopVfx event.
    EXPECT_TRUE(vfx->catchVfxContainer->activeSelf());
}

TEST(WeaponEffects, WithAHitBoxTheEffectLeavesTheWeaponAndPlaysAtTheHitBoxPositionAndYaw) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3(3, 0, 5), 90);
    auto weapon = w.SetupWeapon(seeker, "wp_trail", World::Preset(&WeaponType::Melee, "hb_test"));
    WeaponVfxController* vfx = weapon->VfxController();
    GameObject* container = vfx->catchVfxContainer.Get();
    Engine::Transform* hitbox = seeker.collision->GetHitboxTransform();
    ASSERT_NE(hitbox, nullptr);
    EXPECT_EQ(vfx->HitboxTransform(), hitbox);
    EXPECT_EQ(container->transform().parent(), nullptr) << "at the scene root";

    // The hit box moves with the character; the effect appears where it is at the catch.
    seeker.object->transform().SetPositionAndRotation(Vector3(-2, 0, 1), Engine::Quaternion::Euler(0, 200, 0));
    vfx->PlayVfx();
    // The hit box sits one metre ahead, so at yaw 200 it is near (-2 + sin 200, 0, 1 + cos 200) =
    // (-2.34, 0, 0.06). The character moved after setup, so a position remembered from binding
    // would fail here.
    EXPECT_LT(Vector3::Distance(container->transform().position(), hitbox->position()), 1e-4f);
    EXPECT_NEAR(container->transform().eulerAngles().y, 200.0f, 1e-3f);
    EXPECT_NEAR(container->transform().eulerAngles().x, 0.0f, 1e-3f);

    // A ranged weapon has no hit box: its effect stays on the weapon.
    Character ranged = w.MakeCharacter("t", Vector3(8, 0, 0));
    auto gun = w.SetupWeapon(ranged, "wp_trail", World::Preset(&WeaponType::Range, "bl_test"));
    EXPECT_EQ(gun->VfxController()->catchVfxContainer->transform().parent(), &gun->transform());
}

TEST(WeaponEffects, BindingTheEffectWaitsForTheHitBox) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3::zero);
    // Built step by step instead of through SetupWeapon, so that the test can look at the moment
    // between starting the hit box load and its completion.
    auto weapon = w.Await(w.assets.Instantiate<WeaponController>(Korvel::AssetManagement::AssetKey("wp_trail"),
                                                                   &seeker.weaponContainer->transform()));
    ASSERT_TRUE(weapon);
    seeker.collision->Init(World::Preset(&WeaponType::Melee, "hb_test"));
    ASSERT_FALSE(seeker.collision->IsHitboxCreateCompleted()) << "the hit box is still loading";
    weapon->Init(seeker.player);
    auto binding = weapon->SetTransformToVfx();
    EXPECT_FALSE(binding.IsCompleted());
    // The binding must not pick up a half-loaded hit box: the transform stays null until the wait
    // is over.
    EXPECT_EQ(weapon->VfxController()->HitboxTransform(), nullptr);
    w.Await(binding);
    EXPECT_TRUE(seeker.collision->IsHitboxCreateCompleted());
    EXPECT_EQ(weapon->VfxController()->HitboxTransform(), seeker.collision->GetHitboxTransform());
    EXPECT_TRUE(weapon->VfxController()->IsContainerDetached());
}

TEST(WeaponEffects, TheCharactersAttackClipStartsTheWeaponsAttackWhoseClipShowsAndHidesTheEffect) {
    World w;
    Character seeker = w.MakeCharacter("s", Vector3::zero);
    auto* animator = seeker.object->AddComponent<Korvel::Platform::Animation::Animator>();
    animator->SetRuntimeAnimatorController(Korvel::Platform::Animation::AnimationSystem::Of(w.runtime).LoadController(
        "animation/character_test.controller.json"));
    // Receives the events of the character's clip. Without it the clip would play but the weapon's
    // attack would not start.
    seeker.object->AddComponent<Hushling::Character::CharacterAnimationEventHandler>();
    auto weapon = w.SetupWeapon(seeker, "wp_trail", World::Preset(&WeaponType::Melee, "hb_test"));
    GameObject* container = weapon->VfxController()->catchVfxContainer.Get();
    // Only the character's animator is triggered. Everything after that has to happen through clip
    // events: the character's clip starts the weapon's attack, and the weapon's clip shows the
    // effect.
    animator->SetTrigger("catch-trigger");
    w.Run(0.3);
    EXPECT_TRUE(container->activeSelf()) << "the weapon's clip raised PlayVfx with Catch";
    EXPECT_LT(Vector3::Distance(container->transform().position(), seeker.collision->GetHitboxTransform()->position()),
              1e-4f);
    // At 0.6 or 0.7 s the exact moment does not matter, as long as the weapon's clip has passed
    // its stop event; here the total is 0.3 + 0.4 = 0.7 s.
    w.Run(0.4);
    EXPECT_FALSE(container->activeSelf()) << "and StopVfx with Catch";
}

}  // namespace
