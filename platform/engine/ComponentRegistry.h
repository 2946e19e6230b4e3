#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/ComponentMemory.h"

namespace Korvel::Engine {

class Component;

// Component types by their full names, so scenes and templates in data can name them. Filled by static
// registration before main (HUSHLING_REGISTER_COMPONENT in the type's .cpp); read-only afterwards, which is why
// this one table is a true global. Libraries holding registered components are linked whole (see the build).
class ComponentRegistry {
public:
    using Factory = std::shared_ptr<Component> (*)();

    static ComponentRegistry& Global();

    template <class T>
    bool Register(std::string fullName) {
        return Add(std::move(fullName), typeid(T), [] {
            auto component = std::allocate_shared<T>(ComponentAllocator<T>{});
            SetHooks(*component, T::template HooksOf<T>());
            return std::static_pointer_cast<Component>(std::move(component));
        });
    }
    bool Add(std::string fullName, std::type_index type, Factory factory);
    static void SetHooks(Component& component, uint8_t hooks);

    // nullptr for unknown names.
    std::shared_ptr<Component> Create(std::string_view fullName) const;
    bool Has(std::string_view fullName) const;
    // "" when the component's dynamic type was never registered.
    std::string NameOf(const Component& component) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory, std::less<>> factories;
    std::unordered_map<std::type_index, std::string> names;
};

}  // namespace Korvel::Engine

#define HUSHLING_CONCAT_INNER(a, b) a##b
#define HUSHLING_CONCAT(a, b) HUSHLING_CONCAT_INNER(a, b)
#define HUSHLING_REGISTER_COMPONENT(Type, FullName)                                      \
    namespace {                                                                          \
    [[maybe_unused]] const bool HUSHLING_CONCAT(hushlingComponentRegistered, __LINE__) = \
        ::Korvel::Engine::ComponentRegistry::Global().Register<Type>(FullName);          \
    }
