#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/ComponentMemory.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace Korvel::Engine {

class Component;
class Scene;

// A named object in a scene with a tag, one of 32 layers, an active flag, a transform and its components, which
// it owns. Created through GameObject::Create (in the current runtime's active scene) or by instancing a
// template; destroyed through Object::Destroy.
class GameObject final : public Object {
public:
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    ~GameObject() override;

    const std::string& name() const { return objectName; }
    void SetName(std::string value) { objectName = std::move(value); }
    const std::string& tag() const { return objectTag; }
    void SetTag(std::string value) { objectTag = std::move(value); }
    bool CompareTag(std::string_view value) const { return objectTag == value; }
    int layer() const { return objectLayer; }
    // Layers are 0..31; anything else is refused with an error.
    void SetLayer(int layer);

    bool activeSelf() const { return isActiveSelf; }
    bool activeInHierarchy() const { return isActiveInHierarchy; }
    // Runs OnEnable/OnDisable (and a first Awake) down the hierarchy where the effective state changes, and stops
    // the routines of components whose object becomes inactive.
    void SetActive(bool value);

    Transform& transform() { return objectTransform; }
    const Transform& transform() const { return objectTransform; }
    Scene* scene() const { return owningScene; }

    // Adds a component. Its Awake and OnEnable run at once when the object is active in the hierarchy (or later,
    // when the object becomes active; or after a whole scene or template is built, while one is being built).
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::allocate_shared<T>(ComponentAllocator<T>{}, std::forward<A>(args)...);
        T* raw = component.get();
        SetHooks(*raw, T::template HooksOf<T>());
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::shared_ptr<Component> component);

    // Live components only (not those whose destroy was requested), in the order they were added. T may be an
    // interface: matching is by dynamic_cast.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* match = Match<T>(c.get()))
                return match;
        return nullptr;
    }
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> result;
        for (auto& c : components)
            if (auto* match = Match<T>(c.get()))
                result.push_back(match);
        return result;
    }
    // Depth first, this object first. Inactive descendants (and their components) are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            if (found == nullptr)
                found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> result;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            for (T* c : go.GetComponents<T>())
                result.push_back(c);
            return true;
        });
        return result;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &objectTransform; t != nullptr; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>())
                return c;
        return nullptr;
    }

    const std::vector<std::shared_ptr<Component>>& AllComponents() const { return components; }

    // Visits this object and its descendants depth first; the visitor returns false to stop.
    template <class F>
    void VisitHierarchy(bool includeInactive, F&& visit) const {
        VisitImpl(includeInactive, visit);
    }

private:
    friend class Runtime;
    friend class Transform;
    friend class SceneManager;
    friend class Component;

    GameObject() : objectTransform(this) {}

    template <class T>
    static T* Match(Component* c);
    template <class F>
    bool VisitImpl(bool includeInactive, F& visit) const {
        if (!includeInactive && !isActiveInHierarchy)
            return true;
        if (!visit(*this))
            return false;
        for (Transform* child : objectTransform.children())
            if (!child->gameObject()->VisitImpl(includeInactive, visit))
                return false;
        return true;
    }

    void Attach(std::shared_ptr<Component> component);
    static void SetHooks(Component& component, uint8_t hooks);
    void OnParentChanged();
    void RefreshActiveInHierarchy();
    void RemoveComponent(Component* component);

    std::string objectName;
    std::string objectTag = "Untagged";
    int objectLayer = 0;
    bool isActiveSelf = true;
    bool isActiveInHierarchy = true;
    Transform objectTransform;
    Scene* owningScene = nullptr;
    std::vector<std::shared_ptr<Component>> components;
};

}  // namespace Korvel::Engine

#include "platform/engine/Component.h"

namespace Korvel::Engine {
inline void GameObject::SetHooks(Component& component, uint8_t hooks) {
    component.hooks = hooks;
}
template <class T>
T* GameObject::Match(Component* c) {
    if (c == nullptr || c->IsDestroyed())
        return nullptr;
    return dynamic_cast<T*>(c);
}
}  // namespace Korvel::Engine
