#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>

#include "game/core/utilities/KVStringEnum.h"

namespace Korvel::Utilities {

// The holder that scene objects and assets store for a string enumeration: the member's Value as text (or no
// text), resolved to the member on demand and cached until the text changes. Every enumeration exposes it as
// its nested `Serializable`. Converts both ways: from a member (implicitly) and to one (ToEnum).
template <class T>
class SerializableStringEnum {
public:
    SerializableStringEnum() = default;
    SerializableStringEnum(const T* member) {  // NOLINT: implicit, as the holder is a stand-in for the member
        if (member != nullptr)
            value = std::string(member->Value());
    }
    explicit SerializableStringEnum(std::optional<std::string> text) : value(std::move(text)) {}

    std::type_index EnumType() const { return typeid(T); }
    const std::optional<std::string>& StringValue() const { return value; }
    void SetStringValue(std::optional<std::string> text) { value = std::move(text); }

    // The member named by the stored text, or nullptr when it names none. Re-resolves only when the text no longer
    // matches the cached member.
    const T* ToEnum() const {
        if (cachedEnum == nullptr || !value || cachedEnum->Value() != *value)
            cachedEnum = value ? T::FromString(*value) : nullptr;
        return cachedEnum;
    }
    operator const T*() const { return ToEnum(); }

    // Against a member: the stored text equals the member's Value. Against a holder: the two texts are equal.
    bool Equals(const T* member) const { return member != nullptr && value && *value == member->Value(); }
    bool Equals(const SerializableStringEnum& other) const { return value == other.value; }
    size_t GetHashCode() const { return value && !value->empty() ? std::hash<std::string>{}(*value) : 0; }
    std::string ToString() const { return value.value_or(std::string()); }

    // A holder without text stands for the "null holder" and is equal to nothing, not even to no member;
    // otherwise it is equal exactly to the member ToEnum() gives.
    friend bool operator==(const SerializableStringEnum& holder, const T* member) {
        return holder.value.has_value() && holder.ToEnum() == member;
    }
    friend bool operator==(const SerializableStringEnum& a, const SerializableStringEnum& b) { return a.Equals(b); }

private:
    std::optional<std::string> value;
    mutable const T* cachedEnum = nullptr;
};

}  // namespace Korvel::Utilities

template <class T>
struct std::hash<Korvel::Utilities::SerializableStringEnum<T>> {
    size_t operator()(const Korvel::Utilities::SerializableStringEnum<T>& holder) const { return holder.GetHashCode(); }
};
