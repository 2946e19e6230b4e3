/*
 * Maps a C++ type, at compile time, to the "$type" text written beside its JSON value.
 * JsonTypeName<T>::Get() picks a specialisation for scalars, engine vectors and containers, and
 * falls back to the primary template for the rest. Container specialisations ask JsonTypeName for
 * their element types in turn, so a nested type is spelled from the outside in by recursion.
 * Nothing is cached or shared: each call builds a fresh string.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "game/core/utilities/DateTime.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/core/utilities/SerializableStringEnum.h"
#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/json/JsonRecord.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::Json {

// The "$type" text written for values that are not records of the game (collections, numbers, vectors):
// the .NET-style names every peer writes, e.g. "System.Collections.Generic.List`1[[System.Int32,
// mscorlib]], mscorlib". Readers never act on these; they only make the documents look alike. An integer
// enumeration may name itself by specialising JsonTypeName; by default it is written as its underlying number.
template <class T, class = void>
struct JsonTypeName {
    // The order of the branches matters: a record with a kTypeName is tagged by it before the
    // enumeration, pointer and fallback cases are tried. A record without one ends in the last
    // branch.
    static std::string Get() {
        if constexpr (TypedRecord<T>) {
            return TypeTag<T>();
        } else if constexpr (std::is_enum_v<T>) {
            // An enumeration over int32_t yields "System.Int32, mscorlib", unless a specialisation
            // for that enumeration is chosen before this template is reached.
            return JsonTypeName<std::underlying_type_t<T>>::Get();
        } else if constexpr (std::is_pointer_v<T>) {
            // Both the pointer and the pointee's const are stripped, so T* and const T* get the
            // same name. This branch does not look at the pointee's kTypeName.
            return Korvel::Utilities::FullTypeName<std::remove_cv_t<std::remove_pointer_t<T>>>() + ", HushlingGame";
        } else {
            return "System.Object, mscorlib";
        }
    }
};

namespace Detail {
// Declared ahead of the macro's uses because full specialisations are ordinary code, whose names
// must be known where they are written.
inline std::string System(const char* name) {
    return std::string("System.") + name + ", mscorlib";
}
}  // namespace Detail

// Matches the exact type only: const int32_t, for instance, is another type and takes the primary
// template.
#define HUSHLING_JSON_SYSTEM_NAME(Type, Name)                     \
    template <>                                                   \
    struct JsonTypeName<Type> {                                   \
        static std::string Get() { return Detail::System(Name); } \
    }
HUSHLING_JSON_SYSTEM_NAME(bool, "Boolean");
HUSHLING_JSON_SYSTEM_NAME(int8_t, "SByte");
HUSHLING_JSON_SYSTEM_NAME(uint8_t, "Byte");
HUSHLING_JSON_SYSTEM_NAME(int16_t, "Int16");
HUSHLING_JSON_SYSTEM_NAME(uint16_t, "UInt16");
HUSHLING_JSON_SYSTEM_NAME(int32_t, "Int32");
HUSHLING_JSON_SYSTEM_NAME(uint32_t, "UInt32");
HUSHLING_JSON_SYSTEM_NAME(int64_t, "Int64");
HUSHLING_JSON_SYSTEM_NAME(uint64_t, "UInt64");
HUSHLING_JSON_SYSTEM_NAME(float, "Single");
HUSHLING_JSON_SYSTEM_NAME(double, "Double");
HUSHLING_JSON_SYSTEM_NAME(std::string, "String");
HUSHLING_JSON_SYSTEM_NAME(Utilities::Guid, "Guid");
HUSHLING_JSON_SYSTEM_NAME(Utilities::DateTime, "DateTime");
#undef HUSHLING_JSON_SYSTEM_NAME

template <>
struct JsonTypeName<Engine::Vector2> {
    static std::string Get() { return "Korvel.Engine.Vector2, KorvelEngine"; }
};
template <>
struct JsonTypeName<Engine::Vector3> {
    static std::string Get() { return "Korvel.Engine.Vector3, KorvelEngine"; }
};
template <>
struct JsonTypeName<Engine::Quaternion> {
    static std::string Get() { return "Korvel.Engine.Quaternion, KorvelEngine"; }
};
// The "+" is the .NET separator between an outer type and a type nested in it.
template <class T>
struct JsonTypeName<Korvel::Utilities::SerializableStringEnum<T>> {
    static std::string Get() { return Korvel::Utilities::FullTypeName<T>() + "+Serializable, HushlingGame"; }
};
template <class T>
struct JsonTypeName<std::optional<T>> {
    static std::string Get() { return "System.Nullable`1[[" + JsonTypeName<T>::Get() + "]], mscorlib"; }
};
// std::vector<std::optional<int32_t>> becomes
// "System.Collections.Generic.List`1[[System.Nullable`1[[System.Int32, mscorlib]], mscorlib]],
// mscorlib".
template <class T>
struct JsonTypeName<std::vector<T>> {
    static std::string Get() { return "System.Collections.Generic.List`1[[" + JsonTypeName<T>::Get() + "]], mscorlib"; }
};
namespace Detail {
// Ordered, hashed and insertion-ordered maps share this one spelling, so changing a member's
// container leaves its "$type" text alone. A string to int32_t map gives
// "System.Collections.Generic.Dictionary`2[[System.String, mscorlib],[System.Int32, mscorlib]],
// mscorlib".
template <class K, class V>
std::string Dictionary() {
    return "System.Collections.Generic.Dictionary`2[[" + JsonTypeName<K>::Get() + "],[" + JsonTypeName<V>::Get() +
           "]], mscorlib";
}
}  // namespace Detail
template <class K, class V, class C, class A>
struct JsonTypeName<std::map<K, V, C, A>> {
    static std::string Get() { return Detail::Dictionary<K, V>(); }
};
template <class K, class V, class H, class E, class A>
struct JsonTypeName<std::unordered_map<K, V, H, E, A>> {
    static std::string Get() { return Detail::Dictionary<K, V>(); }
};
template <class K, class V>
struct JsonTypeName<Utilities::OrderedMap<K, V>> {
    static std::string Get() { return Detail::Dictionary<K, V>(); }
};

}  // namespace Korvel::Hushling::Json
