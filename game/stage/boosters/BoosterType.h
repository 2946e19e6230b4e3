/*
 * Defines the set of booster kinds as compile-time constants with a value, a short name and a
 * passive flag. The constructor is private, so code elsewhere refers to these objects by reference
 * or pointer instead of building its own from strings. kMembers lists their addresses.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Booster {

// The booster kinds. The short name forms the booster object's asset address; a passive booster fires by itself
// instead of from the booster button.
class BoosterType final : public ::Korvel::Utilities::KVStringEnum<BoosterType> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<BoosterType>;
    static constexpr std::string_view kTypeName = "BoosterType";

    // Only declared here, because the class is still incomplete; the definitions follow below it.
    static const BoosterType Scanner, Decoy, Flashbang, Bloodlust, SecondWind, ChainHook, DashShoe, IllusionPotion;
    static const std::array<const BoosterType*, 8> kMembers;

    constexpr std::string_view ShortName() const { return shortName; }
    constexpr bool IsPassive() const { return isPassive; }

private:
    constexpr BoosterType(std::string_view value, std::string_view shortName, bool isPassive)
        : KVStringEnum(value), shortName(shortName), isPassive(isPassive) {}
    // A view, not a copy: the text must outlive the constant, which the literals below do.
    std::string_view shortName;
    bool isPassive;
};

inline constexpr BoosterType BoosterType::Scanner{"scanner", "scanner", false};
inline constexpr BoosterType BoosterType::Decoy{"decoy", "decoy", false};
inline constexpr BoosterType BoosterType::Flashbang{"flashbang", "flashbang", false};
inline constexpr BoosterType BoosterType::Bloodlust{"bloodlust", "bloodlust", false};
inline constexpr BoosterType BoosterType::SecondWind{"secondwind", "secondwind", true};
inline constexpr BoosterType BoosterType::ChainHook{"chainhook", "chainhook", false};
inline constexpr BoosterType BoosterType::DashShoe{"dashshoe", "dashshoe", false};
inline constexpr BoosterType BoosterType::IllusionPotion{"illusionpotion", "illusionpotion", false};
// A new kind needs a declaration, a definition, an entry here and a higher count in both places; a
// count of 9 with eight entries would leave a null pointer at the end.
inline constexpr std::array<const BoosterType*, 8> BoosterType::kMembers{
    &Scanner, &Decoy, &Flashbang, &Bloodlust, &SecondWind, &ChainHook, &DashShoe, &IllusionPotion};

}  // namespace Korvel::Hushling::Booster
