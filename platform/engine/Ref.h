#pragma once

#include <type_traits>

#include "platform/engine/Object.h"

namespace Korvel::Engine {

// A non-owning handle to a game object or component that tests false from the moment its target is destroyed.
// Dereferencing a dead Ref yields nullptr. A Ref must not outlive the runtime of its target.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    void Reset(T* target = nullptr) {
        pointer = target;
        if (target != nullptr) {
            const Object* object = target;
            id = object->Id();
            runtime = object->GetRuntime();
        } else {
            id = {};
            runtime = nullptr;
        }
    }

    T* Get() const { return IsAlive() ? pointer : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return IsAlive(); }
    ObjectId Id() const { return id; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.IsAlive(); }

private:
    bool IsAlive() const;

    T* pointer = nullptr;
    ObjectId id{};
    Runtime* runtime = nullptr;
};

// Liveness asks the target's runtime; kept out of line of the class so Ref<T> works with incomplete T.
bool IsObjectAlive(const Runtime* runtime, ObjectId id);

template <class T>
bool Ref<T>::IsAlive() const {
    return pointer != nullptr && IsObjectAlive(runtime, id);
}

}  // namespace Korvel::Engine
