/*
 * Carries a generated stage layout as a match-protocol record, adding one member to the base's
 * identity fields.
 */
#pragma once

#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/stage/generator/StageGeneratorObjective.h"

namespace Korvel::Hushling::GameMode {

// Event 3, from the master client after it generated the random stage: the layout every client builds.
class GenerateStageActionData final : public BaseGameModeActionData {
public:
    // Written as "$type" and used to choose the class on reading, so sender and receiver must
    // agree on it.
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.GenerateStageActionData";

    GenerateStageActionData() = default;
    GenerateStageActionData(NewRecord, Stage::StageGeneratorObjective layout)
        : BaseGameModeActionData(NewRecord{}), StageGeneratorObjective(std::move(layout)) {}

    // The member shares its type's name, so inside the class the type needs its Stage:: qualifier.
    Stage::StageGeneratorObjective StageGeneratorObjective;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        // Visits the base first, so ID and Time come before the layout.
        BaseGameModeActionData::Members(v);
        v("StageGeneratorObjective", StageGeneratorObjective);
    }
};

}  // namespace Korvel::Hushling::GameMode
