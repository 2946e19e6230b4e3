/*
 * Names the seven loadout sockets by number, lists them for loops and pairs each with a text name
 * through a JsonEnumNames specialization. The numbers run from 0 to 6 without gaps, so
 * PlayerEquipmentData uses them directly as array indexes and rejects values outside that range. A
 * new socket therefore has to be added to the enum, to both arrays here and to the seven-element
 * arrays and range check there.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "game/core/utilities/json/JsonEnumNames.h"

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

template <>
struct Korvel::Hushling::Json::JsonEnumNames<Korvel::Hushling::NetworkBackend::EquipmentSocketTypeEnum> {
    using E = Korvel::Hushling::NetworkBackend::EquipmentSocketTypeEnum;
    // Each pair carries the value beside the name, so "Hat" stays tied to 1 whatever its row.
    static constexpr std::array<std::pair<std::string_view, E>, 7> kMembers{{{"Weapon", E::Weapon},
                                                                             {"Hat", E::Hat},
                                                                             {"UpperBody", E::UpperBody},
                                                                             {"LowerBody", E::LowerBody},
                                                                             {"HiderBooster", E::HiderBooster},
                                                                             {"SeekerBooster", E::SeekerBooster},
                                                                             {"CatchingEffect", E::CatchingEffect}}};
};
