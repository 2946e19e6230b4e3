#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {

class FieldVisitor;
class GameObject;
class Transform;
class Collider;
class Collider2D;

// Base of every scene component. The engine calls the hooks in this order over a component's life:
//   Awake (once, when its object is first active in the hierarchy), OnEnable, Start (once, before its first
//   fixed step or frame), FixedUpdate, OnTriggerEnter/OnTriggerExit (and their 2D forms), Update, LateUpdate,
//   OnApplicationPause, OnDisable, OnDestroy (once), and OnApplicationQuit when the application quits.
// Per-frame hooks run in creation order. A component added during a hook gets its Start and first Update on the
// next frame. Destroy is deferred to the end of the frame; see Runtime.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return owner; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Editor-set fields, declared once; the scene loader, template instancing and the developer tools read them.
    virtual void Fields(FieldVisitor& visitor) {}
    // True for types whose data should name only declared fields: the scene loader logs any other field it finds
    // (a misspelt widget field would otherwise silently keep its default).
    virtual bool ReportsUnknownFields() const { return false; }

    // The full type name this component is registered under ("" when not registered).
    std::string TypeName() const;

    // Routines hosted on this component. They stop when stopped, when the host is destroyed, or when its game
    // object is deactivated. Starting on an inactive host logs an error and returns an empty handle.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Calls `action` after `delaySeconds` of scaled time, unless the component is destroyed first.
    void Invoke(std::function<void()> action, float delaySeconds);
    void CancelInvoke();

    template <class T>
    T* GetComponent() const;

    // Methods that data may call by name (animation events). Returns whether this component declares `method`;
    // a declared method runs with `argument` ("" when the caller passes none). Main thread only.
    virtual bool ReceiveNamedCall(std::string_view method, const std::string& argument) { return false; }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

public:
    // The per-frame hooks a component type overrides; the frame passes call only those. A hook this test cannot
    // tell apart from the base one (redeclared out of its reach, or overloaded) counts as overridden.
    enum Hooks : uint8_t { FixedUpdateHook = 1, UpdateHook = 2, LateUpdateHook = 4, AllHooks = 7 };
    template <class T>
    static constexpr uint8_t HooksOf() {
        uint8_t hooks = 0;
        if constexpr (requires { &T::FixedUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
                hooks |= FixedUpdateHook;
        } else {
            hooks |= FixedUpdateHook;
        }
        if constexpr (requires { &T::Update; }) {
            if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
                hooks |= UpdateHook;
        } else {
            hooks |= UpdateHook;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
                hooks |= LateUpdateHook;
        } else {
            hooks |= LateUpdateHook;
        }
        return hooks;
    }

private:
    friend class GameObject;
    friend class Runtime;
    friend class HookCaller;
    friend class RoutineRunner;
    friend class ComponentRegistry;

    GameObject* owner = nullptr;
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool destroyHookRan = false;
    uint8_t hooks = AllHooks;
    uint32_t listIndex = 0;      // place in the runtime's component list
    uint32_t passIndex[3] = {};  // and in its lists of Update, LateUpdate and FixedUpdate callees
    // Made with the first routine started on this component: most components never start one, and a lean
    // component keeps the frame passes' walk over components short.
    struct RoutineLists {
        std::vector<RoutineHandle> invokes;
        // The routines started on this component, in start order; finished ones are dropped from time to time.
        std::vector<RoutineHandle> hosted;
    };
    std::unique_ptr<RoutineLists> routineLists;
    RoutineLists& OwnRoutines() {
        if (!routineLists)
            routineLists = std::make_unique<RoutineLists>();
        return *routineLists;
    }
};

// Lets platform modules (physics, animation) deliver the hooks they own without befriending every component.
class HookCaller {
public:
    static void TriggerEnter(Component& c, Collider* other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider* other) { c.OnTriggerExit(other); }
    static void TriggerEnter2D(Component& c, Collider2D* other) { c.OnTriggerEnter2D(other); }
    static void TriggerExit2D(Component& c, Collider2D* other) { c.OnTriggerExit2D(other); }
};

}  // namespace Korvel::Engine

#include "platform/engine/GameObject.h"

namespace Korvel::Engine {
template <class T>
T* Component::GetComponent() const {
    return owner != nullptr ? owner->GetComponent<T>() : nullptr;
}
}  // namespace Korvel::Engine
