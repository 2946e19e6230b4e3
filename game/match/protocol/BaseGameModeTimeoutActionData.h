#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "game/match/protocol/BaseGameModeActionData.h"

namespace Korvel::Hushling::GameMode {

// A record that takes part in an all-clients check with a time-out (the loading barrier): it carries the match
// clock of its publisher when it was made and the step it reports.
class BaseGameModeTimeoutActionData : public BaseGameModeActionData {
public:
    BaseGameModeTimeoutActionData() = default;
    // For sending: `timestamp` is the publisher's match clock (seconds), `verifyCount` the step reported.
    BaseGameModeTimeoutActionData(NewRecord, float timestamp, std::int32_t verifyCount)
        : BaseGameModeActionData(NewRecord{}), Timestamp(timestamp), VerifyCount(verifyCount) {}

    float Timestamp = 0;
    std::int32_t VerifyCount = 0;

    // Whether this record lets the step parameters[0] (`expected`) pass, at match time `now`, where `latest` is
    // the newest Timestamp among all players' records under the same key and `duration` the time-out (seconds):
    // - one step behind: passes once `now - latest > duration`, else when IsValid(parameters);
    // - at the same step: passes once the record itself is older than the time-out, else when IsValid;
    // - two or more steps behind, or ahead: passes.
    // False when `parameters` holds no step.
    virtual bool IsValidWithTimeout(float now, float latest, float duration,
                                    std::span<const std::int32_t> parameters) const;

    // Only LoadGameplayAssetsCompletedActionData is read here; see BaseGameModeActionData::Deserialize.
    static std::unique_ptr<BaseGameModeTimeoutActionData> Deserialize(std::string_view text);
    static std::unique_ptr<BaseGameModeTimeoutActionData> TryRead(std::string_view text, std::string& error);

    template <class V>
    void Members(V& v) {
        BaseGameModeActionData::Members(v);
        v("Timestamp", Timestamp);
        v("VerifyCount", VerifyCount);
    }
};

}  // namespace Korvel::Hushling::GameMode
