#pragma once

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Korvel::Hushling::Json {

// Member names of an integer enumeration, for readers that accept a member's name as well as its number. Specialise
// with `static constexpr std::array<std::pair<std::string_view, T>, N> kMembers{...}` next to the enumeration.
template <class T>
struct JsonEnumNames;

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires { JsonEnumNames<T>::kMembers; };

// Records that check or convert what was read define `void OnDeserialized()`; it runs right after the record's
// members are read and fails the whole read by throwing.
template <class T>
concept PostReadRecord = requires(T& record) { record.OnDeserialized(); };

namespace Detail {
inline bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
}  // namespace Detail

// The member named `name` (letter case aside), or none.
template <NamedEnum T>
std::optional<T> EnumFromName(std::string_view name) {
    for (const auto& [member, value] : JsonEnumNames<T>::kMembers)
        if (Detail::SameLetters(member, name))
            return value;
    return std::nullopt;
}

// The member named `text`, or the value whose number `text` is in decimal (taken as it is, member or not); none for
// any other text.
template <NamedEnum T>
std::optional<T> EnumFromText(std::string_view text) {
    if (auto named = EnumFromName<T>(text))
        return named;
    std::underlying_type_t<T> number{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return static_cast<T>(number);
}

template <NamedEnum T>
bool IsEnumMember(T value) {
    for (const auto& [member, known] : JsonEnumNames<T>::kMembers)
        if (known == value)
            return true;
    return false;
}

}  // namespace Korvel::Hushling::Json
