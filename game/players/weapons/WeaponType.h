#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Weapon {

// How many targets one catch of a weapon kind can take; carried as data only.
enum class WeaponTargetType : int32_t {
    Single = 0,
    Multiple = 1,
};

// The two kinds of weapon: a melee weapon catches with a hit box in front of the character, a ranged one fires
// bullets. Compared by identity.
class WeaponType final : public ::Korvel::Utilities::KVStringEnum<WeaponType> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<WeaponType>;
    static constexpr std::string_view kTypeName = "WeaponType";

    static const WeaponType Melee;
    static const WeaponType Range;
    static const std::array<const WeaponType*, 2> kMembers;

    // The text the match-end analytics report as the weapon type.
    constexpr std::string_view ShortName() const { return shortName; }
    constexpr WeaponTargetType TargetType() const { return targetType; }

private:
    constexpr WeaponType(std::string_view value, std::string_view shortName, WeaponTargetType targetType)
        : KVStringEnum(value), shortName(shortName), targetType(targetType) {}
    std::string_view shortName;
    WeaponTargetType targetType;
};

inline constexpr WeaponType WeaponType::Melee{"melee", "melee", WeaponTargetType::Single};
inline constexpr WeaponType WeaponType::Range{"range", "range", WeaponTargetType::Multiple};
inline constexpr std::array<const WeaponType*, 2> WeaponType::kMembers{&Melee, &Range};

}  // namespace Korvel::Hushling::Weapon
