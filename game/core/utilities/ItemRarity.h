/*
 * Defines the four item rarities as compile-time constants, each carrying its data value, a short
 * name and a localization key. Lookup by text goes through the base class, which walks kMembers
 * and returns a pointer to the matching constant.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Item {

// How rare an item is; names the rarity in game data and picks its localized label.
class ItemRarity final : public Korvel::Utilities::KVStringEnum<ItemRarity> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<ItemRarity>;
    static constexpr std::string_view kTypeName = "ItemRarity";

    static const ItemRarity Basic;
    static const ItemRarity Rare;
    static const ItemRarity Epic;
    static const ItemRarity Legendary;
    static const std::array<const ItemRarity*, 4> kMembers;

    constexpr std::string_view ShortName() const { return shortName; }
    constexpr std::string_view LocalizedKey() const { return localizedKey; }

private:
    // Private, so outside code cannot make a second object with the same value; members are
    // compared by address.
    constexpr ItemRarity(std::string_view value, std::string_view shortName, std::string_view localizedKey)
        : KVStringEnum(value), shortName(shortName), localizedKey(localizedKey) {}

    std::string_view shortName;
    std::string_view localizedKey;
};

// Value and key differ in case: FromString("basic") finds this member, FromString("Basic") gives
// nullptr.
inline constexpr ItemRarity ItemRarity::Basic{"basic", "basic", "Basic"};
inline constexpr ItemRarity ItemRarity::Rare{"rare", "rare", "Rare"};
inline constexpr ItemRarity ItemRarity::Epic{"epic", "epic", "Epic"};
inline constexpr ItemRarity ItemRarity::Legendary{"legendary", "legendary", "Legendary"};
// A new rarity must be added here and the size raised, or FromString and Members will not see it.
inline constexpr std::array<const ItemRarity*, 4> ItemRarity::kMembers{&Basic, &Rare, &Epic, &Legendary};

}  // namespace Korvel::Hushling::Item
