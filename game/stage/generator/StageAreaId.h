#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Stage {

// The area templates of the random stage. StageAreaName is the template's address, the name a layout record
// carries; FromAreaName resolves such a name (from a peer) to a member, nullptr when it names none.
class StageAreaId final : public Korvel::Utilities::KVStringEnum<StageAreaId> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<StageAreaId>;
    static constexpr std::string_view kTypeName = "StageAreaId";

    static const StageAreaId AreaOldShack;
    static const StageAreaId AreaCreepyTree;
    static const StageAreaId AreaPond;
    static const StageAreaId AreaStatue;
    static const std::array<const StageAreaId*, 4> kMembers;

    constexpr std::string_view StageAreaName() const { return areaName; }
    static const StageAreaId* FromAreaName(std::string_view name) {
        for (const StageAreaId* member : Members())
            if (member->StageAreaName() == name)
                return member;
        return nullptr;
    }

private:
    constexpr StageAreaId(std::string_view value, std::string_view areaName)
        : KVStringEnum(value), areaName(areaName) {}

    std::string_view areaName;
};

inline constexpr StageAreaId StageAreaId::AreaOldShack{"area_old_shack", "AreaOldShack"};
inline constexpr StageAreaId StageAreaId::AreaCreepyTree{"area_creepy_tree", "AreaCreepyTree"};
inline constexpr StageAreaId StageAreaId::AreaPond{"area_pond", "AreaPond"};
inline constexpr StageAreaId StageAreaId::AreaStatue{"area_statue", "AreaStatue"};
inline constexpr std::array<const StageAreaId*, 4> StageAreaId::kMembers{&AreaOldShack, &AreaCreepyTree, &AreaPond,
                                                                         &AreaStatue};

}  // namespace Korvel::Hushling::Stage
