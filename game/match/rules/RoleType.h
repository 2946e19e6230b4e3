/*
 * Defines two constant role objects, each pairing a string value with a booster socket, and a
 * table of pointers to them.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Team {

// The two roles equipment is made for; each gives the socket its booster is equipped in.
class RoleType final : public ::Korvel::Utilities::KVStringEnum<RoleType> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<RoleType>;
    static constexpr std::string_view kTypeName = "RoleType";

    // Only declared here, because RoleType is still incomplete inside its own body; the constexpr
    // definitions follow the class.
    static const RoleType Seeker;
    static const RoleType Hider;
    static const std::array<const RoleType*, 2> kMembers;

    constexpr NetworkBackend::EquipmentSocketTypeEnum BoosterSocketType() const { return boosterSocketType; }

private:
    // Private, so outside code cannot pair a new string with a socket.
    constexpr RoleType(std::string_view value, NetworkBackend::EquipmentSocketTypeEnum socket)
        : KVStringEnum(value), boosterSocketType(socket) {}
    NetworkBackend::EquipmentSocketTypeEnum boosterSocketType;
};

// Inline gives one object for the whole program, so its address is the same in every source file.
inline constexpr RoleType RoleType::Seeker{"seeker", NetworkBackend::EquipmentSocketTypeEnum::SeekerBooster};
inline constexpr RoleType RoleType::Hider{"hider", NetworkBackend::EquipmentSocketTypeEnum::HiderBooster};
// A new role must be added here too, and the array size raised in both places.
inline constexpr std::array<const RoleType*, 2> RoleType::kMembers{&Seeker, &Hider};

}  // namespace Korvel::Hushling::Team
