/*
 * Checks two parts of a character's view: the movement base class, which turns and moves a body,
 * and the model controller, which pulses materials and switches shadows, layers and child objects.
 * Movement is driven through Mover, a small subclass that sets a direction and runs one move and
 * one turn. The model tests use Model, whose single mesh exposes the material the controller
 * writes to. Time advances only through the world's frames of 0.02 s, so the points within a pulse
 * can be worked out exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ViewTestSupport.h"
#include "game/match/view/BaseMovementController.h"
#include "game/match/view/MappingLayer.h"
#include "game/match/view/ModelController.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Math.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/render/SkinnedMeshRenderer.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using Korvel::Hushling::Model::ModelController;
using Korvel::Hushling::Movement::BaseMovementController;
using Korvel::Platform::Animation::AnimationCurve;
using Korvel::Platform::Navigation::NavMeshAgent;

namespace {

// Stands in for a real character: it sets the direction and calls Move and Rotate itself, where a
// game class would do so from its own update.
class Mover final : public BaseMovementController {
public:
    Mover(NavMeshAgent* agent, GameObject* object, float speed) : BaseMovementController(agent, object) {
        SetCurrentMoveSpeed(speed);
        turnSpeedInSec = 0.1f;
    }
    void Step(const Vector3& direction) {
        moveDirection = direction;
        Move();
        Rotate();
    }
};

// The angle wraps at 360, so a body turned slightly left of 0 reads close to 360. Tests that cross
// 0 compare through DeltaAngle for this reason.
float Yaw(GameObject* go) {
    return go->transform().eulerAngles().y;
}

TEST(BaseMovement, ADirectionShorterThanTheThresholdDoesNotTurn) {
    ViewTest::World world;
    GameObject* body = GameObject::Create("Body");
    body->transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
    Mover mover(nullptr, body, 3.0f);
    world.Frames(1);
    // Points along +x, which is yaw 90, so a turn from 30 would show as a larger yaw.
    mover.Step({0.05f, 0, 0});
    EXPECT_NEAR(Yaw(body), 30.0f, 1e-3f);
    mover.Step({0.1f, 0, 0});
    EXPECT_GT(Yaw(body), 30.0f) << "0.1 itself turns";
}

TEST(BaseMovement, TurnsFrom350To10TheShortWayRound) {
    ViewTest::World world;
    GameObject* body = GameObject::Create("Body");
    body->transform().SetLocalRotation(Quaternion::Euler(0, 350, 0));
    Mover mover(nullptr, body, 0.0f);
    world.Frames(1);
    // Yaw 0 looks along +z, so the direction for an angle is (sin, 0, cos). The factor converts
    // degrees to the radians std::sin and std::cos take.
    const Vector3 toward10{std::sin(10.0f * Mathf::Deg2Rad), 0, std::cos(10.0f * Mathf::Deg2Rad)};
    mover.Step(toward10);
    // Signed and wrapped: a yaw of 355 gives 5 and a yaw of 3 gives 13, while turning the long
    // way, say to 340, would give -10.
    const float turned = Mathf::DeltaAngle(350.0f, Yaw(body));
    EXPECT_GT(turned, 0.0f) << "through 0, not back through 180";
    EXPECT_LT(turned, 20.0f);
    // Sixty frames are 1.2 s, twelve times the 0.1 s turn time, enough to settle within the 0.05
    // degree tolerance.
    for (int i = 0; i < 60; ++i) {
        world.Frames(1);
        mover.Step(toward10);
    }
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(body), 10.0f), 0.0f, 0.05f);
    Vector3 euler = body->transform().localEulerAngles();
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f) << "yaw only";
}

TEST(BaseMovement, SmoothDampAngleTakesTheShortWayAndNeverOvershoots) {
    float speed = 0.0f;
    // The result is not wrapped: 370 stands for the target of 10 reached through 360, so it must
    // lie between 350 and 370.
    float yaw = Mathf::SmoothDampAngle(350.0f, 10.0f, speed, 0.1f, 0.02f);
    EXPECT_GT(yaw, 350.0f);
    EXPECT_LT(yaw, 370.0f);
    // The speed is carried from call to call by reference. Without this reset the second call
    // would start with the first one's turn speed.
    speed = 0.0f;
    EXPECT_FLOAT_EQ(Mathf::SmoothDampAngle(10.0f, 10.0f, speed, 0.1f, 0.02f), 10.0f);
}

TEST(BaseMovement, MoveWithTheAgentDisabledDoesNotMove) {
    ViewTest::World world;
    GameObject* body = GameObject::Create("Body");
    auto* agent = body->AddComponent<NavMeshAgent>();
    agent->SetEnabled(false);
    Mover mover(agent, body, 5.0f);
    world.Frames(1);
    mover.Step({1, 0, 0});
    EXPECT_EQ(body->transform().position(), Vector3(0, 0, 0));
    // A missing agent must behave like a disabled one: no movement and no crash.
    Mover noAgent(nullptr, body, 5.0f);
    noAgent.Step({1, 0, 0});
    EXPECT_EQ(body->transform().position(), Vector3(0, 0, 0));
}

// A model with one skinned mesh and a pulse that ramps 0 to 1 over each 0.2 s interval.
struct Model {
    ViewTest::World world;
    GameObject* object = GameObject::Create("Model");
    SkinnedMeshRenderer* mesh = GameObject::Create("Body", &object->transform())->AddComponent<SkinnedMeshRenderer>();
    ModelController* model = object->AddComponent<ModelController>();
    std::shared_ptr<Material> material;

    Model() {
        object->SetLayer(LayerMask::NameToLayer("Character"));
        // On another layer than its parent, so a mapping that copied the root's layer to the
        // children would be noticed.
        mesh->gameObject()->SetLayer(LayerMask::NameToLayer("Weapon"));
        mesh->SetSharedMaterial(std::make_shared<Material>("Hushling/Character"));
        model->toApplyTransparentFXSkinnedMeshes = {Ref<SkinnedMeshRenderer>(mesh)};
        model->transParentFXCurvePerInterval = AnimationCurve::Linear(0, 0, 1, 1);
        model->Init();
        // Fetched from the mesh after Init, not kept from the shared material above, because the
        // tests must read the material the controller writes to.
        material = mesh->materials()[0];
        world.Frames(1);
    }
    float Strength() const { return material->GetFloat("_TransParentFX"); }
};

TEST(ModelController, PulseRunsWhileEnabledAndEndsAtTheEndOfItsIntervalAfterADisable) {
    Model m;
    m.model->Transparent(true, false);
    EXPECT_TRUE(m.model->IsPulsing());
    EXPECT_EQ(m.mesh->shadowCastingMode, ShadowCastingMode::Off) << "no shadow while see-through";
    m.world.Frames(5);  // 0.1 s into the interval
    // 0.1 s of 0.2 s on a straight ramp is 0.5. One frame moves the value by 0.1, so the tolerance
    // allows for about half a frame.
    EXPECT_NEAR(m.Strength(), 0.5f, 0.06f);
    m.model->Transparent(false, false);
    // Now 0.14 s into the interval, so the pulse is still running. The five frames further down
    // bring it to 0.24 s, past the end.
    m.world.Frames(2);
    EXPECT_TRUE(m.model->IsPulsing()) << "the interval under way runs out first";
    EXPECT_GT(m.Strength(), 0.0f);
    m.world.Frames(5);
    EXPECT_FALSE(m.model->IsPulsing());
    // The ramp ends at 1, so the 0 here shows that finishing resets the strength rather than
    // leaving the last curve value.
    EXPECT_FLOAT_EQ(m.Strength(), 0.0f);
    EXPECT_FLOAT_EQ(m.material->GetFloat("_DisableAlpha"), 1.0f);
    EXPECT_EQ(m.mesh->shadowCastingMode, ShadowCastingMode::On);
}

TEST(ModelController, ImmediateDisableAndAZeroIntervalActAtOnce) {
    Model m;
    m.model->Transparent(true, false);
    m.world.Frames(2);
    // Stops in the middle of an interval, with no frame afterwards: strength and shadow must
    // already be back when the call returns.
    m.model->Dispose();
    EXPECT_FALSE(m.model->IsPulsing());
    EXPECT_FLOAT_EQ(m.Strength(), 0.0f);
    EXPECT_EQ(m.mesh->shadowCastingMode, ShadowCastingMode::On);

    m.model->timeIntervalForTransParentFX = 0.0f;
    m.model->Transparent(true, false);
    EXPECT_FALSE(m.model->IsPulsing());
    // The end value of the curve, set directly. Dividing the elapsed time by an interval of 0
    // could give a NaN, which the last check rules out.
    EXPECT_FLOAT_EQ(m.Strength(), 1.0f);
    m.world.Frames(3);
    EXPECT_FLOAT_EQ(m.Strength(), 1.0f);
    EXPECT_FALSE(std::isnan(m.Strength()));
}

TEST(ModelController, APulseStoppedByDeactivationDoesNotBlockTheNextOne) {
    Model m;
    m.model->Transparent(true, false);
    m.world.Frames(2);
    // Deactivating stops the routine from outside, so the model never reaches its own end of
    // pulse. If it still counted itself as pulsing, the later enable would start nothing.
    m.object->SetActive(false);
    m.object->SetActive(true);
    EXPECT_FALSE(m.model->IsPulsing());
    m.model->Transparent(false, false);
    m.model->Transparent(true, false);
    EXPECT_TRUE(m.model->IsPulsing()) << "a new pulse starts";
}

TEST(ModelController, LayersMapIndoorsAndComeBackFromTheRecord) {
    Model m;
    // The record has to come before the mapping; taken afterwards it would hold the indoor layers,
    // and the unmap would restore those.
    m.model->SetBackupLayer();
    m.model->SetMappingLayer(true, Korvel::Hushling::Layer::MappingLayer::BuildingLayer);
    EXPECT_EQ(LayerMask::LayerToName(m.object->layer()), "Character_IB");
    EXPECT_EQ(LayerMask::LayerToName(m.mesh->gameObject()->layer()), "Weapon_IB");
    m.model->SetMappingLayer(false, Korvel::Hushling::Layer::MappingLayer::BuildingLayer);
    EXPECT_EQ(LayerMask::LayerToName(m.object->layer()), "Character");
    EXPECT_EQ(LayerMask::LayerToName(m.mesh->gameObject()->layer()), "Weapon");

    // The second entry is an empty reference, which must be passed over without harm.
    m.model->SetActiveObjects(false, {Ref<GameObject>(m.mesh->gameObject()), Ref<GameObject>()});
    EXPECT_FALSE(m.mesh->gameObject()->activeSelf());
}

}  // namespace
