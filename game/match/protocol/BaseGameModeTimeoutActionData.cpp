/*
 * Decides whether a player's record holds up a barrier step, and reads such records from text. The
 * time-out is tested first and the virtual IsValid is the fallback, so a finished step passes
 * without waiting.
 */
#include "game/match/protocol/BaseGameModeTimeoutActionData.h"

#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::GameMode {

bool BaseGameModeTimeoutActionData::IsValidWithTimeout(float now, float latest, float duration,
                                                       std::span<const std::int32_t> parameters) const {
    if (parameters.empty())
        return false;
    // In 64 bits: both steps may come from a peer.
    std::int64_t behind = static_cast<std::int64_t>(parameters[0]) - static_cast<std::int64_t>(VerifyCount);
    // The wait runs from the newest record of all players. With `latest` 100 and `duration` 30,
    // time 130 still depends on IsValid, while 131 passes.
    if (behind == 1)
        return now - latest > duration || IsValid(parameters);
    // Here the wait runs from this record's own Timestamp, so newer records from other players do
    // not extend it.
    if (behind == 0)
        return now - Timestamp > duration || IsValid(parameters);
    return true;
}

std::unique_ptr<BaseGameModeTimeoutActionData> BaseGameModeTimeoutActionData::TryRead(std::string_view text,
                                                                                      std::string& error) {
    std::unique_ptr<BaseGameModeTimeoutActionData> record;
    if (!Json::TypedJson::TryReadAny<BaseGameModeTimeoutActionData, LoadGameplayAssetsCompletedActionData>(text, record,
                                                                                                           error))
        return nullptr;
    // The range check follows a successful parse, as `record` is dereferenced here; a refused
    // record is freed on return.
    if (!record->IsWellFormed()) {
        error = "$: a value of the record is out of its range";
        return nullptr;
    }
    return record;
}

std::unique_ptr<BaseGameModeTimeoutActionData> BaseGameModeTimeoutActionData::Deserialize(std::string_view text) {
    std::string error;
    auto record = TryRead(text, error);
    if (record == nullptr)
        Engine::Log::Error(
            "Exception when TryDeserialize(). Type: Korvel.Hushling.GameMode.BaseGameModeTimeoutActionData. "
            "Message: " +
            error);
    return record;
}

}  // namespace Korvel::Hushling::GameMode
