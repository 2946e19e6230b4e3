/*
 * Builds game objects in pooled memory and keeps two derived facts in step with the transform
 * tree: the scene an object belongs to and whether it is active in the hierarchy. Create hands
 * ownership to the runtime and returns a raw pointer. SetActive and OnParentChanged both lead to
 * RefreshActiveInHierarchy, which passes a change to the components first and then to the
 * children. Attach ties a component to its object before the runtime may run its hooks.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Runtime* runtime = Runtime::Current();
    if (runtime == nullptr) {
        Log::Error("GameObject::Create: no current runtime");
        return nullptr;
    }
    // From the component pools, as its components are: a stage of thousands of objects is made and unloaded
    // without a trip through the heap for each one.
    struct PoolDelete {
        void operator()(GameObject* object) const noexcept {
            object->~GameObject();
            ComponentMemory::Free(object, sizeof(GameObject));
        }
    };
    void* block = ComponentMemory::Allocate(sizeof(GameObject));
    GameObject* raw;
    try {
        raw = new (block) GameObject();
    } catch (...) {
        // The constructor threw, so there is no object to destroy; only the raw block goes back to
        // the pool.
        ComponentMemory::Free(block, sizeof(GameObject));
        throw;
    }
    std::shared_ptr<GameObject> object(raw, PoolDelete{}, ComponentAllocator<GameObject>{});
    raw->objectName = std::move(name);
    // The move gives up the local owner, so the code below works through raw.
    runtime->RegisterGameObject(std::move(object));
    Scene* scene = runtime->Scenes().GetActiveScene();
    raw->owningScene = scene;
    if (scene != nullptr)
        scene->roots.push_back(raw);
    if (parent != nullptr)
        raw->objectTransform.SetParent(parent, false);
    return raw;
}

GameObject::~GameObject() {
    objectTransform.DetachAll();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= 32) {
        Log::Error("GameObject '" + objectName + "': a layer must be 0..31, not " + std::to_string(layer));
        return;
    }
    objectLayer = layer;
}

void GameObject::SetActive(bool value) {
    if (isActiveSelf == value)
        return;
    isActiveSelf = value;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = objectTransform.parent();
    bool now = isActiveSelf && (parent == nullptr || parent->gameObject()->isActiveInHierarchy);
    // The parent's flag already sums up its ancestors. SetActive(false) under an inactive parent
    // leaves the result false, so no hooks run and the children need no visit.
    if (now == isActiveInHierarchy)
        return;
    // Stored before the hooks run, so that they and the children below read the new state.
    isActiveInHierarchy = now;
    Runtime* rt = GetRuntime();
    // Components added while a hook runs are handled by Attach itself, so iterate a snapshot.
    auto snapshot = components;
    for (auto& c : snapshot) {
        if (c->IsDestroyed())
            continue;
        if (now) {
            if (rt->IsBuilding())
                rt->QueueAwake(c.get());
            else
                rt->ActivateComponent(c.get());
        } else {
            rt->DeactivateComponent(c.get(), true);
        }
    }
    auto children = objectTransform.children();
    for (Transform* child : children)
        child->gameObject()->RefreshActiveInHierarchy();
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
    if (!component)
        return nullptr;
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    Runtime* rt = GetRuntime();
    Component* raw = component.get();
    // Owner and list entry come first because ActivateComponent below can run hooks that rely on
    // them.
    raw->owner = this;
    components.push_back(std::move(component));
    rt->RegisterComponent(raw);
    if (IsDestroyed())
        return;
    // While building, even a component of an inactive object is queued. Otherwise it waits until
    // RefreshActiveInHierarchy finds the object active.
    if (rt->IsBuilding()) {
        rt->QueueAwake(raw);
    } else if (isActiveInHierarchy) {
        rt->ActivateComponent(raw);
    }
}

void GameObject::RemoveComponent(Component* component) {
    std::erase_if(components, [component](const std::shared_ptr<Component>& c) { return c.get() == component; });
}

void GameObject::OnParentChanged() {
    Transform* parent = objectTransform.parent();
    // An object that loses its parent stays in the scene it was in.
    Scene* newScene = parent != nullptr ? parent->gameObject()->owningScene : owningScene;
    // Erasing before adding keeps a root from being listed twice; an object that stays or becomes
    // a root moves to the end.
    if (owningScene != nullptr)
        std::erase(owningScene->roots, this);
    if (parent == nullptr && newScene != nullptr)
        newScene->roots.push_back(this);
    if (newScene != owningScene) {
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* go = stack.back();
            stack.pop_back();
            go->owningScene = newScene;
            for (Transform* child : go->objectTransform.children())
                stack.push_back(child->gameObject());
        }
    }
    RefreshActiveInHierarchy();
}

}  // namespace Korvel::Engine
