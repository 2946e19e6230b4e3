#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeActionData.h"

namespace Korvel::Hushling::GameMode {

// Room property "VerifyHidingObject", from the master client once per preparation phase: the gameplay state id of
// the preparation phase that the verification closes.
class VerifyHidingObjectActionData final : public BaseGameModeActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.VerifyHidingObjectActionData";

    VerifyHidingObjectActionData() = default;
    VerifyHidingObjectActionData(NewRecord, std::int32_t stateType)
        : BaseGameModeActionData(NewRecord{}), StateType(stateType) {}

    std::int32_t StateType = 0;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("StateType", StateType);
    }
};

}  // namespace Korvel::Hushling::GameMode
