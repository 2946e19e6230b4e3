/*
 * Maps full names to factories and dynamic types back to names, in two tables that Add fills
 * together. Creation and lookup only read them.
 */
#include "platform/engine/ComponentRegistry.h"

#include <cstdio>

#include "platform/engine/Component.h"

namespace Korvel::Engine {

ComponentRegistry& ComponentRegistry::Global() {
    // Built on first use, so static registrars in different source files can run in any order.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::SetHooks(Component& component, uint8_t hooks) {
    component.hooks = hooks;
}

bool ComponentRegistry::Add(std::string fullName, std::type_index type, Factory factory) {
    if (fullName.empty() || factory == nullptr)
        return false;
    if (factories.contains(fullName)) {
        // Runs before main, so no runtime log exists yet.
        std::fprintf(stderr, "[error] ComponentRegistry: '%s' is registered twice; the first stays\n",
                     fullName.c_str());
        return false;
    }
    // Copies the name before the next line moves it. A type added as "A" and then "B" can be
    // created by either name, but NameOf keeps returning "A".
    names.emplace(type, fullName);
    factories.emplace(std::move(fullName), factory);
    return true;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view fullName) const {
    auto it = factories.find(fullName);
    return it != factories.end() ? it->second() : nullptr;
}

bool ComponentRegistry::Has(std::string_view fullName) const {
    return factories.find(fullName) != factories.end();
}

std::string ComponentRegistry::NameOf(const Component& component) const {
    // typeid on a polymorphic reference yields the dynamic type, not Component.
    auto it = names.find(typeid(component));
    return it != names.end() ? it->second : std::string{};
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, factory] : factories)
        out.push_back(name);
    return out;
}

}  // namespace Korvel::Engine
