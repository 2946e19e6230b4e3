/*
 * Defines the fixed set of avatar part types, each pairing a stored text value with the equipment
 * socket its skin is saved under. The members are single constants compared by address, and
 * kMembers lists them all. Several types share a socket, so a socket alone does not tell which
 * part type is meant.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Avatar {

// The body places a skin or an extra part belongs to; each names the socket a skin of that place is equipped and
// saved under. Compared by identity.
class AvatarPartType final : public ::Korvel::Utilities::KVStringEnum<AvatarPartType> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<AvatarPartType>;
    static constexpr std::string_view kTypeName = "AvatarPartType";

    // Only declared here, since the class is still incomplete at this point; the constexpr
    // definitions follow below it. A new type needs a declaration, a definition and an entry in
    // kMembers.
    static const AvatarPartType Hat, UpperBody, LowerBody, Head, HatAcc, HeadAcc, UpperBodyAcc, HandLeftAcc,
        HandRightAcc, Tail, Root, Hip;
    static const std::array<const AvatarPartType*, 12> kMembers;

    constexpr NetworkBackend::EquipmentSocketTypeEnum SkinSocketType() const { return skinSocketType; }

private:
    constexpr AvatarPartType(std::string_view value, NetworkBackend::EquipmentSocketTypeEnum socket)
        : KVStringEnum(value), skinSocketType(socket) {}
    NetworkBackend::EquipmentSocketTypeEnum skinSocketType;
};

namespace Detail {
using Socket = NetworkBackend::EquipmentSocketTypeEnum;
}
inline constexpr AvatarPartType AvatarPartType::Hat{"hat", Detail::Socket::Hat};
inline constexpr AvatarPartType AvatarPartType::UpperBody{"upperbody", Detail::Socket::UpperBody};
inline constexpr AvatarPartType AvatarPartType::LowerBody{"lowerbody", Detail::Socket::LowerBody};
// The head goes with the upper body's socket, while the head accessory below goes with the hat's.
inline constexpr AvatarPartType AvatarPartType::Head{"head", Detail::Socket::UpperBody};
inline constexpr AvatarPartType AvatarPartType::HatAcc{"hatacc", Detail::Socket::Hat};
inline constexpr AvatarPartType AvatarPartType::HeadAcc{"headacc", Detail::Socket::Hat};
inline constexpr AvatarPartType AvatarPartType::UpperBodyAcc{"upperbodyacc", Detail::Socket::UpperBody};
inline constexpr AvatarPartType AvatarPartType::HandLeftAcc{"handleftacc", Detail::Socket::UpperBody};
inline constexpr AvatarPartType AvatarPartType::HandRightAcc{"handrightacc", Detail::Socket::UpperBody};
inline constexpr AvatarPartType AvatarPartType::Tail{"tail", Detail::Socket::LowerBody};
inline constexpr AvatarPartType AvatarPartType::Root{"root", Detail::Socket::LowerBody};
inline constexpr AvatarPartType AvatarPartType::Hip{"hip", Detail::Socket::LowerBody};
// Keep the size equal to the number of entries: too many fail to compile, but too few leave null
// pointers at the end without any error.
inline constexpr std::array<const AvatarPartType*, 12> AvatarPartType::kMembers{
    &Hat,          &UpperBody,   &LowerBody,    &Head, &HatAcc, &HeadAcc,
    &UpperBodyAcc, &HandLeftAcc, &HandRightAcc, &Tail, &Root,   &Hip};

}  // namespace Korvel::Hushling::Avatar
