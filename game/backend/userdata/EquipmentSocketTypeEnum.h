#pragma once

#include <array>
#include <cstdint>

namespace Korvel::Hushling::NetworkBackend {

// The equipment sockets of a loadout. The numbers are the backend's socket keys and form values: never renumber.
enum class EquipmentSocketTypeEnum : int32_t {
    Weapon = 0,
    Hat = 1,
    UpperBody = 2,
    LowerBody = 3,
    HiderBooster = 4,
    SeekerBooster = 5,
    CatchingEffect = 6,
};

// Every socket, in number order.
inline constexpr std::array<EquipmentSocketTypeEnum, 7> kAllEquipmentSocketTypes{
    EquipmentSocketTypeEnum::Weapon,        EquipmentSocketTypeEnum::Hat,
    EquipmentSocketTypeEnum::UpperBody,     EquipmentSocketTypeEnum::LowerBody,
    EquipmentSocketTypeEnum::HiderBooster,  EquipmentSocketTypeEnum::SeekerBooster,
    EquipmentSocketTypeEnum::CatchingEffect};

}  // namespace Korvel::Hushling::NetworkBackend
