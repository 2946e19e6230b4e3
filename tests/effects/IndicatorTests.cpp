/*
 * Checks aiming and movement visuals frame by frame: how an aim indicator grows, stops at
 * obstacles, follows a player and snaps to its texture, how a mesh is put on the outline layer and
 * taken off it, and how dash effects and a fading clone mesh run their course. The indicator tests
 * share a world that moves the clock and the indicator together, so lengths follow from frame
 * counts. The others build their objects in a plain World and read layers, sizes and shader values
 * after set numbers of frames.
 */
#include <string>
#include <vector>

#include "game/effects/CloneMeshPlayer.h"
#include "game/effects/EffectOutlineOcclusion.h"
#include "game/effects/Indicator.h"
#include "game/effects/VfxDash.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "tests/effects/EffectsWorld.h"

namespace EffectsTest {
namespace {

namespace Render = Korvel::Platform::Render;
using Effects::Indicator;

struct IndicatorWorld : World {
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime);
    Indicator* indicator = nullptr;
    std::shared_ptr<Render::Material> material;

    IndicatorWorld() {
        auto* go = GameObject::Create("AimIndicator");
        go->AddComponent<Render::MeshFilter>();
        auto* renderer = go->AddComponent<Render::MeshRenderer>();
        renderer->SetSharedMaterials({std::make_shared<Render::Material>("Universal Render Pipeline/Unlit")});
        // Added after the mesh filter and the renderer with its material, so both are there for it
        // to draw with. The closing Frame() lets it start before a test measures it.
        indicator = go->AddComponent<Indicator>();
        indicator->blockingRaycastTag = {"Obstacle"};
        material = renderer->material();
        Frame();
    }
    GameObject* Box(const Vector3& at, const Vector3& size, const std::string& tag) {
        auto* go = GameObject::Create("box");
        go->SetTag(tag);
        go->transform().SetPosition(at);
        go->AddComponent<Engine::BoxCollider>()->SetSize(size);
        return go;
    }
    // One frame of 1/60 s, then one growth step of the indicator along its own forward.
    void Grow(int frames) {
        // The frame comes first so the growth step sees a frame time of 1/60 s: at speed 6 each
        // round adds 0.1.
        for (int i = 0; i < frames; ++i) {
            Frame();
            indicator->UpdateIndicatorDistance(indicator->maxDistance, true);
        }
    }
};

TEST(IndicatorTest, GrowsAtItsSpeedUpToItsReachAndIsCutAtOnceByABlockingObstacle) {
    IndicatorWorld w;
    ASSERT_NE(w.indicator->GetComponent<Render::MeshFilter>()->sharedMesh(), nullptr) << "the quad is drawn once";
    struct Step {
        int frames;  // of 1/60 s
        float ceiling;
        float shown;
    };
    // Defaults: reach 3, circle 1, speed 6; nothing in front.
    int done = 0;
    // The frames are totals, so only the difference is run each time. Ten rounds of 0.1 give a
    // ceiling of 1.0, all of it taken by the circle, so nothing is shown; fifteen give 1.5 and
    // show 0.5; thirty reach the limit of 3 and show 2, and thirty more add nothing.
    for (const Step& step : {Step{10, 1.0f, 0.0f}, Step{15, 1.5f, 0.5f}, Step{30, 3.0f, 2.0f}, Step{60, 3.0f, 2.0f}}) {
        w.Grow(step.frames - done);
        done = step.frames;
        EXPECT_NEAR(w.indicator->CurrentDistanceCeiling(), step.ceiling, 1e-4f) << step.frames;
        EXPECT_NEAR(w.indicator->ShownLength(), step.shown, 1e-4f) << step.frames;
    }
    // An untagged wall is seen through; a blocking obstacle whose face is 2 ahead stops a 0.5 sphere at 1.5.
    w.Box(Vector3(0, 0, 1.3f), Vector3(2, 2, 0.2f), "Untagged");
    w.Grow(1);
    EXPECT_NEAR(w.indicator->CurrentDistanceCeiling(), 3.0f, 1e-4f);
    // The near face is at 2.5 - 0.5 = 2.0, and taking off 0.5 for the sphere gives 1.5. The box
    // added next has its face at 2.8 and would give 2.3, so the nearest hit must decide. One round
    // is enough, as the cut is not gradual.
    w.Box(Vector3(0, 0, 2.5f), Vector3(2, 2, 1.0f), "Obstacle");
    w.Box(Vector3(0, 0, 2.9f), Vector3(2, 2, 0.2f), "Obstacle");
    w.Grow(1);
    EXPECT_NEAR(w.indicator->CurrentDistanceCeiling(), 1.5f, 1e-3f);
    EXPECT_NEAR(w.indicator->ShownLength(), 0.5f, 1e-3f);
    // Re-enabled, it grows from nothing again.
    w.indicator->gameObject()->SetActive(false);
    w.indicator->gameObject()->SetActive(true);
    EXPECT_EQ(w.indicator->CurrentDistanceCeiling(), 0.0f);
}

TEST(IndicatorTest, FollowsThePlayerAndCastsFromTheFiringSpotAlongThePlayersForward) {
    IndicatorWorld w;
    auto* player = GameObject::Create("player");
    player->transform().SetPosition(Vector3(2, 0, 0));
    player->transform().SetRotation(Engine::Quaternion::Euler(0, 90, 0));
    auto* spot = GameObject::Create("spot", &player->transform());
    spot->transform().SetLocalPosition(Vector3(0, 1, 0.6f));
    Vector3 start, end, direction;
    w.indicator->GetStartAndEndPosForRaycast(3, start, end, direction);
    EXPECT_LT(Vector3::Distance(start, w.indicator->transform().position()), 1e-5f) << "alone it casts from itself";

    w.indicator->SetPlayerTransform(&player->transform());
    w.indicator->startFiringSpot.Reset(spot);
    // Turned by 90 degrees, the player's forward is world +x, so the spot's local (0, 1, 0.6)
    // lands at (2 + 0.6, 1, 0), and the end is 3 further along x, at 5.6.
    w.indicator->GetStartAndEndPosForRaycast(3, start, end, direction);
    EXPECT_LT(Vector3::Distance(start, Vector3(2.6f, 1, 0)), 1e-5f);
    EXPECT_LT(Vector3::Distance(end, Vector3(5.6f, 1, 0)), 1e-5f);
    w.Frame();
    // After a frame the indicator lies one unit ahead of the player and 0.04 above the player's
    // height, facing the same way.
    EXPECT_LT(Vector3::Distance(w.indicator->transform().position(), Vector3(3, 0.04f, 0)), 1e-5f);
    EXPECT_LT(Vector3::Distance(w.indicator->transform().forward(), Vector3(1, 0, 0)), 1e-5f);
    // Its player gone, it stays where it is.
    Engine::Object::Destroy(player);
    // The first frame carries out the destruction; the second shows that updating without a player
    // neither fails nor moves the indicator.
    w.Frame();
    EXPECT_EQ(w.indicator->PlayerTransform(), nullptr);
    w.Frame();
    EXPECT_LT(Vector3::Distance(w.indicator->transform().position(), Vector3(3, 0.04f, 0)), 1e-5f);
}

TEST(IndicatorTest, SnapsToWholeTextureRepeatsAndRefusesToSnapWithoutARepeatLength) {
    IndicatorWorld w;
    w.indicator->isSnap = true;
    w.indicator->SetIndicatorSize(1.0f);
    // At 1.0801687 repeats per unit, a size of 1 holds just over one repeat, and the shown length
    // goes up to two whole ones: 2 / 1.0801687, about 1.85. The texture's y scale is that count,
    // so the pattern ends on a full repeat.
    EXPECT_NEAR(w.indicator->ShownLength(), 2.0f / 1.0801687f, 1e-6f);
    EXPECT_NEAR(w.material->GetTextureScale(Indicator::baseMapProperty).y, 2.0f, 1e-5f);
    EXPECT_EQ(w.material->GetTextureScale(Indicator::baseMapProperty).x, 1.0f);

    // Without a repeat length there is nothing to divide by, so the size is shown as given. Two
    // calls in this state leave a single log entry.
    w.indicator->uvPerScale = 0.0f;
    w.indicator->SetIndicatorSize(1.0f);
    w.indicator->SetIndicatorSize(0.7f);
    EXPECT_FLOAT_EQ(w.indicator->ShownLength(), 0.7f);
    EXPECT_EQ(w.LogCount("cannot snap"), 1u);
}

TEST(EffectOutlineOcclusionTest, TheOwnLayerIsTheOneHeldWhenEnabled) {
    World w;
    const int outline = Engine::LayerMask::NameToLayer("MachineOutline");
    struct Case {
        int startLayer;
        int afterDisable;
    };
    // The second case starts on the outline layer itself: disabling must go back to the layer
    // found at enabling, even when that is the outline, and not to some fixed default.
    for (const Case& c : {Case{10, 10}, Case{outline, outline}}) {
        auto* mesh = GameObject::Create("mesh");
        mesh->SetLayer(c.startLayer);
        auto* holder = GameObject::Create("holder");
        // Inactive until the mesh is assigned, because the mesh's own layer is taken when the
        // component is enabled.
        holder->SetActive(false);
        auto* occlusion = holder->AddComponent<Effects::EffectOutlineOcclusion>();
        occlusion->meshObject.Reset(mesh);
        holder->SetActive(true);
        occlusion->OutlineEnable();
        EXPECT_EQ(mesh->layer(), outline);
        EXPECT_TRUE(occlusion->IsOutlineEnable());
        occlusion->OutlineDisable();
        EXPECT_EQ(mesh->layer(), c.afterDisable);
        EXPECT_FALSE(occlusion->IsOutlineEnable());
    }
}

TEST(EffectOutlineOcclusionTest, TheMachineWeaponIsDrawnWithTheOutlineAndGivesItBackWhenDisabled) {
    World w;
    const int outline = Engine::LayerMask::NameToLayer("MachineOutline");
    const int weaponLayer = Engine::LayerMask::NameToLayer("Weapon");
    struct Case {
        const char* address;
        const char* mesh;
        int layer;
    };
    for (const Case& c : {Case{"wp_legendary_Saw01", "Saw01_Mesh", outline}, Case{"wp_basic_Bat01", "Bat01_Mesh", weaponLayer}}) {
        Engine::Ref<GameObject> weapon = w.Await(w.assets.Instantiate(c.address));
        ASSERT_TRUE(weapon) << c.address;
        GameObject* mesh = weapon->transform().Find(c.mesh)->gameObject();
        EXPECT_EQ(mesh->layer(), c.layer) << c.address;
        if (auto* occlusion = weapon->GetComponent<Effects::EffectOutlineOcclusion>()) {
            occlusion->OutlineDisable();
            EXPECT_EQ(mesh->layer(), weaponLayer) << c.address << ": its own layer comes back";
        }
        Engine::Object::Destroy(weapon.Get());
    }
}

TEST(VfxDashTest, TheSmokeSizeIsClampedAndTheDashEffectRidesOnTheCharacter) {
    World w;
    auto* character = GameObject::Create("character");
    character->SetLayer(10);
    auto* smoke = GameObject::Create("smoke", &character->transform())->AddComponent<Render::ParticleSystem>();
    smoke->playOnAwake = false;
    auto* dash = character->AddComponent<Effects::VfxDash>();
    dash->particleDashSmoke.Reset(smoke);
    struct Case {
        float lerp, min, max;
    };
    // The factor is held to 0..1, so 2 acts as 1 and -1 as 0. In between, both bounds are blended:
    // 0.5 gives a minimum halfway from 0.3 to 0.4 and a maximum halfway from 0.35 to 0.5.
    for (const Case& c : {Case{2.0f, 0.4f, 0.5f}, Case{1.0f, 0.4f, 0.5f}, Case{0.5f, 0.35f, 0.425f},
                          Case{-1.0f, 0.3f, 0.35f}}) {
        dash->SetSmoke(c.lerp);
        EXPECT_FLOAT_EQ(smoke->startSize.min, c.min) << c.lerp;
        EXPECT_FLOAT_EQ(smoke->startSize.max, c.max) << c.lerp;
    }
    w.Frame();
    // A dash stopped before its effect has loaded shows none.
    dash->PlayDashEffect();
    dash->StopDashEffect();
    // Five frames are enough for the load, as the second dash below shows, so an absent copy means
    // the stop was heeded.
    w.Frames(5);
    EXPECT_EQ(w.Named("booster_dashshoe(Clone)-rented"), 0u);
    dash->PlayDashEffect();
    w.Frames(5);
    auto* copy = character->transform().Find("booster_dashshoe(Clone)-rented");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject()->layer(), 10);
    // It finishes by itself and goes back to its pool.
    w.Frames(120);
    EXPECT_EQ(w.Named("booster_dashshoe(Clone)-rented"), 0u);
}

TEST(CloneMeshPlayerTest, FadesOutOverItsLifetimeThenHidesAndStopOnlyStopsTheFade) {
    World w;
    auto* go = GameObject::Create("clone");
    go->AddComponent<Render::MeshFilter>();
    auto* renderer = go->AddComponent<Render::MeshRenderer>();
    auto* clone = go->AddComponent<Effects::CloneMeshPlayer>();
    clone->SetMaterials({Effects::VfxDash::CombineToMaterial({})});
    clone->OnControlShaderWithValue = &Effects::VfxDash::OnControlShaderWithValue;
    auto fade = [&] { return renderer->sharedMaterials()[0]->GetFloat("_TransParentFX"); };
    go->SetActive(false);
    clone->Play(0.5f);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(clone->IsPlaying());
    w.Frames(15);
    // Half of the 30 frames gives half the fade. One frame is worth 1/30, about 0.033, so the
    // tolerance allows for being one frame early or late.
    EXPECT_NEAR(fade(), 0.5f, 0.04f);
    w.Frames(15);
    EXPECT_NEAR(fade(), 0.0f, 1e-5f);
    w.Frames(2);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(clone->IsPlaying());

    clone->Play(1.0f);
    w.Frames(5);
    clone->Stop();
    float stoppedAt = fade();
    w.Frames(10);
    // The fade value stays frozen, but the clone remains active and still counts as playing, so a
    // caller that wants it gone after Stop must hide it itself.
    EXPECT_EQ(fade(), stoppedAt);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(clone->IsPlaying());
}

}  // namespace
}  // namespace EffectsTest
