// The UI's per-frame work on a full screen: layout of every rect (with layout groups) and pointer routing.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace Korvel::Platform::Ui;
using Korvel::Engine::GameObject;

// The parent must not be null, as its transform is taken at once. The object is returned so that
// the caller can add widgets beside the RectTransform.
GameObject* Rect(const std::string& name, GameObject* parent, float w, float h) {
    auto* go = GameObject::Create(name, &parent->transform());
    go->AddComponent<RectTransform>()->sizeDelta = {w, h};
    return go;
}

// Five columns of 100 widgets each (buttons with labels, toggles, sliders, filled images, labels) in vertical
// layout groups, under a canvas group: 500 widgets, 700 graphics.
void BuildScreen() {
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto* root = Rect("Screen", canvasGo, 0, 0);
    // Rect made it 0 by 0, so its extent comes from the canvas and not from a fixed size.
    root->GetComponent<RectTransform>()->Stretch();
    root->AddComponent<CanvasGroup>();
    auto* row = root->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 8;
    row->padding = {8, 8, 8, 8};
    for (int c = 0; c < 5; ++c) {
        // Five columns of 370, four gaps of 8 and 16 of padding make 1898, within the 1920 the
        // pointer sweeps; 1060 and 16 of padding make 1076 of 1080.
        auto* column = Rect("Column " + std::to_string(c), root, 370, 1060);
        auto* v = column->AddComponent<VerticalLayoutGroup>();
        // 100 items of 10 with 99 gaps of 0.6 come to 1059.4, just inside the column's 1060.
        v->spacing = 0.6f;
        for (int i = 0; i < 100; ++i) {
            auto* item = Rect("Item " + std::to_string(i), column, 370, 10);
            // The first two columns put two graphics in each widget and the other three put one:
            // 200 + 200 + 100 + 100 + 100 = 700.
            switch (c) {
            case 0: {
                auto* image = item->AddComponent<Image>();
                auto* b = item->AddComponent<Button>();
                b->targetGraphic.Reset(image);
                // An empty listener gives each click a callback to run, at almost no cost of its
                // own.
                b->onClick.AddListener([] {});
                auto* text = Rect("Label", item, 0, 0);
                text->GetComponent<RectTransform>()->Stretch();
                auto* label = text->AddComponent<Label>();
                // The label covers the whole button, so it is left out of pointer hits and the
                // image beneath receives them.
                label->raycastTarget = false;
                label->SetText("Button");
                break;
            }
            case 1: {
                auto* image = item->AddComponent<Image>();
                auto* t = item->AddComponent<Toggle>();
                t->targetGraphic.Reset(image);
                auto* check = Rect("Check", item, 8, 8);
                auto* mark = check->AddComponent<Image>();
                // The check mark lies over the toggle's image and must not take the pointer from
                // it.
                mark->raycastTarget = false;
                t->graphic.Reset(mark);
                break;
            }
            case 2:
                item->AddComponent<Image>();
                item->AddComponent<Slider>();
                break;
            case 3: {
                auto* image = item->AddComponent<Image>();
                image->type = ImageType::Filled;
                image->SetFillAmount(0.5f);
                break;
            }
            default:
                item->AddComponent<Label>()->SetText("A line of text");
                break;
            }
        }
    }
}

void BM_Screen500LayoutAndRouting(benchmark::State& state) {
    Korvel::Engine::RuntimeOptions options;
    options.echoLog = false;
    Korvel::Engine::Runtime runtime(nullptr, options);
    // Must be in place before BuildScreen, which creates its objects without being handed a
    // runtime.
    Korvel::Engine::Runtime::Scope scope(runtime);
    BuildScreen();
    // Run before the loop so that the new screen's first frames are not timed.
    runtime.StepFor(2);
    auto& ui = UiSystem::Of(runtime);
    int frame = 0;
    for (auto _ : state) {
        // A pointer sweeping the screen, pressing and releasing every few frames: enter/exit, down, up, click.
        float x = static_cast<float>((frame * 37) % 1920);
        // Both coordinates wrap at the screen edge: frame 21 gives y 1113 % 1080 = 33, and frame
        // 52 gives x 1924 % 1920 = 4.
        float y = static_cast<float>((frame * 53) % 1080);
        // Pressed for three frames, then released for three: frames 0 to 2 are down, 3 to 5 up,
        // and 6 is down again.
        ui.Events().SetPointer(0, {x, y}, (frame / 3) % 2 == 0);
        // Ticks the UI system alone, not the whole runtime, so the time is that of the UI.
        ui.Tick();
        ++frame;
    }
    benchmark::DoNotOptimize(ui.DrawList().size());
    state.counters["graphics"] = static_cast<double>(ui.DrawList().size());
}
BENCHMARK(BM_Screen500LayoutAndRouting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
