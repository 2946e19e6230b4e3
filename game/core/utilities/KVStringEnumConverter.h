#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Utilities {

// JSON form of string enumerations: a member is the JSON string of its Value; no member is null. Reading takes a
// string and finds the member of the requested enumeration; an unknown string or null gives no member, and any
// other JSON value is refused (nlohmann's type error), which readers turn into a logged error.
struct KVStringEnumConverter {
    template <class Json>
    static Json WriteJson(const KVStringEnumBase* member) {
        return member != nullptr ? Json(std::string(member->Value())) : Json(nullptr);
    }
    template <StringEnumeration T, class Json>
    static const T* ReadJson(const Json& json) {
        if (json.is_null())
            return nullptr;
        if (!json.is_string())
            throw nlohmann::json::type_error::create(302, "a string enumeration must be a string", &json);
        return T::FromString(json.template get_ref<const std::string&>());
    }
};

// nlohmann hooks, found by argument-dependent lookup through the enumeration's base: editor fields and plain
// JSON of records can hold `const T*` members and holders directly.
template <class Json, StringEnumeration T>
void to_json(Json& json, const T* member) {
    json = KVStringEnumConverter::WriteJson<Json>(member);
}
template <class Json, StringEnumeration T>
void from_json(const Json& json, const T*& member) {
    member = KVStringEnumConverter::ReadJson<T>(json);
}
template <class Json, class T>
void to_json(Json& json, const SerializableStringEnum<T>& holder) {
    if (holder.StringValue())
        json = *holder.StringValue();
    else
        json = nullptr;
}
template <class Json, class T>
void from_json(const Json& json, SerializableStringEnum<T>& holder) {
    if (json.is_null())
        holder.SetStringValue(std::nullopt);
    else
        holder.SetStringValue(json.template get<std::string>());
}

}  // namespace Korvel::Utilities
