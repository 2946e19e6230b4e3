#pragma once

#include <string>

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/core/utilities/ItemRarity.h"

namespace Korvel::Hushling::GameData {

// An item a player can equip (weapons, skins, catching effects, boosters), as menus, the inventory and the
// equipment manager see it. The operations are declared in this order on purpose: keep it. References stay valid
// as long as the record does.
class IEquipmentData {
public:
    virtual ~IEquipmentData() = default;

    virtual const std::string& GetEquipmentId() const = 0;
    virtual const std::string& GetAtlasIconName() const = 0;
    virtual const std::string& GetSpriteIconName() const = 0;
    virtual NetworkBackend::EquipmentSocketTypeEnum GetSocketType() const = 0;
    // nullptr when the document named no known rarity.
    virtual const Item::ItemRarity* GetItemRarity() const = 0;
    virtual const std::string& GetNameLocalizedKey() const = 0;
    // The id of the item this one pairs with; empty when it pairs with none.
    virtual const std::string& GetUniquePairId() const = 0;

protected:
    IEquipmentData() = default;
    IEquipmentData(const IEquipmentData&) = default;
    IEquipmentData& operator=(const IEquipmentData&) = default;
    static const std::string& NoText() {
        static const std::string empty;
        return empty;
    }
};

}  // namespace Korvel::Hushling::GameData
