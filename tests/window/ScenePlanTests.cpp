// Which renderers a frame draws, through which cameras, in how many batches: the window's plan of a frame, worked
// out on the CPU (no GL needed).
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/Volume.h"
#include "platform/window/ScenePlan.h"

using namespace Korvel;
using namespace Korvel::Platform;

namespace {

// One runtime with a single camera and a plan that Drawn builds anew. The runtime is declared
// first, so it is destroyed last, after the scope and the log capture that refer to it.
struct Scene {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    Render::Camera* camera = nullptr;
    // Shared by the boxes made without a material of their own, which lets them fall into one
    // batch.
    std::shared_ptr<Render::Material> grey = std::make_shared<Render::Material>("Standard");
    Window::ScenePlan plan;

    Scene() {
        Engine::GameObject* eye = Engine::GameObject::Create("Camera");
        eye->transform().SetPosition(Engine::Vector3(0, 0, -10));
        camera = eye->AddComponent<Render::Camera>();
    }
    // Boxes share the render system's box mesh and stay at the origin, so two of them differ in
    // name and, if one is passed, in material. A null material means the grey one.
    Engine::GameObject* Box(const char* name, std::shared_ptr<Render::Material> material = nullptr) {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->AddComponent<Render::MeshFilter>()->SetSharedMesh(
            Render::RenderSystem::Of(runtime).Primitive(Render::MeshKind::Box));
        go->AddComponent<Render::MeshRenderer>()->SetSharedMaterial(material ? material : grey);
        return go;
    }
    // Instances drawn by the first camera pass.
    size_t Drawn() {
        // The frame runs before the plan is built, so that changes made by a test, such as a
        // destroyed object, have been through a step. It also means that each call moves the
        // scene's clock on by one frame.
        runtime.StepFor(1);
        plan.Build(runtime, 640, 360);
        // Without a pass there is no first element to read, so nothing counts as drawn.
        if (plan.passes.empty())
            return 0;
        // A batch holds many instances, so the counts are added up: batches of 101 and 1 give 102.
        size_t n = 0;
        for (const auto& b : plan.passes[0].batches)
            n += b.count;
        return n;
    }
};

}  // namespace

TEST(ScenePlans, OnlyEnabledRenderersOnActiveObjectsInTheCamerasMaskAreDrawn) {
    // Each change is applied to one of two boxes. A result of 1 means that the changed box went
    // and the other stayed; the first case changes nothing and must keep both.
    struct Case {
        const char* name;
        std::function<void(Scene&, Engine::GameObject*)> change;
        size_t drawn;
    } cases[] = {
        {"as made", [](Scene&, Engine::GameObject*) {}, 2},
        {"renderer disabled",
         [](Scene&, Engine::GameObject* go) { go->GetComponent<Render::MeshRenderer>()->SetEnabled(false); }, 1},
        {"object inactive", [](Scene&, Engine::GameObject* go) { go->SetActive(false); }, 1},
        {"object destroyed", [](Scene&, Engine::GameObject* go) { Engine::Object::Destroy(go); }, 1},
        {"layer outside the mask",
         [](Scene& s, Engine::GameObject* go) {
             go->SetLayer(5);
             // Clears bit 5 alone and leaves the other layers visible, so the box that was not
             // moved to layer 5 is still drawn.
             s.camera->cullingMask.value = ~(1u << 5);
         },
         1},
        {"renderer destroyed, filter kept",
         [](Scene&, Engine::GameObject* go) { Engine::Object::Destroy(go->GetComponent<Render::MeshRenderer>()); }, 1},
    };
    for (const Case& c : cases) {
        // A scene of its own for each case keeps one change from reaching the next.
        Scene s;
        s.Box("Kept");
        Engine::GameObject* changed = s.Box("Changed");
        // Both boxes must be drawn before the change; otherwise a later count of 1 would not show
        // that the change removed one.
        ASSERT_EQ(s.Drawn(), 2u) << c.name;
        c.change(s, changed);
        EXPECT_EQ(s.Drawn(), c.drawn) << c.name;
    }
}

TEST(ScenePlans, AMeshFilterDestroyedUnderItsRendererLeavesAMarkedBoxAndOneLogLine) {
    Scene s;
    Engine::GameObject* go = s.Box("Prop");
    ASSERT_EQ(s.Drawn(), 1u);
    // Only the filter goes. The renderer is still there and enabled, so the object keeps its one
    // instance instead of vanishing without a trace.
    Engine::Object::Destroy(go->GetComponent<Render::MeshFilter>());
    EXPECT_EQ(s.Drawn(), 1u);
    // A second frame gives a repeated message the chance to appear, which the line count below
    // would catch.
    EXPECT_EQ(s.Drawn(), 1u);
    const auto& batch = s.plan.passes[0].batches[0];
    // A batch's `first` is an index into the plan's shared instance list, where the colour of its
    // first instance is found.
    EXPECT_EQ(s.plan.instances[batch.first].color[0], 1.0f);
    EXPECT_EQ(s.plan.instances[batch.first].color[1], 0.0f) << "magenta";
    size_t lines = 0;
    for (const auto& entry : s.log.Entries())
        lines += entry.message.find("has no mesh to draw") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u) << "logged once, not every frame";
}

TEST(ScenePlans, PropsBatchByMeshAndLookAndSeeThroughOnesComeLast) {
    Scene s;
    // Two materials set the same pair of values to opposite effect. With _DisableAlpha at 0 the
    // 0.5 becomes the instance's alpha; with it at 1 the box counts as opaque although
    // _TransParentFX is 0.912.
    auto faded = std::make_shared<Render::Material>("Standard");
    faded->SetFloat("_DisableAlpha", 0.0f);
    faded->SetFloat("_TransParentFX", 0.5f);
    auto opaqueAgain = std::make_shared<Render::Material>("Standard");
    opaqueAgain->SetFloat("_DisableAlpha", 1.0f);
    opaqueAgain->SetFloat("_TransParentFX", 0.912f);
    for (int i = 0; i < 100; ++i)
        s.Box("Prop");
    s.Box("Faded", faded);
    s.Box("Opaque", opaqueAgain);
    EXPECT_EQ(s.Drawn(), 102u);
    const auto& batches = s.plan.passes[0].batches;
    ASSERT_EQ(batches.size(), 2u) << "one opaque batch, one see-through";
    EXPECT_FALSE(batches[0].transparent);
    // The 100 grey boxes and the opaque one share a batch although their materials are separate
    // objects: what counts is the look, not the identity of the material.
    EXPECT_EQ(batches[0].count, 101u);
    EXPECT_TRUE(batches[1].transparent);
    EXPECT_FLOAT_EQ(s.plan.instances[batches[1].first].color[3], 0.5f);
}

TEST(ScenePlans, CamerasDrawInDepthOrderEachIntoItsViewport) {
    Scene s;
    s.Box("Prop");
    Engine::GameObject* second = Engine::GameObject::Create("Overlay");
    auto* overlay = second->AddComponent<Render::Camera>();
    // Made second but with the lower depth, so the order of creation alone would give the wrong
    // order of passes.
    overlay->depth = -1;
    overlay->rect = {0.5f, 0.0f, 0.5f, 0.5f};
    overlay->clearFlags = Render::CameraClearFlags::Depth;
    // Called to step and build; the returned count covers only the first pass and is not needed
    // here.
    s.Drawn();
    ASSERT_EQ(s.plan.passes.size(), 2u);
    // The overlay is recognised by its clear flags, since a pass is looked up here by position
    // alone.
    EXPECT_EQ(s.plan.passes[0].clear, Render::CameraClearFlags::Depth) << "the lower depth first";
    // The rectangle is in fractions of the 640 by 360 target: x is 0.5 * 640 = 320, the width is
    // 320 and the height 0.5 * 360 = 180. The other camera keeps the full width of 640.
    EXPECT_EQ(s.plan.passes[0].viewport[0], 320);
    EXPECT_EQ(s.plan.passes[0].viewport[2], 320);
    EXPECT_EQ(s.plan.passes[0].viewport[3], 180);
    EXPECT_EQ(s.plan.passes[1].viewport[2], 640);
}

TEST(ScenePlans, ParticlesAndTrailsDrawAsUnlitBillboardsWhileAlive) {
    Scene s;
    Engine::GameObject* smoke = Engine::GameObject::Create("Smoke");
    auto* particles = smoke->AddComponent<Render::ParticleSystem>();
    particles->rateOverTime = 50;
    Engine::GameObject* runner = Engine::GameObject::Create("Runner");
    auto* trail = runner->AddComponent<Render::TrailRenderer>();
    trail->minVertexDistance = 0.1f;
    for (int i = 0; i < 10; ++i) {
        // Each frame moves the runner by 0.5, well over the minimum distance of 0.1, so the trail
        // has reason to add points along the way from 0 to 4.5.
        runner->transform().SetPosition(Engine::Vector3(0.5f * i, 0, 0));
        s.runtime.StepFor(1);
    }
    s.Drawn();
    ASSERT_FALSE(s.plan.passes[0].batches.empty());
    size_t billboards = 0;
    for (const auto& b : s.plan.passes[0].batches) {
        // The scene holds no boxes, so every batch must come from the smoke or the trail and carry
        // both flags.
        EXPECT_TRUE(b.unlit && b.transparent);
        billboards += b.count;
    }
    // One billboard is expected for each trail position and for each living particle up to 24:
    // with 30 alive, 24 would count. Both numbers are read after the step inside Drawn, so they
    // describe the same moment as the plan.
    EXPECT_EQ(billboards, static_cast<size_t>(std::min(particles->particleCount(), 24) + trail->positionCount()));
    // Without this the sum above could hold with no trail at all.
    EXPECT_GT(trail->positionCount(), 0);
    // Clearing alone would not do, because Drawn runs another frame before it builds: both sources
    // must also stop emitting, or new billboards could appear in that frame.
    particles->Stop(true, Render::ParticleSystemStopBehavior::StopEmittingAndClear);
    trail->emitting = false;
    trail->Clear();
    EXPECT_EQ(s.Drawn(), 0u) << "nothing left alive";
}

TEST(ScenePlans, ATextureNotInALoadedAtlasDrawsTheMarkedLookAndLogsOnce) {
    Scene s;
    auto material = std::make_shared<Render::Material>("Standard");
    auto texture = std::make_shared<Render::Texture>();
    // The name is all the texture has; the same text is searched for in the log below, so the
    // message must say which texture is missing.
    texture->name = "ui/atlases/nowhere/crate";
    material->SetTexture("_MainTex", texture);
    s.Box("Crate", material);
    s.Drawn();
    // The second build would add a second line if the message came with every frame.
    s.Drawn();
    ASSERT_EQ(s.plan.passes[0].batches.size(), 1u);
    EXPECT_EQ(s.plan.passes[0].batches[0].texture, Window::SceneTexture::Missing);
    size_t lines = 0;
    for (const auto& entry : s.log.Entries())
        lines += entry.message.find("ui/atlases/nowhere/crate") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
}

TEST(ScenePlans, TheLightTakesTheColoursOfTheEnabledGlobalVolumesByWeight) {
    Scene scene;
    // Both volumes get the same priority, which leaves their weights to decide between them.
    auto volume = [](const char* name, Render::Color light, Render::Color ambient, float weight) {
        auto* v = Engine::GameObject::Create(name)->AddComponent<Render::Volume>();
        v->priority = 1;
        v->profile()->colors["light.color"] = light;
        v->profile()->colors["ambient.color"] = ambient;
        v->SetWeight(weight);
        return v;
    };
    const Render::Color dayLight{1.0f, 0.9f, 0.8f}, dayAmbient{0.4f, 0.4f, 0.5f};
    const Render::Color nightLight{0.2f, 0.3f, 0.6f}, nightAmbient{0.1f, 0.1f, 0.3f};
    // Steps and builds without Drawn, as the scene has nothing to draw. It compares red and blue
    // of the light, green and blue of the ambient; the channels left out may hold anything.
    auto expectLight = [&](Render::Color light, Render::Color ambient, const char* when) {
        scene.runtime.StepFor(1);
        scene.plan.Build(scene.runtime, 640, 360);
        EXPECT_NEAR(scene.plan.lightColor.r, light.r, 1e-4f) << when;
        EXPECT_NEAR(scene.plan.lightColor.b, light.b, 1e-4f) << when;
        EXPECT_NEAR(scene.plan.ambient.g, ambient.g, 1e-4f) << when;
        EXPECT_NEAR(scene.plan.ambient.b, ambient.b, 1e-4f) << when;
    };
    expectLight(Window::ScenePlan::defaultLight, Window::ScenePlan::defaultAmbient, "no volume");

    Render::Volume* day = volume("DayVolume", dayLight, dayAmbient, 1);
    Render::Volume* night = volume("NightVolume", nightLight, nightAmbient, 0);
    // Night is enabled but has weight 0, so it must add nothing, while day at weight 1 replaces
    // the defaults fully.
    expectLight(dayLight, dayAmbient, "day");
    day->SetWeight(0);
    night->SetWeight(1);
    expectLight(nightLight, nightAmbient, "night");
    // Day is still at 0, so night mixes with the default colours and not with day: the blue of the
    // light is the mean of the default and 0.6.
    night->SetWeight(0.5f);
    // The zeros stand in channels that expectLight does not compare.
    const Render::Color halfway{(Window::ScenePlan::defaultLight.r + nightLight.r) / 2, 0,
                                (Window::ScenePlan::defaultLight.b + nightLight.b) / 2};
    const Render::Color halfwayAmbient{0, (Window::ScenePlan::defaultAmbient.g + nightAmbient.g) / 2,
                                       (Window::ScenePlan::defaultAmbient.b + nightAmbient.b) / 2};
    expectLight(halfway, halfwayAmbient, "half way to night");

    // Night keeps its weight of 0.5 from here on, so a return to the defaults can only mean that
    // the volume was left out.
    night->gameObject()->SetActive(false);
    expectLight(Window::ScenePlan::defaultLight, Window::ScenePlan::defaultAmbient, "night volume inactive");
    night->gameObject()->SetActive(true);
    night->isGlobal = false;
    expectLight(Window::ScenePlan::defaultLight, Window::ScenePlan::defaultAmbient, "a local volume");
    // Made global again first, so that the destruction alone accounts for the last result.
    night->isGlobal = true;
    Engine::Object::Destroy(night->gameObject());
    expectLight(Window::ScenePlan::defaultLight, Window::ScenePlan::defaultAmbient, "night volume destroyed");
}
