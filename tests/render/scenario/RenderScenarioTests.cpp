#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RoomGame.h"
#include "game/match/view/CameraController.h"
#include "game/match/view/TransparentObjectController.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraDriver.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/StateDrivenCamera.h"

using namespace GameplayTest;
using Korvel::Hushling::Gameplay::CameraController;
using Korvel::Hushling::Transparent::TransparentObjectController;
namespace Render = Korvel::Platform::Render;
namespace Animation = Korvel::Platform::Animation;

namespace {

// Declares "Beat" (an animation event) and notes the test frame of each call.
class BeatReceiver final : public Engine::Component {
public:
    std::vector<long>* frames = nullptr;
    const long* clock = nullptr;
    bool ReceiveNamedCall(std::string_view method, const std::string&) override {
        if (method != "Beat")
            return false;
        frames->push_back(*clock);
        return true;
    }
};

// What one client's rig showed.
struct RigWatch {
    Engine::Ref<CameraController> cameras;
    Engine::Ref<Engine::GameObject> standIn;  // the local player's stand-in
    Engine::Ref<Engine::GameObject> wall;
    std::shared_ptr<Render::Material> wallMaterial;
    uint32_t maskAtPreGame = 0;
    std::string liveAtPreGame;
    long preGameFrame = -1;
    // Taken as PreDay1 begins, before any role switch.
    std::string liveBeforeRoles;
    uint32_t maskBeforeRoles = 0;
    float poseGapBeforeRoles = -1;  // main camera to the live camera's pose
    long preDay1Frame = -1;
    std::vector<long> beats;
};

struct Scenario {
    RoomGame g;
    std::vector<RigWatch> rigs = std::vector<RigWatch>(kClients);

    CameraController* Cameras(int i) { return rigs[i].cameras.Get(); }
    std::string LiveCamera(int i) {
        std::string name;
        g.As(i, [&] {
            auto* runtime = Engine::Runtime::Current();
            if (auto* driven = runtime->FindObjectOfType<Render::StateDrivenCamera>())
                if (const auto* live = driven->LiveChild())
                    name = live->name();
        });
        return name;
    }
    float Strength(int i) { return rigs[i].wallMaterial->GetFloat("_TransParentFX"); }

    // The rig of the match scene gets a scripted target, a wall on its view ray and a beating animator.
    void Prepare(int i) {
        g.As(i, [&] {
            RigWatch& rig = rigs[i];
            auto* cameras = g.peers[i]->gameplay->GetCameraController();
            ASSERT_NE(cameras, nullptr) << "client " << i;
            rig.cameras.Reset(cameras);
            Engine::GameObject* standIn = Engine::GameObject::Create("PlayerStandIn");
            rig.standIn.Reset(standIn);
            cameras->SetupGameplayCamera(&standIn->transform());
            cameras->SetupExploreCamera(&standIn->transform());

            Engine::GameObject* wall = Engine::GameObject::Create("Wall");
            rig.wall.Reset(wall);
            wall->transform().SetPosition({0, 3.25f, -3.5f});
            wall->AddComponent<Engine::BoxCollider>()->SetSize({4, 2, 0.5f});
            auto* renderer = wall->AddComponent<Render::MeshRenderer>();
            renderer->SetSharedMaterial(std::make_shared<Render::Material>("Hushling/Scenery"));
            auto* fader = wall->AddComponent<TransparentObjectController>();
            fader->toApplyTransparentFXRenderer = {Engine::Ref<Render::Renderer>(renderer)};
            rig.wallMaterial = renderer->materials()[0];

            g.peers[i]->gameplay->StateStarted.Subscribe(&rig, [this, i](int state) { OnState(i, state); });
        });
    }

    void OnState(int i, int state) {
        RigWatch& rig = rigs[i];
        if (state == GameplayState::PreGame) {
            rig.preGameFrame = g.frame;
            rig.maskAtPreGame = Render::Camera::main()->cullingMask.value;
            Engine::GameObject* beat = Engine::GameObject::Create("Beat");
            auto* receiver = beat->AddComponent<BeatReceiver>();
            receiver->frames = &rig.beats;
            receiver->clock = &g.frame;
            auto* animator = beat->AddComponent<Animation::Animator>();
            animator->SetRuntimeAnimatorController(Animation::AnimatorController::FromJson(
                nlohmann::json::parse(R"({"clips": {"Pulse": {"length": 0.5, "loop": true,
                    "events": [{"time": 0.25, "function": "Beat"}]}},
                  "layers": [{"states": [{"name": "Pulse", "clip": "Pulse"}]}]})"),
                "beat.json", "."));
        }
        if (state == GameplayState::PreDay1) {
            rig.preDay1Frame = g.frame;
            rig.maskBeforeRoles = Render::Camera::main()->cullingMask.value;
            if (auto* driven = Engine::Runtime::Current()->FindObjectOfType<Render::StateDrivenCamera>())
                if (const auto* live = driven->LiveChild()) {
                    rig.liveBeforeRoles = live->name();
                    rig.poseGapBeforeRoles =
                        (Render::Camera::main()->transform().position() - live->State().position).Magnitude();
                }
        }
        // The seeker explores through PreDay1 and takes the seeker view after it; the hiders take theirs at once.
        bool seeker = g.peers[i]->id == "player1";
        if (state == GameplayState::PreDay1)
            seeker ? Cameras(i)->SwitchToExploreCam() : Cameras(i)->SwitchToHiderCam();
        if (state == GameplayState::PlayDay1 && seeker)
            Cameras(i)->SwitchToSeekerCam();
    }
};

bool IsIn(RoomGame& g, int i, int state) {
    return g.MatchState(i) == state;
}

TEST(RenderScenario, FourClientsShowTheMatchThroughTheRig) {
    Scenario s;
    RoomGame& g = s.g;
    ASSERT_TRUE(g.StartMatch({"player1"}, {"player2", "player3", "player4"}));
    for (int i = 0; i < kClients; ++i)
        s.Prepare(i);

    // From PreGame the gameplay view with the default mask and the main camera on the live camera; the wall between
    // it and the stand-in fades out (the hiders' view stays where it was, so theirs reaches the full value).
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return IsIn(g, i, GameplayState::PreDay1); }); }, 20));
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        const RigWatch& rig = s.rigs[i];
        ASSERT_NE(s.Cameras(i), nullptr);
        EXPECT_NE(s.Cameras(i)->defaultMask.value, 0u);
        EXPECT_EQ(rig.maskAtPreGame, s.Cameras(i)->defaultMask.value);
        EXPECT_EQ(rig.maskBeforeRoles, s.Cameras(i)->defaultMask.value);
        EXPECT_EQ(rig.liveBeforeRoles, "GameplayHiderCam") << "the gameplay view";
        EXPECT_LT(rig.poseGapBeforeRoles, 1e-3f) << (rig.preDay1Frame - rig.preGameFrame) << " frames after PreGame";
        EXPECT_GT(s.Strength(i), 0.0f) << "the fade began with PreGame";
    }
    g.Frames(40);
    for (int i = 1; i < kClients; ++i)
        g.As(i, [&] {
            auto* main = Render::Camera::main();
            EXPECT_LT((main->transform().position() - Engine::Vector3(0, 6, -7)).Magnitude(), 0.05f)
                << "client " << i << ": the hider camera's offset from the stand-in";
            EXPECT_FLOAT_EQ(s.Strength(i), TransparentObjectController::transparentFXEnablePropertyValue);
        });

    // PreDay1: the seeker explores with the explore mask, the hiders have their own view.
    EXPECT_EQ(s.LiveCamera(0), "ExploreCam");
    g.As(0, [&] { EXPECT_EQ(Render::Camera::main()->cullingMask.value, s.Cameras(0)->exploreMask.value); });
    for (int i = 1; i < kClients; ++i)
        EXPECT_EQ(s.LiveCamera(i), "GameplayHiderCam") << "client " << i;

    // PlayDay1: the seeker camera and the default mask; the wall leaves the ray and is drawn opaque again.
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return IsIn(g, i, GameplayState::PlayDay1); }); }, 20));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] { s.rigs[i].wall->transform().SetPosition({40, 3.25f, -3.5f}); });
    g.Frames(30);
    EXPECT_EQ(s.LiveCamera(0), "GameplaySeekerCam");
    g.As(0, [&] { EXPECT_EQ(Render::Camera::main()->cullingMask.value, s.Cameras(0)->defaultMask.value); });
    for (int i = 0; i < kClients; ++i) {
        EXPECT_FLOAT_EQ(s.Strength(i), 0.0f) << "client " << i;
        EXPECT_FLOAT_EQ(s.rigs[i].wallMaterial->GetFloat("_DisableAlpha"), 1.0f) << "client " << i;
    }

    // From Result on the test no longer runs: the wall back on the ray stays as it is.
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return IsIn(g, i, GameplayState::Result); }); }, 40));
    for (int i = 0; i < kClients; ++i)
        g.As(i, [&] { s.rigs[i].wall->transform().SetPosition({0, 3.25f, -3.5f}); });
    g.Frames(30);
    for (int i = 0; i < kClients; ++i)
        EXPECT_FLOAT_EQ(s.Strength(i), 0.0f) << "client " << i;

    // The beat clip's events came on the same frames, counted from each client's PreGame.
    ASSERT_FALSE(s.rigs[0].beats.empty());
    std::vector<long> reference;
    for (long f : s.rigs[0].beats)
        reference.push_back(f - s.rigs[0].preGameFrame);
    for (int i = 1; i < kClients; ++i) {
        std::vector<long> relative;
        for (long f : s.rigs[i].beats)
            relative.push_back(f - s.rigs[i].preGameFrame);
        EXPECT_EQ(relative, reference) << "client " << i;
    }
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(s.rigs[i].preGameFrame, s.rigs[0].preGameFrame) << "client " << i << " entered PreGame apart";

    for (int i = 0; i < kClients; ++i) {
        g.As(i, [&] {
            if (g.peers[i]->gameplay)
                g.peers[i]->gameplay->StateStarted.Unsubscribe(&s.rigs[i]);
        });
        g.Exit(i);
    }
    ASSERT_TRUE(g.RunUntil([&] { return g.All([&](int i) { return g.AppState(i) == GameStateType::MainMenu; }); }, 5));
}

}  // namespace
