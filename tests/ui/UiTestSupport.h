#pragma once

#include <memory>
#include <string>

#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiSystem.h"

namespace UiTest {

using namespace Korvel::Platform::Ui;
using Korvel::Engine::GameObject;
using Korvel::Engine::Vector2;

// A runtime on a manual clock, current for the fixture's life, with a 1920x1080 screen.
struct World {
    Korvel::Engine::Runtime runtime{nullptr, Options()};
    Korvel::Engine::Runtime::Scope scope{runtime};
    UiSystem& ui = UiSystem::Of(runtime);
    UiDriver driver{runtime};

    static Korvel::Engine::RuntimeOptions Options() {
        Korvel::Engine::RuntimeOptions o;
        o.echoLog = false;
        return o;
    }
    void SetScreen(int w, int h) { ::Korvel::Engine::ScreenState::Of(runtime).SetResolution(w, h); }

    // A root canvas at a reference resolution, scaled to fit (Expand).
    GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, Vector2 reference = {1920, 1080}) {
        auto* go = GameObject::Create(name);
        auto* canvas = go->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        canvas->referenceResolution = reference;
        return go;
    }
    // A child rect, centred, of the given size and anchored position.
    GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 size = {100, 100},
                         Vector2 position = {0, 0}) {
        auto* go = GameObject::Create(name, &parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = position;
        return go;
    }
    template <class T>
    T* Make(const std::string& name, GameObject* parent, Vector2 size = {100, 100}, Vector2 position = {0, 0}) {
        return MakeRect(name, parent, size, position)->AddComponent<T>();
    }
    void Step(int frames = 1, double seconds = 1.0 / 60) { runtime.StepFor(frames, seconds); }
};

}  // namespace UiTest
