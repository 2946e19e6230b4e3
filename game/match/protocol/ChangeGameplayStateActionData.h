#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeActionData.h"

namespace Korvel::Hushling::GameMode {

// Room property "ChangeGameplayState", from the master client at each gameplay state change: the state id and
// the match time (network seconds) at which that state starts; every client runs its own countdowns against it.
class ChangeGameplayStateActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.ChangeGameplayStateActionData";

    ChangeGameplayStateActionData() = default;
    ChangeGameplayStateActionData(NewRecord, std::int32_t stateType, float startTime)
        : BaseGameModeActionData(NewRecord{}), StateType(stateType), StartTime(startTime) {}

    std::int32_t StateType = 0;
    float StartTime = 0;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("StateType", StateType);
        v("StartTime", StartTime);
    }
};

}  // namespace Korvel::Hushling::GameMode
