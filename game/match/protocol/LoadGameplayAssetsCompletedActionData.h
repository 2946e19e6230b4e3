#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeTimeoutActionData.h"

namespace Korvel::Hushling::GameMode {

// Player property "LoadGameplayAssetsCompleted", set by every client for itself after each loading step: which
// steps it has completed, the step it reports (VerifyCount, a LoadType) and its match clock at that moment.
class LoadGameplayAssetsCompletedActionData final : public BaseGameModeTimeoutActionData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.LoadGameplayAssetsCompletedActionData";

    LoadGameplayAssetsCompletedActionData() = default;
    LoadGameplayAssetsCompletedActionData(NewRecord, float timestamp, std::int32_t verifyCount)
        : BaseGameModeTimeoutActionData(NewRecord{}, timestamp, verifyCount) {}

    bool IsLoadStageCompleted = false;
    bool IsLoadStageDataCompleted = false;
    bool IsLoadTeamCompleted = false;
    bool IsLoadCharacterCompleted = false;
    bool IsLoadAllAssetsCompleted = false;

    // The flag of the step parameters[0] (1 stage ... 5 all assets); false for any other step or none.
    bool IsValid(std::span<const std::int32_t> parameters) const override;
    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        BaseGameModeTimeoutActionData::Members(v);
        v("IsLoadStageCompleted", IsLoadStageCompleted);
        v("IsLoadStageDataCompleted", IsLoadStageDataCompleted);
        v("IsLoadTeamCompleted", IsLoadTeamCompleted);
        v("IsLoadCharacterCompleted", IsLoadCharacterCompleted);
        v("IsLoadAllAssetsCompleted", IsLoadAllAssetsCompleted);
    }
};

}  // namespace Korvel::Hushling::GameMode
