#pragma once

namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}

namespace Korvel::Hushling::Character {

// Builds characters from equipment presets. It builds no character models of its own.
class PlayerBuilder {
public:
    explicit PlayerBuilder(Equipment::EquipmentManager* equipmentManager) : equipmentManager(equipmentManager) {}

private:
    Equipment::EquipmentManager* equipmentManager;
};

}  // namespace Korvel::Hushling::Character
