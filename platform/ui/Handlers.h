#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Ui {

// True when some active, enabled component of the object implements I.
template <class I>
bool HasHandler(const Engine::GameObject& object) {
    if (!object.activeInHierarchy())
        return false;
    for (auto& c : object.AllComponents())
        if (!c->IsDestroyed() && c->enabled() && dynamic_cast<I*>(c.get()) != nullptr)
            return true;
    return false;
}

// The first object from `start` up through its parents that handles I, or nullptr.
template <class I>
Engine::GameObject* FindHandler(Engine::GameObject* start) {
    for (Engine::GameObject* go = start; go != nullptr;) {
        if (HasHandler<I>(*go))
            return go;
        Engine::Transform* parent = go->transform().parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

// Calls `call` on every active, enabled component of the object implementing I, over a snapshot of the list and
// re-testing each one's liveness before its turn (a handler may destroy its neighbours).
template <class I, class F>
bool Execute(Engine::GameObject* object, F&& call) {
    if (object == nullptr || object->IsDestroyed() || !object->activeInHierarchy())
        return false;
    std::vector<Engine::Ref<Engine::Component>> targets;
    for (auto& c : object->AllComponents())
        if (dynamic_cast<I*>(c.get()) != nullptr)
            targets.emplace_back(c.get());
    bool any = false;
    for (auto& ref : targets) {
        Engine::Component* c = ref.Get();
        if (c == nullptr || !c->isActiveAndEnabled())
            continue;
        call(*dynamic_cast<I*>(c));
        any = true;
    }
    return any;
}

}  // namespace Korvel::Platform::Ui
