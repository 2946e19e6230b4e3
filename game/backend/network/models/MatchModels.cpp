/*
 * Writes the score record as JSON text; a failed write is logged and gives an empty text, never a
 * partial one.
 */
#include "game/backend/network/models/MatchModels.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/json/JsonCodec.h"

namespace Korvel::Hushling::NetworkBackend {

std::string ScoreForValidation::Serialize() const {
    std::string text, error;
    if (!Json::BackendJson::TryWrite(*this, text, error)) {
        Utilities::DebugLogHelper::LogError("ScoreForValidation: fail to serialize. Exception: " + error);
        return {};
    }
    return text;
}

}  // namespace Korvel::Hushling::NetworkBackend
