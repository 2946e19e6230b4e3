/*
 * Turns queued pointer samples into enter, exit, down, up, click and drag calls on UI objects.
 * Process takes samples in order and hands each to Apply, which raycasts, updates the hover chain
 * and then handles the press, move or release by comparing the sample with the pointer's stored
 * state. The press picks the objects that later samples of that pointer talk to, held as
 * references until the release. Text and keys skip the queue and go straight to the selected
 * object, which a press can change.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/ui/Graphic.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/UiSystem.h"

namespace Korvel::Platform::Ui {

using Engine::GameObject;
using Engine::Ref;
using Engine::Vector2;

void EventSystem::SetPointer(int pointerId, Vector2 position, bool pressed) {
    queue.push_back({pointerId, position, pressed, false});
}

// The position is left empty because the removal branch in Process uses the pointer's last known
// one.
void EventSystem::RemovePointer(int pointerId) { queue.push_back({pointerId, {}, false, true}); }

void EventSystem::SendText(std::string_view utf8) {
    Execute<ITextInputHandler>(selected.Get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void EventSystem::SendKey(UiKey key) {
    Execute<ITextInputHandler>(selected.Get(), [&](ITextInputHandler& h) { h.OnKey(key); });
}

void EventSystem::SetSelected(GameObject* object) {
    if (selected.Get() == object)
        return;
    GameObject* previous = selected.Get();
    // Stored before either callback runs, so a handler that asks for the selection, or changes it
    // again, works from the new state.
    selected.Reset(object);
    Execute<ISelectHandler>(previous, [](ISelectHandler& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

PointerState EventSystem::Pointer(int pointerId) const {
    auto it = pointers.find(pointerId);
    return it != pointers.end() ? it->second.state : PointerState{};
}

void EventSystem::Process() {
    // The per-frame flags are reset once per Process, not per sample: a press and a release queued
    // together leave both flags true and `pressed` false.
    for (auto& [id, p] : pointers) {
        p.state.pressedThisFrame = false;
        p.state.releasedThisFrame = false;
    }
    if (queue.empty()) {
        // Same position and same pressed state, so the delta is zero: hover and overUi are
        // refreshed, but no press, release or OnDrag results.
        for (auto& [id, p] : pointers)
            Apply(p, id, p.state.position, p.state.pressed);
        return;
    }
    // Handlers may queue more input (a test helper, a scripted source): take only what was queued before.
    size_t count = queue.size();
    // The extra empty test covers a handler that calls Process itself and drains the queue before
    // `count` is reached.
    for (size_t i = 0; i < count && !queue.empty(); ++i) {
        Sample s = queue.front();
        queue.pop_front();
        if (s.remove) {
            auto it = pointers.find(s.pointerId);
            if (it == pointers.end())
                continue;
            // A pointer removed while still down is released first, so its handlers get the up and
            // end-drag calls that match what they received.
            if (it->second.state.pressed)
                Apply(it->second, s.pointerId, it->second.state.position, false);
            PointerEventData e;
            e.pointerId = s.pointerId;
            e.position = it->second.state.position;
            // A null target makes the new chain empty, so every live object still hovered gets its
            // exit before the record goes.
            UpdateHover(it->second, e, nullptr);
            pointers.erase(it);
            continue;
        }
        Pointer_& p = pointers[s.pointerId];
        p.state.exists = true;
        Apply(p, s.pointerId, s.position, s.pressed);
    }
}

// Compares the old and new chains of object plus parents. Moving from button A to button B in the
// same panel exits A and enters B, while the panel, being in both chains, gets neither call.
void EventSystem::UpdateHover(Pointer_& p, PointerEventData& e, GameObject* hit) {
    std::vector<GameObject*> chain;
    for (GameObject* go = hit; go != nullptr;) {
        chain.push_back(go);
        auto* parent = go->transform().parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    auto inNew = [&](GameObject* go) { return std::find(chain.begin(), chain.end(), go) != chain.end(); };
    // Exits first (deepest first), then enters from the outermost new object down to the one under the pointer.
    std::vector<Ref<GameObject>> old = std::move(p.hoverChain);
    for (auto& ref : old) {
        GameObject* go = ref.Get();
        if (go != nullptr && !inNew(go))
            Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    }
    auto inOld = [&](GameObject* go) {
        return std::any_of(old.begin(), old.end(), [&](const Ref<GameObject>& r) { return r.Get() == go; });
    };
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!inOld(*it))
            Execute<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
    p.hoverChain.clear();
    for (GameObject* go : chain)
        p.hoverChain.emplace_back(go);
}

void EventSystem::Apply(Pointer_& p, int id, Vector2 position, bool pressed) {
    const DrawEntry* entry = ui.Raycast(position);
    GameObject* hit = entry != nullptr ? entry->graphic->gameObject() : nullptr;

    PointerEventData e;
    e.pointerId = id;
    // Must be taken before the stored position is overwritten below.
    e.delta = position - p.state.position;
    e.position = position;
    e.pressPosition = p.pressPosition;
    e.hovered.Reset(hit);
    e.dragging = p.dragging;
    bool wasPressed = p.state.pressed;
    p.state.position = position;
    p.state.overUi = hit != nullptr;
    // Runs ahead of the press handling, so a touch landing on an object enters it before its down
    // call.
    UpdateHover(p, e, hit);

    if (pressed && !wasPressed) {
        p.state.pressed = true;
        p.state.pressedThisFrame = true;
        p.pressPosition = position;
        p.state.pressPosition = position;
        e.pressPosition = position;
        e.delta = {0, 0};
        p.dragging = false;
        // Each search climbs from the hit object on its own, so down, click and drag may belong to
        // three different ancestors.
        GameObject* down = FindHandler<IPointerDownHandler>(hit);
        GameObject* click = FindHandler<IPointerClickHandler>(hit);
        GameObject* drag = FindHandler<IDragHandler>(hit);
        // Without a down handler the click handler stands in, so it is still the one told about
        // the pointer going up.
        p.press.Reset(down != nullptr ? down : click);
        p.click.Reset(click);
        p.drag.Reset(drag);
        // Further touches leave an existing selection alone. A primary press where no select
        // handler is found passes null and so clears it.
        if (id == 0 || !selected)
            SetSelected(FindHandler<ISelectHandler>(hit));
        Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        return;
    }

    if (pressed && wasPressed) {
        GameObject* drag = p.drag.Get();
        // With the threshold at 10, a press at (0, 0) becomes a drag at (6, 8), whose distance is
        // exactly 10. The same sample may then also deliver its delta through OnDrag.
        if (drag != nullptr && !p.dragging && Vector2::Distance(position, p.pressPosition) >= dragThreshold) {
            p.dragging = true;
            e.dragging = true;
            // The pressed object gets its up call now and is forgotten, so the release will not
            // click it. When one object handles both press and drag, the click target is kept.
            if (p.press.Get() != drag) {
                Execute<IPointerUpHandler>(p.press.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                p.press.Reset();
                p.click.Reset();
            }
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        }
        if (p.dragging && (e.delta.x != 0 || e.delta.y != 0))
            Execute<IDragHandler>(p.drag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
        return;
    }

    if (!pressed && wasPressed) {
        p.state.pressed = false;
        p.state.releasedThisFrame = true;
        Execute<IPointerUpHandler>(p.press.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // Re-read by id: the up handler may have destroyed the click target or what lies under the pointer.
        GameObject* click = p.click.Get();
        hit = e.hovered.Get();
        if (click != nullptr && FindHandler<IPointerClickHandler>(hit) == click)
            Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        // End drag comes after up and click; `e.dragging` was copied earlier, so all three can see
        // that the release ends a drag.
        if (p.dragging)
            Execute<IEndDragHandler>(p.drag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        p.dragging = false;
        p.press.Reset();
        p.click.Reset();
        p.drag.Reset();
    }
}

}  // namespace Korvel::Platform::Ui
