#pragma once

#include <cstdint>
#include <memory>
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
// by Get<Derived>); at most one live object per key.
//
// Ownership: the registry never owns. Engine objects (components) are held by id, so from the moment they are
// destroyed they read as absent and a later Add under their key replaces them. Whoever registers keeps the
// Registration that Register returns and releases it when it goes (a component in its destroyed hook): that
// removes exactly its own entry, found by identity, whatever the registered object's liveness. Main thread only.
class SharedContext : public Singleton<SharedContext> {
public:
    // One accepted Add. Releasing it (or destroying it) removes that entry if it is still the one under its key;
    // a refused Add gives an empty registration. Safe to release after the registry itself is gone.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept { *this = std::move(other); }
        Registration& operator=(Registration&& other) noexcept;
        ~Registration() { Release(); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        explicit operator bool() const { return ticket != 0 && !context.expired(); }
        void Release();

    private:
        friend class SharedContext;
        std::weak_ptr<SharedContext*> context;
        std::type_index key = typeid(void);
        uint64_t ticket = 0;
    };

    SharedContext() : self(std::make_shared<SharedContext*>(this)) {}

    // Registers `object` under T. A key held by a live object is refused: the first object stays and the refusal
    // goes to the library log facade (KVLogger), which is silent unless a logger is installed. A key whose engine
    // object is destroyed is taken over.
    template <class T>
    static void Add(T* object) {
        Instance().AddObject(typeid(T), object, EngineObjectOf(object), FullTypeName<T>);
    }
    // Add, keeping what removes the entry again. Empty when refused.
    template <class T>
    [[nodiscard]] static Registration Register(T* object) {
        SharedContext& context = Instance();
        Registration registration;
        registration.ticket = context.AddObject(typeid(T), object, EngineObjectOf(object), FullTypeName<T>);
        if (registration.ticket != 0) {
            registration.context = context.self;
            registration.key = typeid(T);
        }
        return registration;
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
        uint64_t ticket = 0;  // names this Add for its Registration
    };

    template <class T>
    static const Engine::Object* EngineObjectOf(T* object) {
        if constexpr (std::is_base_of_v<Engine::Object, std::remove_cv_t<T>>)
            return object;
        else
            return nullptr;
    }
    // The accepted entry's ticket, 0 when refused.
    uint64_t AddObject(std::type_index key, void* object, const Engine::Object* engineObject,
                       std::string (*keyName)());
    void* Find(std::type_index key) const;
    void RemoveKey(std::type_index key);
    void RemoveTicket(std::type_index key, uint64_t ticket);

    std::unordered_map<std::type_index, Entry> objects;
    uint64_t nextTicket = 1;
    // What registrations hold weakly, so that one released after the registry is gone does nothing.
    std::shared_ptr<SharedContext*> self;
};

}  // namespace Korvel::Utilities
