#pragma once

#include <string>
#include <string_view>

#include "game/core/utilities/OrderedMap.h"
#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/match/gameplay/ResultPlayerNode.h"

namespace Korvel::Hushling::GameMode {

// Room property "EndGameplay", from the master client at the end of the match: every player's result line, by
// player id.
class EndGameplayActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.EndGameplayActionData";
    using ResultTable = Utilities::OrderedMap<std::string, Gameplay::ResultPlayerNode>;

    EndGameplayActionData() = default;
    EndGameplayActionData(NewRecord, ResultTable playerResult)
        : BaseGameModeActionData(NewRecord{}), PlayerResult(std::move(playerResult)) {}

    ResultTable PlayerResult;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("PlayerResult", PlayerResult);
    }
};

}  // namespace Korvel::Hushling::GameMode
