// CPU time to submit one frame to the GL: a stage of 2,000 prop renderers under a 500-widget screen (250 images,
// 250 labels), against an empty frame. Timed: building the draw calls and issuing them; the GL's work after the
// calls return (waited for after each frame) is not. Counters split the time into its parts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/GameWindow.h"
#include "platform/window/ScenePlan.h"
#include "platform/window/UiPlan.h"

using namespace Korvel;
using namespace Korvel::Platform;

namespace {

struct Frame {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    std::unique_ptr<Window::GameWindow> window;

    Frame(int props, int widgets, bool withWindow = true) {
        std::string error;
        if (withWindow) {
            window = Window::GameWindow::Open(runtime, {.width = 1280, .height = 720, .vsync = false}, error);
            if (!window) {
                std::fprintf(stderr, "window_bench: %s (run under xvfb-run)\n", error.c_str());
                return;
            }
        } else {
            Engine::ScreenState::Of(runtime).SetResolution(1280, 720);
        }
        Engine::GameObject* eye = Engine::GameObject::Create("Main Camera");
        eye->transform().SetPosition(Engine::Vector3(0, 30, -60));
        eye->transform().LookAt(Engine::Vector3(0, 0, 0));
        eye->AddComponent<Render::Camera>()->clearFlags = Render::CameraClearFlags::SolidColor;
        // Props of a few kinds and colours, as a stage holds them.
        const Render::MeshKind kinds[] = {Render::MeshKind::Box, Render::MeshKind::Cylinder, Render::MeshKind::Sphere};
        std::shared_ptr<Render::Material> materials[6];
        for (int i = 0; i < 6; ++i) {
            materials[i] = std::make_shared<Render::Material>("Standard");
            materials[i]->SetColor(Render::Color(0.2f + 0.13f * i, 0.5f, 0.9f - 0.12f * i, 1));
        }
        for (int i = 0; i < props; ++i) {
            Engine::GameObject* go = Engine::GameObject::Create("Prop");
            go->transform().SetPosition(
                Engine::Vector3(static_cast<float>(i % 50) * 2 - 50, 0.5f, static_cast<float>(i / 50) * 2 - 40));
            go->AddComponent<Render::MeshFilter>()->SetSharedMesh(
                Render::RenderSystem::Of(runtime).Primitive(kinds[i % 3]));
            go->AddComponent<Render::MeshRenderer>()->SetSharedMaterial(materials[i % 6]);
        }
        Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
        canvas->AddComponent<Ui::Canvas>();
        for (int i = 0; i < widgets; ++i) {
            Engine::GameObject* w = Engine::GameObject::Create("Widget", &canvas->transform());
            auto* rt = w->AddComponent<Ui::RectTransform>();
            rt->anchorMin = rt->anchorMax = Engine::Vector2(0, 0);
            rt->sizeDelta = Engine::Vector2(70, 30);
            rt->anchoredPosition = Engine::Vector2(40.0f + static_cast<float>(i % 25) * 75, 30.0f + (i / 25) * 50.0f);
            if (i % 2 == 0) {
                w->AddComponent<Ui::Image>()->color = {0.2f, 0.3f, 0.4f, 0.8f};
            } else {
                auto* label = w->AddComponent<Ui::Label>();
                label->SetText("Score " + std::to_string(i));
                label->fontSize = 18;
            }
        }
        runtime.StepFor(2, 1.0 / 60.0);  // start, lay out, and draw once (uploads and glyphs)
    }
};

// With ownPartOnly, the time reported is the part of the submit that is this program's own work (the draw calls
// worked out from the scene and the UI, and the UI's layout); otherwise the whole submit, GL calls included (under
// Mesa's software GL those also shade vertices and bin triangles on the calling thread).
void Submit(benchmark::State& state, int props, int widgets, bool ownPartOnly) {
    Frame frame(props, widgets);
    if (!frame.window) {
        state.SkipWithError("no window");
        return;
    }
    Window::GameWindow::SubmitTimes sum;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame.window->Submit();
        auto end = std::chrono::steady_clock::now();
        const auto& t = frame.window->lastSubmit();
        double own = t.scenePlan + t.uiLayout + t.uiPlan;
        state.SetIterationTime(ownPartOnly ? own : std::chrono::duration<double>(end - start).count());
        sum.scenePlan += t.scenePlan;
        sum.sceneDraw += t.sceneDraw;
        sum.uiLayout += t.uiLayout;
        sum.uiPlan += t.uiPlan;
        sum.uiDraw += t.uiDraw;
        frame.window->Finish();
    }
    const double n = static_cast<double>(state.iterations()) / 1e6;
    state.counters["scenePlan_us"] = sum.scenePlan / n;
    state.counters["sceneGL_us"] = sum.sceneDraw / n;
    state.counters["uiLayout_us"] = sum.uiLayout / n;
    state.counters["uiPlan_us"] = sum.uiPlan / n;
    state.counters["uiGL_us"] = sum.uiDraw / n;
}

// The draw calls alone, worked out with no window (no GL at all): the scene plan and the UI plan.
void DrawCallsOf2000PropsAnd500Widgets(benchmark::State& state) {
    Frame frame(2000, 500, false);
    Window::ScenePlan scene;
    Window::UiPlan ui;
    for (auto _ : state) {
        scene.Build(frame.runtime, 1280, 720);
        Ui::UiSystem::Of(frame.runtime).Layout();
        ui.Build(frame.runtime);
        benchmark::DoNotOptimize(scene.instances.data());
        benchmark::DoNotOptimize(ui.vertices.data());
    }
    state.counters["instances"] = static_cast<double>(scene.instances.size());
    state.counters["uiVertices"] = static_cast<double>(ui.vertices.size());
}

void SubmitEmptyFrame(benchmark::State& state) {
    Submit(state, 0, 0, false);
}
void Submit2000PropsAnd500Widgets(benchmark::State& state) {
    Submit(state, 2000, 500, false);
}
void Submit2000PropsAnd500WidgetsOwnWork(benchmark::State& state) {
    Submit(state, 2000, 500, true);
}

}  // namespace

BENCHMARK(DrawCallsOf2000PropsAnd500Widgets)->Unit(benchmark::kMicrosecond);
BENCHMARK(SubmitEmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Submit2000PropsAnd500Widgets)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Submit2000PropsAnd500WidgetsOwnWork)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
