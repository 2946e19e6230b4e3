#pragma once

#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "game/core/utilities/Singleton.h"
#include "game/core/utilities/TypeName.h"
#include "platform/engine/Object.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Utilities {

// The service registry in which long-lived managers and controllers register and through which the others find
// them. One per runtime. The key is the type argument of the call (Add<Base>(derived) is found by Get<Base>, not
// by Get<Derived>); at most one object per key.
//
// Ownership: the registry never owns. Engine objects (components) are held by id, so once destroyed they read as
// absent; plain objects must Remove themselves before they die. Main thread only.
class SharedContext : public Singleton<SharedContext> {
public:
    // Registers `object` under T. A key that is taken is refused: the first object stays and the refusal goes to
    // the library log facade (KVLogger), which is silent unless a logger is installed.
    template <class T>
    static void Add(T* object) {
        Instance().AddObject(typeid(T), object, EngineObjectOf(object), FullTypeName<T>);
    }
    // The object registered under T, or nullptr.
    template <class T>
    static T* Get() {
        return static_cast<T*>(Instance().Find(typeid(T)));
    }
    template <class T>
    static bool TryGet(T*& object) {
        object = Get<T>();
        return object != nullptr;
    }
    // Drops whatever is registered under T; absent keys are ignored. The second form does not compare `object`
    // with the registered one.
    template <class T>
    static void Remove() {
        Instance().RemoveKey(typeid(T));
    }
    template <class T>
    static void Remove(T* /*object*/) {
        Instance().RemoveKey(typeid(T));
    }

private:
    struct Entry {
        void* object = nullptr;
        // Set for engine objects, whose liveness is asked of their runtime by id (never through the pointer).
        const Engine::Runtime* engineRuntime = nullptr;
        Engine::ObjectId engineId{};
    };

    template <class T>
    static const Engine::Object* EngineObjectOf(T* object) {
        if constexpr (std::is_base_of_v<Engine::Object, std::remove_cv_t<T>>)
            return object;
        else
            return nullptr;
    }
    void AddObject(std::type_index key, void* object, const Engine::Object* engineObject, std::string (*keyName)());
    void* Find(std::type_index key) const;
    void RemoveKey(std::type_index key);

    std::unordered_map<std::type_index, Entry> objects;
};

}  // namespace Korvel::Utilities
