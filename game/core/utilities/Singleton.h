#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Korvel::Utilities {

// Base of the plain singletons (the non-generic side of Singleton<T>): the list of every instance made so far in
// the current runtime, in creation order, and the one call that clears them all.
class SingletonBase {
public:
    virtual ~SingletonBase() = default;
    // Forgets this singleton's instance so that the next Instance() makes a fresh one.
    virtual void Clear() = 0;

    // Calls Clear on every listed singleton of the current runtime, in creation order, then empties the list.
    // Cleared instances stay in memory until the runtime goes, so references still held to them stay valid.
    static void ClearAllSingleton();

protected:
    struct Registry {
        std::vector<std::shared_ptr<SingletonBase>> singletonList;
        std::unordered_map<std::type_index, SingletonBase*> instances;
        std::vector<std::shared_ptr<SingletonBase>> retired;
    };
    // The current runtime's registry. Calling without a current runtime is a programming error and throws.
    static Registry& CurrentRegistry();
};

// A lazily made plain singleton, one per runtime (never a C++ static: two runtimes in one process have two).
// `class X : public Singleton<X>`; X must be default-constructible. Main thread only.
template <class T>
class Singleton : public SingletonBase {
public:
    // Makes the instance on first use (default construction) and lists it; later calls give the same instance
    // until it is cleared.
    static T& Instance() {
        auto& registry = CurrentRegistry();
        auto it = registry.instances.find(typeid(T));
        if (it != registry.instances.end())
            return *static_cast<T*>(it->second);
        auto made = std::make_shared<T>();
        T& instance = *made;
        registry.instances[typeid(T)] = made.get();
        registry.singletonList.push_back(std::move(made));
        return instance;
    }
    static bool HasInstance() { return CurrentRegistry().instances.contains(typeid(T)); }

    void Clear() override {
        auto& registry = CurrentRegistry();
        auto it = registry.instances.find(typeid(T));
        if (it != registry.instances.end() && it->second == this)
            registry.instances.erase(it);
    }

protected:
    Singleton() = default;
};

}  // namespace Korvel::Utilities
