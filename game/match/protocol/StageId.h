#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::GameMode {

// The stages a match can be played on. Value is the stage id that travels in the start-gameplay record and the
// room information; StageName is the address of the stage's scene. Ids from peers resolve only to these members.
class StageId final : public Korvel::Utilities::KVStringEnum<StageId> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<StageId>;
    static constexpr std::string_view kTypeName = "StageId";

    static const StageId Stage1;
    static const StageId Stage2;
    static const StageId Stage3;
    static const StageId RandomStage2x3;
    static const std::array<const StageId*, 4> kMembers;

    constexpr std::string_view StageName() const { return stageName; }
    // The key of the stage's localized name: the id itself.
    constexpr std::string_view NameLocalizationkey() const { return Value(); }

private:
    constexpr StageId(std::string_view value, std::string_view stageName) : KVStringEnum(value), stageName(stageName) {}

    std::string_view stageName;
};

inline constexpr StageId StageId::Stage1{"stage1", "Stage01"};
inline constexpr StageId StageId::Stage2{"stage2", "Stage01_2"};
inline constexpr StageId StageId::Stage3{"stage3", "Stage01_3"};
inline constexpr StageId StageId::RandomStage2x3{"random_stage_2x3", "RandomStage2x3"};
inline constexpr std::array<const StageId*, 4> StageId::kMembers{&Stage1, &Stage2, &Stage3, &RandomStage2x3};

}  // namespace Korvel::Hushling::GameMode
