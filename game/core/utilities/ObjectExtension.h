#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::ReflectionUtilities {

// Developer-tool access to a component's fields by name. C++ has no reflection over private members, so the fields
// reachable here are the ones a component declares in Fields() (its editor fields), which is what the tools and data
// mock-ups use them for. Named methods cannot be reached this way and are not offered.
class ObjectExtension {
public:
    // The field's value, or nullopt when the component declares no such field or it does not read as T.
    template <class T>
    static std::optional<T> GetPrivateField(Engine::Component& component, std::string_view fieldName) {
        auto value = ReadField(component, fieldName);
        if (!value)
            return std::nullopt;
        try {
            return value->get<T>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // False when there is no such field or the value does not fit it (the field then keeps its value).
    template <class T>
    static bool SetPrivateField(Engine::Component& component, std::string_view fieldName, const T& value) {
        return WriteField(component, fieldName, nlohmann::json(value));
    }

    static std::optional<nlohmann::json> ReadField(Engine::Component& component, std::string_view fieldName);
    static bool WriteField(Engine::Component& component, std::string_view fieldName, const nlohmann::json& value);
};

}  // namespace Korvel::ReflectionUtilities
