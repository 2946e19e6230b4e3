/*
 * Checks which virtual camera the driver on the main camera follows, and how it blends from one to
 * another. A frame runs the whole chain: the animator picks a state, a state-driven camera picks
 * its child, and the driver copies the resulting pose to the main camera. Frames last 0.25 s, so
 * the blend times in these tests are whole numbers of frames. Most cameras are undamped and the
 * target rests at the origin, which makes a camera's position equal to its offset.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraDriver.h"
#include "platform/render/StateDrivenCamera.h"
#include "platform/render/VirtualCamera.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using namespace Korvel::Platform::Animation;
using namespace RenderTest;

namespace {

// Declares world first, because the objects below it are created in its runtime as the members are
// initialised.
struct CameraRig {
    World world;
    GameObject* mainObject = GameObject::Create("Main Camera");
    Camera* camera = mainObject->AddComponent<Camera>();
    CameraDriver* driver = mainObject->AddComponent<CameraDriver>();
    GameObject* target = GameObject::Create("Target");

    CameraRig() {
        mainObject->SetTag("MainCamera");
        driver->defaultBlend = 1.0f;
    }
    // Both follows and looks at the shared target, with damping off so that the pose is reached
    // within one frame. A parent is given only for cameras that belong to a state-driven one.
    VirtualCamera* Virtual(const char* name, Vector3 offset, int priority, Transform* parent = nullptr) {
        auto* v = GameObject::Create(name, parent)->AddComponent<VirtualCamera>();
        v->follow.Reset(target);
        v->lookAt.Reset(target);
        v->followOffset = offset;
        v->damping = {0, 0, 0};
        v->priority = priority;
        return v;
    }
};

}  // namespace

TEST(CameraRig, DriverFollowsTheHighestPriorityCameraAndBlendsAcrossASwitch) {
    CameraRig rig;
    VirtualCamera* high = rig.Virtual("High", {0, 10, -10}, 20);
    VirtualCamera* low = rig.Virtual("Low", {0, 2, -4}, 10);
    low->fieldOfView = 40.0f;
    rig.world.Frames(1);
    EXPECT_EQ(rig.driver->ActiveVirtualCamera(), high);
    EXPECT_TRUE(Approximately(rig.mainObject->transform().position(), {0, 10, -10}, 1e-4f)) << "first pose is a cut";
    EXPECT_TRUE(Approximately(rig.mainObject->transform().forward(), Vector3(0, -10, 10).Normalized(), 1e-4f));

    // Low, at priority 10, now outranks High, which falls from 20 to 5.
    high->priority = 5;
    rig.world.Frames(3);  // the switch frame starts the 1 s blend at 0, two more reach half way
    EXPECT_EQ(rig.driver->ActiveVirtualCamera(), low);
    EXPECT_TRUE(rig.driver->IsBlending());
    // Half way between the two offsets: (10 + 2) / 2 = 6 and (-10 - 4) / 2 = -7. The easing passes
    // through one half at half time, so the midpoint is exact.
    EXPECT_TRUE(Approximately(rig.mainObject->transform().position(), {0, 6, -7}, 1e-4f)) << "eased half way";
    rig.world.Frames(3);
    EXPECT_FALSE(rig.driver->IsBlending());
    EXPECT_TRUE(Approximately(rig.mainObject->transform().position(), {0, 2, -4}, 1e-4f));
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 40.0f);

    Object::Destroy(low->gameObject());
    // High wins with its lower priority, since it is the only candidate left.
    rig.world.Frames(1);
    EXPECT_EQ(rig.driver->ActiveVirtualCamera(), high) << "a destroyed camera is never followed";
}

TEST(CameraRig, DampedFollowSettlesOnTheTarget) {
    CameraRig rig;
    VirtualCamera* v = rig.Virtual("Damped", {0, 0, -5}, 10);
    v->damping = {0.5f, 0.5f, 0.5f};
    // Places the camera before the target moves, so that the next frame has a distance to damp.
    rig.world.Frames(1);
    rig.target->transform().SetPosition({10, 0, 0});
    rig.world.Frames(1);
    float x = v->State().position.x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 10.0f) << "damped, not a jump";
    // Nine frames, or 2.25 s, after the move the remaining distance must be under 0.01.
    rig.world.Frames(8);
    EXPECT_NEAR(v->State().position.x, 10.0f, 0.01f);
}

TEST(CameraRig, StateDrivenCameraShowsTheCameraOfTheAnimatorState) {
    CameraRig rig;
    GameObject* rigObject = GameObject::Create("StateDriven");
    auto* animator = rigObject->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(AnimatorController::FromJson(nlohmann::json::parse(R"({
      "parameters": [{"name": "explore", "type": "trigger"}],
      "layers": [{"states": [
        {"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "explore"}]}]},
        {"name": "B"}]}]})"),
                                                                        "rig.json", "."));
    auto* driven = rigObject->AddComponent<StateDrivenCamera>();
    VirtualCamera* a = rig.Virtual("CamA", {0, 0, -10}, 10, &rigObject->transform());
    VirtualCamera* b = rig.Virtual("CamB", {0, 20, 0}, 10, &rigObject->transform());
    driven->animatedTarget.Reset(animator);
    // The two lists are matched by index: state A shows the first camera, B the second.
    driven->states = {"A", "B"};
    driven->cameras = {Ref<VirtualCamera>(a), Ref<VirtualCamera>(b)};
    // Blends are looked up by the names of the camera objects, here 0.5 s from CamA to CamB.
    driven->customBlends = {{"CamA", "CamB", 0.5f}};
    // Turns off the driver's own blend, so any blending seen comes from the state-driven camera.
    rig.driver->defaultBlend = 0.0f;
    rig.world.Frames(1);
    EXPECT_EQ(rig.driver->ActiveVirtualCamera(), driven) << "children of a state-driven camera are its own";
    EXPECT_EQ(driven->LiveChild(), a);
    EXPECT_TRUE(Approximately(rig.mainObject->transform().position(), {0, 0, -10}, 1e-4f));
    animator->SetTrigger("explore");
    // One frame takes the transition to B and switches the child, and the blend starts at 0. The
    // next two frames cover its 0.5 s.
    rig.world.Frames(1);
    EXPECT_EQ(driven->LiveChild(), b);
    EXPECT_TRUE(driven->IsBlending());
    rig.world.Frames(2);
    EXPECT_FALSE(driven->IsBlending());
    EXPECT_TRUE(Approximately(rig.mainObject->transform().position(), {0, 20, 0}, 1e-4f));
}
