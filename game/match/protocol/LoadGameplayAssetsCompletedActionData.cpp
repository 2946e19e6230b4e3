/*
 * Answers whether a player has finished a given loading step, and serialises and describes that
 * progress. Each step has its own flag, and the time-out logic in the base class falls back on
 * this answer.
 */
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"

#include "game/match/protocol/InfoText.h"
#include "game/match/protocol/NetworkDataJson.h"

namespace Korvel::Hushling::GameMode {

// Only parameters[0] is read, as a LoadType number: 3 returns IsLoadTeamCompleted, whatever the
// flags of steps 1 and 2 say. An empty span is refused before the index is used.
bool LoadGameplayAssetsCompletedActionData::IsValid(std::span<const std::int32_t> parameters) const {
    if (parameters.empty())
        return false;
    switch (parameters[0]) {
        case 1:
            return IsLoadStageCompleted;
        case 2:
            return IsLoadStageDataCompleted;
        case 3:
            return IsLoadTeamCompleted;
        case 4:
            return IsLoadCharacterCompleted;
        case 5:
            return IsLoadAllAssetsCompleted;
        default:
            // An unknown step never counts as done. Expecting 6 from a record at step 5 therefore
            // passes in IsValidWithTimeout only once the time-out has run out.
            return false;
    }
}

bool LoadGameplayAssetsCompletedActionData::TrySerialize(std::string& text) const {
    return Detail::WriteRecord(*this, text);
}

std::string LoadGameplayAssetsCompletedActionData::GetInfo() const {
    return BaseGameModeTimeoutActionData::GetInfo() + "Timestamp = " + InfoText::Float(Timestamp) +
           "\nIsLoadStageCompleted = " + InfoText::Bool(IsLoadStageCompleted) +
           "\nIsLoadStageDataCompleted = " + InfoText::Bool(IsLoadStageDataCompleted) +
           "\nIsLoadTeamCompleted = " + InfoText::Bool(IsLoadTeamCompleted) +
           "\nIsLoadCharacterCompleted = " + InfoText::Bool(IsLoadCharacterCompleted) +
           "\nIsLoadAllAssetsComplted = " + InfoText::Bool(IsLoadAllAssetsCompleted) +
           "\nStepCount = " + std::to_string(VerifyCount) + "\n";
}

}  // namespace Korvel::Hushling::GameMode
