/*
 * Checks that each camera switch reaches the places that must agree: the animator's role booleans
 * and triggers, the main camera's culling mask, and the live child of the state-driven camera. Rig
 * builds the whole scene in its constructor, and every table row then drives it with a string of
 * one-letter operations. Booleans, triggers and mask are read straight after the operations; the
 * live camera is read only after more frames, because the animator has to take the triggers first.
 * The remaining tests cover targets, missing references and masks read from scene data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "game/match/view/CameraController.h"
#include "platform/animation/Animator.h"
#include "platform/engine/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraDriver.h"
#include "platform/render/StateDrivenCamera.h"
#include "platform/render/VirtualCamera.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using Korvel::Hushling::Gameplay::CameraController;
using Korvel::Platform::Animation::Animator;

namespace {

// Three separate bits, so the mask read back from the camera shows which of the controller's three
// mask fields was applied last.
constexpr uint32_t DefaultMask = 0x1u, ExploreMask = 0x2u, InsideMask = 0x4u;

// The rig of the Gameplay scene, built in code: the main camera with the controller, the state-driven camera with
// the project's animator controller and its four virtual cameras.
struct Rig {
    // Has to stay the first member: members are initialised in declaration order, and the objects
    // created below need the world's runtime to be in scope. It is also destroyed last.
    ViewTest::World world;
    GameObject* mainObject = GameObject::Create("Main Camera");
    Camera* camera = mainObject->AddComponent<Camera>();
    CameraController* cameras = mainObject->AddComponent<CameraController>();
    GameObject* rigObject = GameObject::Create("CameraRig");
    Animator* animator = rigObject->AddComponent<Animator>();
    StateDrivenCamera* driven = rigObject->AddComponent<StateDrivenCamera>();
    GameObject* target = GameObject::Create("Player");

    // References and masks are filled in before Init, and the targets are handed over after it, so
    // the controller never starts half wired.
    Rig() {
        mainObject->SetTag("MainCamera");
        mainObject->AddComponent<CameraDriver>();
        animator->SetRuntimeAnimatorController(ViewTest::CameraRigController());
        auto cam = [&](const char* name) {
            auto* v = GameObject::Create(name, &rigObject->transform())->AddComponent<VirtualCamera>();
            v->damping = {0, 0, 0};
            return v;
        };
        cameras->gameplaySeekerCam.Reset(cam("GameplaySeekerCam"));
        cameras->gameplayGhostCam.Reset(cam("GameplayGhostCam"));
        cameras->gameplayHiderCam.Reset(cam("GameplayHiderCam"));
        cameras->exploreCam.Reset(cam("ExploreCam"));
        cameras->stateDrivenAnimator.Reset(animator);
        cameras->defaultMask.value = DefaultMask;
        cameras->exploreMask.value = ExploreMask;
        cameras->insideBuildingMask.value = InsideMask;
        driven->animatedTarget.Reset(animator);
        // Paired by index with the cameras below. "Gameplay" and "Hider" both show the hider
        // camera, which is why a row with no role set still expects GameplayHiderCam.
        driven->states = {"Gameplay", "Explore", "Seeker", "Ghost", "Hider"};
        driven->cameras = {cameras->gameplayHiderCam, cameras->exploreCam, cameras->gameplaySeekerCam,
                           cameras->gameplayGhostCam, cameras->gameplayHiderCam};
        cameras->Init();
        cameras->SetupGameplayCamera(&target->transform());
        cameras->SetupExploreCamera(&target->transform());
    }
    // Case matters: 'G' is the gameplay view and 'g' the ghost. A letter without a case does
    // nothing, so a typing error in a row shows only through its expected values.
    void Do(char op) {
        switch (op) {
            case 'G': cameras->SwitchToGameplayCam(); break;
            case 'E': cameras->SwitchToExploreCam(); break;
            case 'S': cameras->SwitchToSeekerCam(); break;
            case 'g': cameras->SwitchToGhostCam(); break;
            case 'h': cameras->SwitchToHiderCam(); break;
            case 'I': cameras->SwitchToGameplayCamInsideBuilding(); break;
            case 'O': cameras->SwitchToGameplayCamOutsideBuilding(); break;
            case 'r': cameras->ResetStateDrivenAnimatorBool(); break;
            case 't': cameras->ResetStateDrivenAnimatorTrigger(); break;
        }
    }
    // Joins the names of all set roles in a fixed order. Two roles at once would read
    // "seekerghost", so comparing with one name also proves that the others are off.
    std::string Roles() const {
        std::string roles;
        for (const char* name : {"seeker", "ghost", "hider"})
            if (animator->GetBool(name))
                roles += name;
        return roles;
    }
    // A trigger the animator has not yet taken reads as true through GetBool, and as false once
    // taken or reset. Read it before running frames if the switch itself is being tested.
    std::string Triggers() const {
        std::string triggers;
        for (const char* name : {"gameplay", "explore"})
            if (animator->GetBool(name))
                triggers += name;
        return triggers;
    }
};

struct RoleCase {
    const char* name;
    const char* ops;  // see Rig::Do; "." lets the animator run two frames
    const char* triggers;  // nullptr: not looked at (the animator may have taken one already)
    const char* roles;
    uint32_t mask;
    const char* liveCamera;  // after the animator has taken the switches
};

class CameraSwitches : public ::testing::TestWithParam<RoleCase> {};

TEST_P(CameraSwitches, SetTriggersRoleBooleansMaskAndTheLiveCamera) {
    const RoleCase& c = GetParam();
    Rig rig;
    // One frame passes before the first switch, so the operations meet a rig that is already
    // running.
    rig.world.Frames(1);
    for (const char* op = c.ops; *op != '\0'; ++op)
        if (*op == '.')
            rig.world.Frames(2);
        else
            rig.Do(*op);
    // Checked before the frames below, which would let the animator take the triggers.
    if (c.triggers != nullptr)
        EXPECT_EQ(rig.Triggers(), c.triggers);
    EXPECT_EQ(rig.Roles(), c.roles) << "role booleans are exclusive";
    EXPECT_EQ(rig.camera->cullingMask.value, c.mask);
    // Gives the animator time to take whatever the last operation left pending. The null check has
    // to stop the test, since the next line dereferences the live child.
    rig.world.Frames(2);
    ASSERT_NE(rig.driven->LiveChild(), nullptr);
    EXPECT_EQ(rig.driven->LiveChild()->name(), c.liveCamera);
}

// Ghost differs from seeker. In "E.S" the seeker raises the gameplay trigger and puts the mask
// back from 0x2 to 0x1, so its own camera goes live. In "Eg" the ghost only sets its boolean: the
// one trigger pending is "explore", the mask stays 0x2 and ExploreCam stays live. The role cameras
// therefore appear only from the gameplay side, as in "S.g".
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraSwitches,
    ::testing::Values(
        RoleCase{"ExploreThenGhostAtOnce", "Eg", "explore", "ghost", ExploreMask, "ExploreCam"},
        RoleCase{"GameplayView", "G", "gameplay", "", DefaultMask, "GameplayHiderCam"},
        RoleCase{"GhostAfterExploreKeepsTriggerAndMask", "E.g", nullptr, "ghost", ExploreMask, "ExploreCam"},
        RoleCase{"SeekerRestoresTheDefaultMask", "E.S", "gameplay", "seeker", DefaultMask, "GameplaySeekerCam"},
        RoleCase{"GhostClearsSeeker", "S.g", nullptr, "ghost", DefaultMask, "GameplayGhostCam"},
        RoleCase{"HiderAgainAfterGhost", "G.h.g.h", nullptr, "hider", DefaultMask, "GameplayHiderCam"},
        RoleCase{"ResetClearsEveryRole", "S.h.r", nullptr, "", DefaultMask, "GameplayHiderCam"},
        RoleCase{"InsideBuilding", "G.h.I", nullptr, "hider", InsideMask, "GameplayHiderCam"},
        RoleCase{"OutsideAgain", "G.I.O", nullptr, "", DefaultMask, "GameplayHiderCam"},
        RoleCase{"ResetTriggers", "E.t", "", "", ExploreMask, "ExploreCam"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraController, TargetsGoToTheGameplayCamerasAndTheSeeThroughTest) {
    Rig rig;
    for (const auto* cam : {rig.cameras->gameplaySeekerCam.Get(), rig.cameras->gameplayGhostCam.Get(),
                            rig.cameras->gameplayHiderCam.Get(), rig.cameras->exploreCam.Get()}) {
        EXPECT_EQ(cam->follow.Id(), rig.target->Id()) << cam->name();
        EXPECT_EQ(cam->lookAt.Id(), rig.target->Id()) << cam->name();
    }
    EXPECT_EQ(CameraController::MainCamera(), rig.camera);
    EXPECT_NE(rig.cameras->GetTransparentController(), nullptr);

    // Without an animator or a main camera the switches change nothing and fail nowhere.
    rig.cameras->stateDrivenAnimator.Reset();
    // No frame runs between this and the switches, so they meet a camera that has only just been
    // destroyed.
    Object::Destroy(rig.mainObject->GetComponent<Camera>());
    rig.cameras->SwitchToSeekerCam();
    rig.cameras->SwitchToExploreCam();
    // Reads through the rig's own animator pointer, which is still valid because only the
    // controller's reference was cleared.
    EXPECT_EQ(rig.Roles(), "");
}

TEST(CameraController, MasksInSceneDataAreLayerNames) {
    ViewTest::World world;
    auto* cameras = GameObject::Create("Main Camera")->AddComponent<CameraController>();
    // Goes through the JSON conversion of LayerMaskField, the form scene data uses: an array of
    // names becomes one bit per layer, combined with OR.
    cameras->insideBuildingMask = nlohmann::json::array({"Character_IB", "MachineOutline"}).get<LayerMaskField>();
    // Built from the same name lookup, so renumbering the layers does not break the test.
    EXPECT_EQ(cameras->insideBuildingMask.value,
              (1u << LayerMask::NameToLayer("Character_IB")) | (1u << LayerMask::NameToLayer("MachineOutline")));
}

}  // namespace
