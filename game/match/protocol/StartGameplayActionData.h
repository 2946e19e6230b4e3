#pragma once

#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/match/protocol/StageId.h"

namespace Korvel::Hushling::GameMode {

// Event 1, from the master client when the match starts: the stage to play. Every client stores the stage and
// moves to the gameplay state. An id that names no stage reads as none.
class StartGameplayActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.StartGameplayActionData";

    StartGameplayActionData() = default;
    StartGameplayActionData(NewRecord, const StageId* stage) : BaseGameModeActionData(NewRecord{}), StageID(stage) {}

    const StageId* StageID = nullptr;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("StageID", StageID);
    }
};

}  // namespace Korvel::Hushling::GameMode
