/*
 * Checks that an object standing between the camera and the player is faded, and restored when it
 * leaves. CheckVision casts along the line from source to target and starts or reverses the fade
 * on the object's own fader, which then runs as a routine over the frames. The controller also
 * keeps two caches by object id, one of faded objects and one of objects to skip, and the tests
 * follow how entries enter and leave them. The remaining tests call the fader directly, with bad
 * intervals and values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ViewTestSupport.h"
#include "game/match/view/TransparentController.h"
#include "game/match/view/TransparentObjectController.h"
#include "platform/engine/RoutineRunner.h"
#include "platform/physics/Colliders.h"
#include "platform/render/MeshRenderer.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using Korvel::Hushling::Transparent::TransparentController;
using Korvel::Hushling::Transparent::TransparentObjectController;

namespace {

// Taken from the class, so the tests follow a change of the full strength.
constexpr float Faded = TransparentObjectController::transparentFXEnablePropertyValue;

// A rig at (0, 1, -10) looking at a player at the origin; the occluder stands on the ray half way.
struct SeeThrough {
    ViewTest::World world;
    GameObject* source = GameObject::Create("Main Camera");
    GameObject* target = GameObject::Create("Player");
    GameObject* occluder = GameObject::Create("Wall");
    MeshRenderer* renderer = occluder->AddComponent<MeshRenderer>();
    TransparentObjectController* fader = occluder->AddComponent<TransparentObjectController>();
    std::shared_ptr<Material> material;
    TransparentController test;

    SeeThrough() {
        source->transform().SetPosition({0, 1, -10});
        // Halfway along, the line of sight is at height 0.5. The box below is 2 high and centred
        // at 0.75, so it spans -0.25 to 1.75 and is hit.
        occluder->transform().SetPosition({0, 0.75f, -5});
        occluder->AddComponent<BoxCollider>()->SetSize({2, 2, 1});
        renderer->SetSharedMaterial(std::make_shared<Material>("Hushling/Scenery"));
        fader->toApplyTransparentFXRenderer = {Ref<Renderer>(renderer)};
        material = renderer->materials()[0];
        test.SetupTarget(&source->transform(), &target->transform());
        world.Frames(1);
    }
    // One physics step: the test, then the frame.
    void Steps(int n) {
        // The test comes first, so a fade it starts or reverses is already in place when the frame
        // advances the routines.
        for (int i = 0; i < n; ++i) {
            test.CheckVision();
            world.Frames(1);
        }
    }
    float Strength() const { return material->GetFloat("_TransParentFX"); }
    float DisableAlpha() const { return material->GetFloat("_DisableAlpha"); }
    // At x = 20 the box spans 19 to 21, far from the ray at x = 0.
    void MoveOffRay() { occluder->transform().SetPosition({20, 0.75f, -5}); }
};

TEST(SeeThrough, AnOccluderOnTheRayIsFadedOnceAndBackWhenItLeaves) {
    SeeThrough s;
    s.Steps(1);
    EXPECT_TRUE(s.test.IsFaded(s.occluder->Id()));
    // The handle serves as the identity of the fade: a restart would give a different one, even if
    // the strength looked the same.
    const RoutineHandle fade = s.fader->FadeRoutine();
    ASSERT_TRUE(fade);
    s.Steps(5);
    EXPECT_EQ(s.fader->FadeRoutine(), fade) << "staying on the ray restarts nothing";
    s.Steps(10);
    EXPECT_FLOAT_EQ(s.Strength(), Faded);
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 0.0f);
    EXPECT_FALSE(s.fader->FadeRoutine());

    // A marker that is neither 0 nor the full value, so any further write to the material would
    // show.
    s.material->SetFloat("_TransParentFX", 0.5f);
    s.Steps(3);
    EXPECT_FLOAT_EQ(s.Strength(), 0.5f) << "not touched again while it stays on the ray";

    s.MoveOffRay();
    s.Steps(15);
    EXPECT_FALSE(s.test.IsFaded(s.occluder->Id()));
    EXPECT_FLOAT_EQ(s.Strength(), 0.0f);
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 1.0f) << "opaque again";
}

TEST(SeeThrough, LeavingMidFadeStartsTheFadeBackFromTheFullValue) {
    SeeThrough s;
    s.Steps(3);
    // Small after three steps, which makes a fade back from here easy to tell from one starting at
    // the full value.
    const float reached = s.Strength();
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 0.5f);
    s.MoveOffRay();
    // Called without a frame, so the expected value holds just one time step: the fade back makes
    // its first step inside this call.
    s.test.CheckVision();
    EXPECT_NEAR(s.Strength(), Faded - s.world.Dt() / s.fader->timeIntervalForTransParentFX, 1e-5f)
        << "from 0.912, not from " << reached;
}

TEST(SeeThrough, ALocalOccluderNeverFadesAndStaysSkippedWhenUnmarked) {
    SeeThrough s;
    // Set before the first test, which puts the object on the skip list. Clearing the mark later
    // does not take it off again, so the wall stays opaque though it still blocks the ray.
    s.fader->SetIsLocalObject(true);
    s.Steps(3);
    EXPECT_TRUE(s.test.IsSimple(s.occluder->Id()));
    s.fader->SetIsLocalObject(false);
    s.Steps(15);
    EXPECT_FLOAT_EQ(s.Strength(), 0.0f);
    EXPECT_FALSE(s.test.IsFaded(s.occluder->Id()));
}

TEST(SeeThrough, AnOccluderDestroyedMidFadeEndsItsFadeAndLeavesTheCaches) {
    SeeThrough s;
    s.Steps(3);
    // Handle and id are copied now, because the checks after the destroy can no longer ask the
    // object for them.
    const RoutineHandle fade = s.fader->FadeRoutine();
    const ObjectId wall = s.occluder->Id();
    ASSERT_TRUE(s.world.runtime.Routines().IsRunning(fade));
    Object::Destroy(s.occluder);
    // Still readable: the fixture shares ownership of the material, so it outlives the wall.
    const float atDestroy = s.Strength();
    s.Steps(1);
    EXPECT_FALSE(s.world.runtime.Routines().IsRunning(fade));
    EXPECT_FLOAT_EQ(s.Strength(), atDestroy) << "no write after the destroy";
    EXPECT_FALSE(s.test.IsFaded(wall));
    EXPECT_FALSE(s.test.IsSimple(wall));

    // An object without a see-through component that goes is dropped from the skip list at the next test.
    GameObject* post = GameObject::Create("Post");
    // The ray passes z = -3 at height 0.3. A box of unit size centred at 0.75 reaches down to
    // 0.25, so it is just hit.
    post->transform().SetPosition({0, 0.75f, -3});
    post->AddComponent<BoxCollider>();
    s.Steps(1);
    EXPECT_TRUE(s.test.IsSimple(post->Id()));
    const ObjectId postId = post->Id();
    Object::Destroy(post);
    s.Steps(1);
    EXPECT_FALSE(s.test.IsSimple(postId));
    // Wall and post are both gone, so nothing may remain in either cache.
    EXPECT_EQ(s.test.CachedCount(), 0u);
}

TEST(SeeThrough, WithoutSourceOrTargetNothingChanges) {
    SeeThrough s;
    // The wall still stands in the way, but without a target there is no line to test.
    Object::Destroy(s.target);
    s.Steps(3);
    EXPECT_FALSE(s.test.IsFaded(s.occluder->Id()));
    EXPECT_FLOAT_EQ(s.Strength(), 0.0f);
}

class FadeInterval : public ::testing::TestWithParam<float> {};

TEST_P(FadeInterval, ZeroOrLessOrNotANumberSetsTheEndValueAtOnce) {
    SeeThrough s;
    // NaN needs its own row: it compares false with everything, so a plain "zero or less" check
    // would let it through to the division.
    s.fader->timeIntervalForTransParentFX = GetParam();
    s.fader->Init();
    s.fader->Transparent(true, false);
    EXPECT_FLOAT_EQ(s.Strength(), Faded);
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 0.0f);
    s.world.Frames(2);
    s.fader->Transparent(false, false);
    EXPECT_FLOAT_EQ(s.Strength(), 0.0f);
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 1.0f);
    EXPECT_FALSE(s.fader->FadeRoutine());
}

INSTANTIATE_TEST_SUITE_P(Intervals, FadeInterval, ::testing::Values(0.0f, -1.0f, std::nanf("")));

TEST(SeeThrough, StrengthThatIsNotANumberNeverReachesAMaterial) {
    SeeThrough s;
    s.fader->Init();
    s.fader->SetTransparent(true, std::nanf(""));
    // The two properties part here: the NaN strength is dropped, yet the switch to see-through is
    // still made, and Dispose takes it back.
    EXPECT_FLOAT_EQ(s.Strength(), 0.0f);
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 0.0f);
    s.fader->Dispose();
    EXPECT_FLOAT_EQ(s.DisableAlpha(), 1.0f);
}

TEST(SeeThrough, ColliderAndShadowSwitches) {
    SeeThrough s;
    auto* collider = s.occluder->GetComponent<BoxCollider>();
    // The collider and the material setup are separate from the fade: both switches act at once,
    // with no frame run.
    s.fader->transparentCollider.Reset(collider);
    s.fader->Init();
    s.fader->SetActiveCollider(false);
    EXPECT_FALSE(collider->enabled());
    s.fader->SetCastShadow(false);
    EXPECT_EQ(s.renderer->shadowCastingMode, ShadowCastingMode::Off);
}

}  // namespace
