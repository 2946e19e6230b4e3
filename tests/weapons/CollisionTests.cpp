/*
 * Puts characters with melee and ranged weapon presets into a small simulated world and checks
 * what their collision component reports as time passes. Init picks a melee or range component
 * from the preset's weapon kind, ActivateHitbox starts a catch, and the list and hider queries are
 * asked at chosen moments. A melee hit box loads once per setup and is awaited before use, while
 * each ranged activation gets its own bullet. Objects are placed first, frames run next, and
 * questions come last. The later tests swap or destroy weapons and characters and count what is
 * left.
 */
#include <string>
#include <vector>

#include "WeaponsTestWorld.h"
#include "game/core/assets/pooling/PoolManager.h"
#include "game/players/collision/BulletCollisionController.h"
#include "game/players/collision/HitBoxCollisionController.h"
#include "game/players/collision/MeleeWeaponCollisionController.h"
#include "game/players/collision/RangeWeaponCollisionController.h"
#include "game/players/weapons/WeaponVfxController.h"

namespace {

using namespace WeaponsTest;
using Hushling::Players::BulletCollisionController;
using Hushling::Players::HitBoxCollisionController;
using Hushling::Players::MeleeWeaponCollisionController;
using Hushling::Players::RangeWeaponCollisionController;
using List = std::vector<std::string>;

// Gives null when the character currently has another kind of collision component or none, so a
// non-null result also proves the kind. Call it again after each Init, because Init replaces the
// component.
MeleeWeaponCollisionController* Melee(Character& c) {
    return dynamic_cast<MeleeWeaponCollisionController*>(c.collision->GetWeaponCollisionController());
}
RangeWeaponCollisionController* Range(Character& c) {
    return dynamic_cast<RangeWeaponCollisionController*>(c.collision->GetWeaponCollisionController());
}
// For a ranged weapon this is not a plain read: asking hands over the recorded hits and empties
// the record, so a second call right after the first returns an empty list.
List Hiders(Character& c) {
    List hiders;
    c.collision->TryGetHidersInHitbox(hiders);
    return hiders;
}
// The bullet copies (not the template), rented or free.
std::vector<BulletCollisionController<>*> Bullets(World& w) {
    // The argument true makes the search include inactive objects. Without it, bullets waiting for
    // their delay and bullets back in the pool would be missed.
    std::vector<BulletCollisionController<>*> out;
    for (auto* b : w.runtime.FindObjectsOfType<BulletCollisionController<>>(true))
        if (b->IsPoolInstance())
            out.push_back(b);
    return out;
}

// A melee seeker "s" at the origin facing +z with its hit box loaded.
struct MeleeWorld : World {
    Character seeker = MakeCharacter("s", Vector3::zero);
    MeleeWorld() {
        seeker.collision->Init(Preset(&WeaponType::Melee, "hb_test"));
        // Init only starts the load, so the hit box pointer is usable only after this wait. Tests
        // built on this world may call HitBox() straight away.
        Await(Melee(seeker)->HitboxCreation());
        Frames(2);
    }
};

TEST(CharacterCollision, TheWeaponKindChoosesTheCollisionComponentAndTheQueriesForwardToIt) {
    World w;
    Character c = w.MakeCharacter("s", Vector3::zero);
    c.collision->Init(World::Preset(&WeaponType::Melee, "hb_test"));
    auto* melee = Melee(c);
    ASSERT_NE(melee, nullptr);
    w.Await(melee->HitboxCreation());
    EXPECT_EQ(c.collision->GetHitboxTransform(), &melee->HitBox()->transform());
    EXPECT_EQ(c.collision->GetHitboxTransform()->parent(), &c.componentContainer->transform());

    // A second Init on the same character swaps the component. The queries answer for the new
    // weapon at once, but the component count is taken only after a frame has run.
    c.collision->Init(World::Preset(&WeaponType::Range, "bl_test"));
    EXPECT_NE(Range(c), nullptr);
    EXPECT_EQ(c.collision->GetHitboxTransform(), nullptr);
    EXPECT_TRUE(c.collision->IsHitboxCreateCompleted());
    w.Frame();
    EXPECT_EQ(c.object->GetComponents<Hushling::Players::WeaponCollisionController>().size(), 1u)
        << "the melee component is gone";

    // A kind that is neither: no component, logged, and the queries answer "nothing".
    c.collision->Init(World::Preset(nullptr, "bl_test", 0.3f, 0.8f, 14.0f, "wp_odd"));
    EXPECT_EQ(c.collision->GetWeaponCollisionController(), nullptr);
    EXPECT_TRUE(w.Logged("the weapon 'wp_odd' is neither melee nor range"));
    // With no component to forward to, activation must do nothing. Creation still counts as
    // completed, so code that waits for the hit box is not held up by a weapon that has none.
    c.collision->ActivateHitbox();
    EXPECT_TRUE(c.collision->IsHitboxCreateCompleted());
    EXPECT_FALSE(c.collision->HaveHitboxInList());
    EXPECT_FALSE(c.collision->HaveHiderInHitbox());
    EXPECT_TRUE(Hiders(c).empty());
}

TEST(MeleeHitbox, TheHitBoxKeepsTheTemplatesPoseRelativeToTheContainerWhereverTheCharacterStands) {
    World w;
    Character c = w.MakeCharacter("s", Vector3(6, 0, -4), 90);
    c.collision->Init(World::Preset(&WeaponType::Melee, "hb_test"));
    w.Await(Melee(c)->HitboxCreation());
    Engine::Transform* hitbox = c.collision->GetHitboxTransform();
    // The template's offset is one metre along local z. A yaw of 90 degrees turns that into world
    // +x, so (6, 0, -4) becomes (7, 0, -4). The uneven start position and yaw would expose an
    // offset applied in world space.
    EXPECT_LT(Vector3::Distance(hitbox->localPosition(), Vector3(0, 0, 1)), 1e-5f);
    // One metre ahead of a character facing +x.
    EXPECT_LT(Vector3::Distance(hitbox->position(), Vector3(7, 0, -4)), 1e-4f);
    // A hider standing there is caught.
    w.MakeCharacter("h", Vector3(7.2f, 0, -4));
    w.Frames(3);
    EXPECT_EQ(Hiders(c), (List{"h"}));
}

TEST(MeleeHitbox, ItIsLiveFromDelayToDelayPlusTimeoutAndTheFirstWindowToEndSwitchesItOff) {
    MeleeWorld w;
    auto* hitbox = Melee(w.seeker)->HitBox();
    auto live = [&] { return w.seeker.collision->HaveHitboxInList(); };
    w.seeker.collision->ActivateHitbox();  // Delay 0.3 s, Timeout 0.8 s
    // The samples sit 0.02 s on either side of both edges of the window from 0.3 to 1.1 s: 0.28
    // and 0.32 around the start, 1.08 and 1.12 around the end.
    w.Run(0.28);
    EXPECT_FALSE(live());
    EXPECT_FALSE(hitbox->IsHitboxActivated());
    w.Run(0.04);
    EXPECT_TRUE(live());
    EXPECT_TRUE(hitbox->IsHitboxActivated());
    w.Run(0.76);  // 1.08 s
    EXPECT_TRUE(live());
    w.Run(0.04);  // 1.12 s
    EXPECT_FALSE(live());
    EXPECT_FALSE(hitbox->IsHitboxActivated());

    // Overlapping catches: the second window [0.8, 1.6] is cut by the first one's end at 1.1.
    w.seeker.collision->ActivateHitbox();
    w.Run(0.5);
    w.seeker.collision->ActivateHitbox();
    w.Run(0.55);  // 1.05 s after the first
    EXPECT_TRUE(live());
    w.Run(0.1);  // 1.15 s
    EXPECT_FALSE(live());
    // 1.15 + 0.55 = 1.70 s, which is past the second window's own end at 1.6 s. Ending a window
    // that has already been cut must neither fail nor switch the hit box back on.
    w.Run(0.55);  // the second window's end changes nothing
    EXPECT_FALSE(live());

    // The windows run on the real clock: a stopped game clock does not hold them.
    Engine::Time::SetTimeScale(0.0f);
    w.seeker.collision->ActivateHitbox();
    w.Run(0.32);
    EXPECT_TRUE(live());
    // The time scale is set through a static call and not on this test's world, so it is put back
    // before leaving. The check above is an EXPECT, which lets this line run even when it fails.
    Engine::Time::SetTimeScale(1.0f);
}

TEST(MeleeHitbox, ACatchBeforeTheHitBoxHasLoadedTouchesNothingAndSetsNothingLive) {
    World w;
    Character c = w.MakeCharacter("s", Vector3::zero);
    c.collision->Init(World::Preset(&WeaponType::Melee, "hb_test"));
    // An ASSERT, because the test means nothing if the load has already finished: the activation
    // below has to come first.
    ASSERT_FALSE(c.collision->IsHitboxCreateCompleted());
    c.collision->ActivateHitbox();
    w.Await(Melee(c)->HitboxCreation());
    // Checking after each frame, and not just at the end, also catches a hit box that goes live
    // for a moment and then off again.
    for (int i = 0; i < 90; ++i) {
        w.Frame();
        ASSERT_FALSE(c.collision->HaveHitboxInList());
        ASSERT_FALSE(Melee(c)->HitBox()->IsHitboxActivated());
    }
}

TEST(MeleeHitbox, OnlyHittableHidersInSightAreReported) {
    struct Case {
        const char* name;
        int crates;           // untagged colliders on the line between the two
        const char* wallTag;  // a thin wall between the two, or none
        bool dying;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"in the open", 0, nullptr, false, true},
        {"behind a blocking wall", 0, "Wall", false, false},
        {"behind an untagged crate", 0, "Untagged", false, true},
        {"behind a wall of another tag", 0, "Obstacle", false, true},
        {"behind 40 colliders", 40, nullptr, false, true},
        {"behind 60 colliders: only the nearest 50 are seen", 60, nullptr, false, false},
        {"a hider that may not be hit", 0, nullptr, true, false},
    };
    // Each case gets a fresh world, so colliders and the hider's state do not carry over from one
    // to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeleeWorld w;
        Character h = w.MakeCharacter("h", Vector3(0, 0, 1.5f));
        if (c.wallTag != nullptr)
            w.Box("wall", Vector3(0, 1, 0.95f), Vector3(1, 2, 0.05f), c.wallTag);
        // The crates stand 0.012 m apart and are 0.004 m thick, so they stay separate colliders.
        // Sixty of them reach z = 0.32 + 0.012 * 59 = 1.028, still short of the hider at 1.5. With
        // 40 the hider is the 41st collider on the line and within the limit of 50; with 60 it
        // would be the 61st and is not seen.
        for (int i = 0; i < c.crates; ++i)
            w.Box("crate", Vector3(0, 0.5f, 0.32f + 0.012f * i), Vector3(0.05f, 0.05f, 0.004f));
        // Must come before the query: it puts the hider into the state in which it may not be hit,
        // while its collider stays in place.
        if (c.dying)
            h.player->InteractionController()->Dead("s");
        w.Frames(3);
        EXPECT_EQ(Hiders(w.seeker), c.reported ? List{"h"} : List{});
        // Asked directly, the hit box reports whether or not it is live.
        EXPECT_FALSE(Melee(w.seeker)->HitBox()->IsHitboxActivated());
    }
}

TEST(MeleeHitbox, HidersComeInTheOrderTheyEnteredAndSeekersAndBadEntriesAreSkipped) {
    MeleeWorld w;
    // Despite its variable name, this hider enters first. Frames run before "h" is added, so the
    // expected order r, h follows entry and differs from alphabetical order. "t" stands inside too
    // but is a seeker, so it does not appear.
    Character second = w.MakeCharacter("r", Vector3(0.4f, 0, 1.4f));
    w.Frames(3);
    w.MakeCharacter("h", Vector3(-0.4f, 0, 1.4f));
    w.MakeCharacter("t", Vector3(0, 0, 1.0f));
    w.Frames(3);
    EXPECT_EQ(Hiders(w.seeker), (List{"r", "h"}));

    // An object under the target tag without a player, and one destroyed while inside.
    GameObject* prop = w.Box("prop", Vector3(0.4f, 1.0f, 1.0f), Vector3(0.2f, 2.0f, 0.2f), "Player");
    w.Frames(3);
    Engine::Object::Destroy(second.object);
    w.Frame();
    // Cleared after the destruction has been processed and just before the query, so both messages
    // expected below must come from that one query.
    w.log.Clear();
    EXPECT_EQ(Hiders(w.seeker), (List{"h"}));
    EXPECT_TRUE(w.Logged("[HitBoxCollisionController] TryGetHidersInHitbox : Missing object"));
    EXPECT_TRUE(w.Logged("'prop' carries the target tag but no PlayerController"));
    (void)prop;
}

// A ranged seeker "s" at the origin facing +z; its bullets leave from 0.6 m ahead at 1 m height.
struct RangeWorld : World {
    // Created after the World base is ready, and before the constructor body sets up its
    // collision. The default times put the shot at 0.25 s and the end of a free flight at 0.25 +
    // 0.9 = 1.15 s.
    Character seeker = MakeCharacter("s", Vector3::zero);
    explicit RangeWorld(float delay = 0.25f, float timeout = 0.9f) {
        seeker.collision->Init(Preset(&WeaponType::Range, "bl_test", delay, timeout));
    }
    // Looked up on each call and not stored, since a new Init replaces the component and would
    // leave a stored pointer behind.
    RangeWeaponCollisionController* Weapon() { return Range(seeker); }
};

TEST(Bullets, IdsCountFromZeroForEachSetupAndLeaveTheListWhenTheFlightEnds) {
    RangeWorld w;
    for (int i = 0; i < 3; ++i)
        w.seeker.collision->ActivateHitbox();
    // An id joins the list at activation, before its bullet has been fired. Callers waiting for an
    // empty list therefore also wait through the delay.
    EXPECT_EQ(w.Weapon()->HitboxList(), (List{"bullet_0", "bullet_1", "bullet_2"}));
    EXPECT_TRUE(w.seeker.collision->HaveHitboxInList());
    w.Run(0.1);
    for (auto* b : Bullets(w))
        EXPECT_FALSE(b->gameObject()->activeSelf()) << "hidden until fired";
    // 0.1 + 0.3 = 0.4 s, past the delay of 0.25 s, so all three bullets are in flight.
    w.Run(0.3);
    ASSERT_EQ(Bullets(w).size(), 3u);
    for (auto* b : Bullets(w)) {
        EXPECT_TRUE(b->gameObject()->activeSelf());
        EXPECT_TRUE(b->IsHitboxActivated());
        EXPECT_NEAR(b->rigidBody->velocity().z, 14.0f, 1e-3f) << "a force of the speed once gives the speed";
    }
    // Nothing in the way: after the time-out each bullet is back in its pool and its id has left.
    w.Run(1.0);
    // Now at 1.4 s, beyond the end of flight at 1.15 s.
    EXPECT_FALSE(w.seeker.collision->HaveHitboxInList());
    for (auto* b : Bullets(w)) {
        EXPECT_FALSE(b->IsRented());
        EXPECT_FALSE(b->gameObject()->activeSelf());
        // A returned copy must keep neither a parent nor its speed, or the next shot that rents it
        // would start with leftovers of this flight.
        EXPECT_EQ(b->transform().parent(), nullptr);
        EXPECT_EQ(b->rigidBody->velocity(), Vector3::zero);
    }
    // A new weapon setup counts again from 0.
    w.seeker.collision->Init(World::Preset(&WeaponType::Range, "bl_test"));
    w.seeker.collision->ActivateHitbox();
    EXPECT_EQ(w.Weapon()->HitboxList(), (List{"bullet_0"}));
}

TEST(Bullets, ABulletStopsAtTheFirstTaggedObjectAndRecordsOnlyAHittableHider) {
    struct Case {
        const char* name;
        const char* wallTag;
        bool dying;
        List recorded;
    };
    const std::vector<Case> cases = {
        {"a hider in the open", nullptr, false, {"h"}},
        {"a bullet-stopping wall first", "Wall", false, {}},
        {"an untagged crate does not stop it", "Untagged", false, {"h"}},
        {"a hider that may not be hit", nullptr, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeWorld w;
        Character h = w.MakeCharacter("h", Vector3(0, 0, 5));
        // Stands in line behind "h" to show that the bullet really stops. In the case of the hider
        // that may not be hit the record stays empty, so the bullet ended at "h" without counting
        // it and did not go on to "r".
        w.MakeCharacter("r", Vector3(0, 0, 7));
        if (c.wallTag != nullptr)
            w.Box("wall", Vector3(0, 1, 3), Vector3(2, 3, 0.3f), c.wallTag);
        if (c.dying)
            h.player->InteractionController()->Dead("s");
        w.seeker.collision->ActivateHitbox();
        // Fired at 0.25 s from 0.6 m at 14 m/s, the bullet reaches the hider at 5 m after about
        // 0.31 s, at roughly 0.56 s. The time-out would come at 1.15 s, so an empty list at 0.7 s
        // means that the hit ended the flight.
        w.Run(0.7);
        EXPECT_FALSE(w.seeker.collision->HaveHitboxInList()) << "the flight has ended";
        // Has to be asked before Hiders, which empties the record.
        EXPECT_EQ(w.seeker.collision->HaveHiderInHitbox(), !c.recorded.empty());
        EXPECT_EQ(Hiders(w.seeker), c.recorded);
        EXPECT_TRUE(Hiders(w.seeker).empty()) << "each hit is reported once";
    }
}

TEST(Bullets, TwoBulletsIntoOneHiderRecordItTwice) {
    RangeWorld w;
    w.MakeCharacter("h", Vector3(0, 0, 4));
    w.seeker.collision->ActivateHitbox();
    w.Run(0.1);
    w.seeker.collision->ActivateHitbox();
    // The second shot leaves at 0.35 s and covers the 3.4 m in about 0.24 s, so both have landed
    // by 0.9 s. Hits are kept per bullet and not merged per hider.
    w.Run(0.8);
    EXPECT_EQ(Hiders(w.seeker), (List{"h", "h"}));
    EXPECT_FALSE(w.seeker.collision->HaveHiderInHitbox());
}

TEST(Bullets, ABulletWhoseTemplateLoadsAfterItsDelayFliesAtOnce) {
    RangeWorld w(0.05f);
    w.seeker.collision->ActivateHitbox();
    // Frames longer than the delay: the load completes after it has passed.
    auto creation = w.Weapon()->LastBulletCreation();
    // The cap of 20 frames turns a load that never finishes into a failed assertion instead of an
    // endless loop.
    int frames = 0;
    while (!creation.IsCompleted() && frames++ < 20)
        w.Frame(0.1);
    ASSERT_TRUE(creation.IsCompleted());
    ASSERT_EQ(Bullets(w).size(), 1u);
    EXPECT_TRUE(Bullets(w)[0]->gameObject()->activeSelf()) << "fired within the frame the load completed";

    // With the template loaded and short frames, the next bullet waits for its delay.
    w.seeker.collision->ActivateHitbox();
    w.Frame();
    // Relies on the search listing the older copy first, so that index 1 is the new bullet. A
    // single frame is enough for the copy to exist because its template is already loaded.
    auto* next = Bullets(w).size() == 2 ? Bullets(w)[1] : nullptr;
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->gameObject()->activeSelf());
    w.Run(0.06);
    EXPECT_TRUE(next->gameObject()->activeSelf());
}

TEST(Bullets, AReturnedBulletsTimeOutDoesNotCutTheNextFlightOfTheSameCopy) {
    RangeWorld w(0.25f, 0.9f);
    w.Box("wall", Vector3(0, 1, 1.5f), Vector3(2, 3, 0.3f), "Wall");
    w.seeker.collision->ActivateHitbox();
    w.Run(0.4);  // fired at 0.25, into the wall at once
    ASSERT_FALSE(w.seeker.collision->HaveHitboxInList());
    auto bullets = Bullets(w);
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_FALSE(bullets[0]->IsRented());
    // The wall goes; the next shot takes the same copy and flies its whole time-out.
    Engine::Object::Destroy(w.runtime.FindGameObject("wall"));
    w.seeker.collision->ActivateHitbox();  // fired at 0.65, ends at 1.55
    w.Run(1.0);                            // 1.4: past the first flight's old time-out (1.15)
    // Still one copy, so the pool handed out the same bullet again. The id is nevertheless
    // bullet_1, because ids number the shots and not the copies. A time-out left over from the
    // first flight would have ended this one at 1.15 s.
    ASSERT_EQ(Bullets(w).size(), 1u);
    EXPECT_TRUE(Bullets(w)[0]->IsRented());
    EXPECT_EQ(w.Weapon()->HitboxList(), (List{"bullet_1"}));
    // Reaches 1.6 s, just past this flight's own end at 1.55 s.
    w.Run(0.2);
    EXPECT_FALSE(w.seeker.collision->HaveHitboxInList());
}

TEST(WeaponChanges, TenWeaponChangesLeaveNoObjectOrPoolBehind) {
    World w;
    Character c = w.MakeCharacter("s", Vector3::zero);
    auto melee = World::Preset(&WeaponType::Melee, "hb_test");
    w.SetupWeapon(c, "wp_trail", melee);
    w.SetupWeapon(c, "wp_both", melee);
    // Returned hit boxes expire from their pools, and the emptied pools are dropped.
    w.Run(30.0, 0.1);
    // The baseline is taken after both weapons have been set up once and the pools have drained.
    // What the first use loads for good is thus already counted, and only growth from repeated
    // changes would show at the end.
    const size_t objects = w.LiveObjectCount("hb_test");
    auto& pools = Korvel::Pooling::PoolManager::GetOrCreate();
    const size_t poolCount = pools.PoolCount();
    for (int i = 0; i < 10; ++i) {
        // The first round sets up wp_both again, so a change to the same weapon is covered as well
        // as the alternation.
        w.SetupWeapon(c, i % 2 == 0 ? "wp_both" : "wp_trail", melee);
        // Only two frames follow each activation, so the next change arrives while this catch is
        // still waiting for its delay.
        c.collision->ActivateHitbox();
        w.Frames(2);
    }
    EXPECT_EQ(w.LiveNamed("CatchVfx"), 1u) << "each old weapon took its detached effect with it";
    EXPECT_EQ(c.componentContainer->transform().childCount(), 1u) << "one hit box under the character";
    w.Run(30.0, 0.1);
    EXPECT_EQ(w.LiveObjectCount("hb_test"), objects);
    EXPECT_EQ(pools.PoolCount(), poolCount);
}

TEST(WeaponChanges, TheMeleeHitBoxGoesBackToItsPoolWhenItsComponentGoes) {
    MeleeWorld w;
    // Taken before the weapon change, because Melee() finds no melee component afterwards. The hit
    // box must outlive that component, inactive and free to be rented again.
    Engine::Ref<HitBoxCollisionController<>> hitbox(Melee(w.seeker)->HitBox());
    w.seeker.collision->Init(World::Preset(&WeaponType::Range, "bl_test"));
    w.Frame();
    ASSERT_TRUE(hitbox);
    EXPECT_FALSE(hitbox->IsRented());
    EXPECT_FALSE(hitbox->gameObject()->activeSelf());
    EXPECT_EQ(hitbox->transform().parent(), nullptr);
}

TEST(BadHitboxes, AnAddressOutsideTheCatalogueGivesNoHitBoxALogLineAndNoWait) {
    const std::vector<std::string> addresses = {"hb_unknown", "../catalog", "/etc/passwd", "hb_plain"};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        for (const WeaponType* type : {&WeaponType::Melee, &WeaponType::Range}) {
            // A fresh world for each address and kind, so that a log line from one combination
            // cannot satisfy the check of another.
            World w;
            Character c = w.MakeCharacter("s", Vector3::zero);
            w.MakeCharacter("h", Vector3(0, 0, 2));
            c.collision->Init(World::Preset(type, address));
            c.collision->ActivateHitbox();
            w.Run(1.5);
            EXPECT_TRUE(c.collision->IsHitboxCreateCompleted()) << "a weapon setup does not wait for it";
            EXPECT_EQ(c.collision->GetHitboxTransform(), nullptr);
            EXPECT_FALSE(c.collision->HaveHitboxInList()) << "nothing left for a verification to wait on";
            EXPECT_TRUE(w.Logged("'" + address + "'"));
        }
    }
}

}  // namespace

namespace {

TEST(Lifetimes, CharactersDestroyedMidCatchLeaveNothingBehindAndNothingRunsOnThem) {
    // 0.1 s falls before the delays have passed and 0.4 s after them. The characters are thus
    // destroyed once with their catches still pending, and once with the hit box live and the
    // bullet in flight.
    for (double destroyAt : {0.1, 0.4}) {
        SCOPED_TRACE(destroyAt);
        World w;
        Character melee = w.MakeCharacter("s", Vector3::zero);
        Character ranged = w.MakeCharacter("t", Vector3(5, 0, 0));
        w.SetupWeapon(melee, "wp_trail", World::Preset(&WeaponType::Melee, "hb_test"));
        w.SetupWeapon(ranged, "wp_both", World::Preset(&WeaponType::Range, "bl_test"));
        melee.collision->ActivateHitbox();
        ranged.collision->ActivateHitbox();  // fired at 0.25 s
        w.Run(destroyAt);
        Engine::Object::Destroy(melee.object);
        Engine::Object::Destroy(ranged.object);
        // Long enough for any remaining delay or time-out to fall due after its character is gone.
        // Work still running on a destroyed object would then have its chance to log an error.
        w.Run(2.0);
        EXPECT_EQ(w.LiveNamed("CatchVfx"), 0u) << "the detached effect went with its weapon";
        for (auto* b : Bullets(w))
            EXPECT_FALSE(b->IsRented());
        EXPECT_EQ(w.log.Count(Engine::LogSeverity::Error), 0u);
    }
}

}  // namespace
