/*
 * Defines a closed set of obstacle ids as constant objects that each wrap one string. Zone
 * settings refer to them through Serializable, whose ToEnum gives a pointer to the matching id or
 * null for an unknown name. The string then travels as the Id of an obstacle record and is what
 * the asset manager is asked to instantiate. Adding an id takes a declaration, a definition and an
 * entry in kMembers.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Stage {

// The obstacle templates of the random stage. ObstacleName, the template's address and the id a layout record
// carries, is the id itself.
class ObstacleId final : public Korvel::Utilities::KVStringEnum<ObstacleId> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<ObstacleId>;
    static constexpr std::string_view kTypeName = "ObstacleId";

    // Declared const here and defined constexpr below the class, because a class is still
    // incomplete inside its own body and cannot have constexpr members of its own type there.
    static const ObstacleId Bucket_01;
    static const ObstacleId Log_01;
    static const ObstacleId Log_02;
    static const ObstacleId Log_03;
    static const ObstacleId Bush_01;
    static const ObstacleId Fence_01;
    static const ObstacleId Pole_01;
    static const ObstacleId Pole_02;
    static const ObstacleId Pole_03;
    static const ObstacleId Pond_01;
    static const ObstacleId Rock_01;
    static const ObstacleId Statue_01;
    static const ObstacleId Statue_02;
    static const ObstacleId Statue_03;
    static const ObstacleId Statue_04;
    static const ObstacleId Statue_05;
    static const ObstacleId Straw_01;
    static const ObstacleId Stump_01;
    static const ObstacleId Stump_02;
    static const ObstacleId Tree_01;
    static const ObstacleId Tree_02;
    static const ObstacleId Tree_03;
    static const ObstacleId Tree_04;
    static const ObstacleId Tree_06;
    static const ObstacleId Tree_07;
    // The size is written out here and again at the definition, and both must change together with
    // the list.
    static const std::array<const ObstacleId*, 25> kMembers;

    // Address and enum value are one string here, unlike ObstaclePatternType, which keeps a
    // separate address.
    constexpr std::string_view ObstacleName() const { return Value(); }

private:
    // Private, so no code outside the class can build an id from an arbitrary string.
    constexpr explicit ObstacleId(std::string_view value) : KVStringEnum(value) {}
};

// Being inline, each id is one object across the whole program, so its address is the same in
// every source file that includes this header.
inline constexpr ObstacleId ObstacleId::Bucket_01{"obs_bucket_01"};
inline constexpr ObstacleId ObstacleId::Log_01{"obs_log_01"};
inline constexpr ObstacleId ObstacleId::Log_02{"obs_log_02"};
inline constexpr ObstacleId ObstacleId::Log_03{"obs_log_03"};
inline constexpr ObstacleId ObstacleId::Bush_01{"obs_bush_01"};
inline constexpr ObstacleId ObstacleId::Fence_01{"obs_fence_01"};
inline constexpr ObstacleId ObstacleId::Pole_01{"obs_pole_01"};
inline constexpr ObstacleId ObstacleId::Pole_02{"obs_pole_02"};
inline constexpr ObstacleId ObstacleId::Pole_03{"obs_pole_03"};
inline constexpr ObstacleId ObstacleId::Pond_01{"obs_pond_01"};
inline constexpr ObstacleId ObstacleId::Rock_01{"obs_rock_01"};
inline constexpr ObstacleId ObstacleId::Statue_01{"obs_statue_01"};
inline constexpr ObstacleId ObstacleId::Statue_02{"obs_statue_02"};
inline constexpr ObstacleId ObstacleId::Statue_03{"obs_statue_03"};
inline constexpr ObstacleId ObstacleId::Statue_04{"obs_statue_04"};
inline constexpr ObstacleId ObstacleId::Statue_05{"obs_statue_05"};
inline constexpr ObstacleId ObstacleId::Straw_01{"obs_straw_01"};
inline constexpr ObstacleId ObstacleId::Stump_01{"obs_stump_01"};
inline constexpr ObstacleId ObstacleId::Stump_02{"obs_stump_02"};
inline constexpr ObstacleId ObstacleId::Tree_01{"obs_tree_01"};
inline constexpr ObstacleId ObstacleId::Tree_02{"obs_tree_02"};
inline constexpr ObstacleId ObstacleId::Tree_03{"obs_tree_03"};
inline constexpr ObstacleId ObstacleId::Tree_04{"obs_tree_04"};
// The numbering goes from 04 to 06 in both the identifier and the string, so a number cannot be
// used to work out a neighbour or a position in kMembers.
inline constexpr ObstacleId ObstacleId::Tree_06{"obs_tree_06"};
inline constexpr ObstacleId ObstacleId::Tree_07{"obs_tree_07"};
// One pointer per id. Too many entries fail to compile, but too few leave null pointers at the
// end, so the count has to match exactly.
inline constexpr std::array<const ObstacleId*, 25> ObstacleId::kMembers{
    &Bucket_01, &Log_01,  &Log_02,    &Log_03,    &Bush_01,   &Fence_01,  &Pole_01,   &Pole_02,  &Pole_03,
    &Pond_01,   &Rock_01, &Statue_01, &Statue_02, &Statue_03, &Statue_04, &Statue_05, &Straw_01, &Stump_01,
    &Stump_02,  &Tree_01, &Tree_02,   &Tree_03,   &Tree_04,   &Tree_06,   &Tree_07};

}  // namespace Korvel::Hushling::Stage
