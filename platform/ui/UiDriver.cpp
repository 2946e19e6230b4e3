/*
 * Turns object paths into pointer and key input for one runtime's UI. A path gesture first gets a
 * screen point from CenterOf, which lays the UI out and may refuse; Check then notes what lies on
 * top there, and PointerAt feeds each pointer state through the event system. The verdict of Check
 * is taken before any input is sent, because handlers may move, cover or destroy the target, and
 * is returned once the gesture is done.
 */
#include "platform/ui/UiDriver.h"

#include "platform/engine/Runtime.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace Korvel::Platform::Ui {

using Engine::GameObject;
using Engine::Vector2;

UiDriver::UiDriver(Engine::Runtime& runtime) : runtime(runtime), ui(UiSystem::Of(runtime)) {}

// Splits at the first slash: "Canvas/Panel/Button" looks for a root "Canvas" and then
// "Panel/Button" below it. Roots may share a name, so one lacking the rest is passed over for the
// next.
GameObject* UiDriver::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* go : runtime.AllGameObjects()) {
        if (go->transform().parent() != nullptr || go->name() != rootName)
            continue;
        if (rest.empty())
            return go;
        if (Engine::Transform* t = go->transform().Find(rest))
            return t->gameObject();
    }
    return nullptr;
}

UiDriver::Result UiDriver::CenterOf(std::string_view path, Vector2& out) const {
    Engine::Runtime::Scope scope(runtime);
    ui.Layout();
    GameObject* go = Find(path);
    if (go == nullptr)
        return {false, "no object '" + std::string(path) + "'"};
    if (!go->activeInHierarchy())
        return {false, "'" + std::string(path) + "' is inactive"};
    auto* rt = go->GetComponent<RectTransform>();
    if (rt == nullptr || !rt->IsLaidOut())
        return {false, "'" + std::string(path) + "' is not on an active canvas"};
    out = rt->WorldRect().center();
    return {};
}

// Needs a fresh layout, since the raycast reads the draw list. Walking up from the hit lets a
// label inside a button count as the button, while a hit on the target's own parent counts as
// covered.
UiDriver::Result UiDriver::Check(std::string_view path, Vector2 point) const {
    GameObject* target = Find(path);
    const DrawEntry* top = ui.Raycast(point);
    GameObject* hit = top != nullptr ? top->graphic->gameObject() : nullptr;
    for (GameObject* go = hit; go != nullptr;) {
        if (go == target)
            return {};
        auto* parent = go->transform().parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return {false, hit != nullptr ? "'" + std::string(path) + "' is covered by '" + hit->transform().GetPath() + "'"
                                  : "nothing under '" + std::string(path) + "' takes the pointer"};
}

void UiDriver::PointerAt(Vector2 screen, bool pressed, int pointerId) {
    Engine::Runtime::Scope scope(runtime);
    ui.Layout();
    ui.Events().SetPointer(pointerId, screen, pressed);
    ui.Events().Process();
}

UiDriver::Result UiDriver::Press(std::string_view path, int pointerId) {
    Vector2 at;
    if (auto r = CenterOf(path, at); !r)
        return r;
    Result covered = Check(path, at);
    // The pointer arrives released first, so the press that follows is a change of state at this
    // point.
    PointerAt(at, false, pointerId);
    PointerAt(at, true, pointerId);
    return covered;
}

UiDriver::Result UiDriver::Release(std::string_view path, int pointerId) {
    Vector2 at;
    if (auto r = CenterOf(path, at); !r)
        return r;
    Result covered = Check(path, at);
    PointerAt(at, false, pointerId);
    return covered;
}

UiDriver::Result UiDriver::Click(std::string_view path, int pointerId) {
    Vector2 at;
    if (auto r = CenterOf(path, at); !r)
        return r;
    Result covered = Check(path, at);
    PointerAt(at, false, pointerId);
    PointerAt(at, true, pointerId);
    PointerAt(at, false, pointerId);
    return covered;
}

UiDriver::Result UiDriver::Drag(std::string_view path, Vector2 delta, int steps, int pointerId) {
    Vector2 at;
    if (auto r = CenterOf(path, at); !r)
        return r;
    Result covered = Check(path, at);
    PointerAt(at, false, pointerId);
    PointerAt(at, true, pointerId);
    // At least one step, or the pointer would be released at the far end without having moved
    // there pressed. A delta of 100 in 4 steps passes 25, 50, 75 and 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        PointerAt(at + delta * (static_cast<float>(i) / static_cast<float>(steps)), true, pointerId);
    PointerAt(at + delta, false, pointerId);
    return covered;
}

UiDriver::Result UiDriver::Type(std::string_view path, std::string_view utf8) {
    Result r = Click(path);
    // A covered click has been performed by now, but the text is held back because another object
    // may have taken the selection.
    if (!r)
        return r;
    Engine::Runtime::Scope scope(runtime);
    ui.Events().SendText(utf8);
    return r;
}

UiDriver::Result UiDriver::Key(UiKey key) {
    Engine::Runtime::Scope scope(runtime);
    if (ui.Events().Selected() == nullptr)
        return {false, "nothing is selected"};
    ui.Events().SendKey(key);
    return {};
}

}  // namespace Korvel::Platform::Ui
