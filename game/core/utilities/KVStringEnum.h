#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace Korvel::Utilities {

// Base of every string enumeration (the non-generic side of KVStringEnum<T>). A member's Value is its identity and
// its text form; members compare by identity (one object per member), so code holds `const T*`, and "no member"
// is nullptr.
class KVStringEnumBase {
public:
    using ConversionHandler = const KVStringEnumBase* (*)(std::string_view value);

    KVStringEnumBase(const KVStringEnumBase&) = delete;
    KVStringEnumBase& operator=(const KVStringEnumBase&) = delete;

    constexpr std::string_view Value() const { return value; }

    // The member of the enumeration `type` whose Value is `value`, or nullptr (unknown value, empty value, or a
    // type that is no string enumeration).
    static const KVStringEnumBase* FromString(std::type_index type, std::string_view value);
    // Called by KVStringEnum<T> on first use; the table only ever grows with constants.
    static void RegisterConversion(std::type_index type, ConversionHandler handler);

protected:
    constexpr explicit KVStringEnumBase(std::string_view value) : value(value) {}
    ~KVStringEnumBase() = default;

private:
    std::string_view value;
};

// A string enumeration: `class Color final : public KVStringEnum<Color>` declares its members as static constants
// and lists them, in declaration order, in `kMembers`; it names itself in `kTypeName` (for ToString):
//
//     class Color final : public KVStringEnum<Color> {
//     public:
//         static constexpr std::string_view kTypeName = "Color";
//         static const Color Red, Blue;
//         static const std::array<const Color*, 2> kMembers;
//     private:
//         constexpr explicit Color(std::string_view value) : KVStringEnum(value) {}
//     };
//     inline constexpr Color Color::Red{"red"};
//     inline constexpr Color Color::Blue{"blue"};
//     inline constexpr std::array<const Color*, 2> Color::kMembers{&Color::Red, &Color::Blue};
//
// Members are constant-initialised, so they exist before any code runs and no lookup can see a half-built
// enumeration. Members are true constants: they may live in statics.
template <class T>
class KVStringEnum : public KVStringEnumBase {
public:
    // nullptr for an empty value or one that is no member's Value (exact, case-sensitive). When two members share
    // a Value, the later one is found.
    static const T* FromString(std::string_view value) {
        EnsureRegistered();
        if (value.empty())
            return nullptr;
        auto members = Members();
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (*it != nullptr && !(*it)->Value().empty() && (*it)->Value() == value)
                return *it;
        }
        return nullptr;
    }

    // Every member, in declaration order.
    static std::span<const T* const> Members() {
        EnsureRegistered();
        return std::span<const T* const>(T::kMembers.data(), T::kMembers.size());
    }

    // "TypeName.value", e.g. "ItemRarity.basic".
    std::string ToString() const { return std::string(T::kTypeName) + "." + std::string(Value()); }

protected:
    constexpr explicit KVStringEnum(std::string_view value) : KVStringEnumBase(value) {}

private:
    static const KVStringEnumBase* Convert(std::string_view value) { return FromString(value); }
    static void EnsureRegistered() {
        static const bool once = (RegisterConversion(typeid(T), &Convert), true);
        (void)once;
    }
};

template <class T>
concept StringEnumeration = std::is_base_of_v<KVStringEnumBase, T>;

}  // namespace Korvel::Utilities
