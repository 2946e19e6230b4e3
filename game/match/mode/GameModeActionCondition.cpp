/*
 * Maps step numbers 1 to 5 onto the five named flags, so Get and Set share one switch and the
 * named fields remain the only storage.
 */
#include "game/match/mode/GameModeActionCondition.h"

namespace Korvel::Hushling::GameMode {

bool* GameModeActionCondition::Flag(std::int32_t step) {
    switch (step) {
        case 1:
            return &isLoadStageCompleted;
        case 2:
            return &isLoadStageDataCompleted;
        case 3:
            return &isLoadTeamCompleted;
        case 4:
            return &isLoadCharacterCompleted;
        case 5:
            return &isLoadAllAssetsCompleted;
        default:
            return nullptr;
    }
}

bool GameModeActionCondition::Get(std::int32_t step) const {
    // The cast lets a const Get reuse Flag; the pointer is only read through here.
    const bool* flag = const_cast<GameModeActionCondition*>(this)->Flag(step);
    return flag != nullptr && *flag;
}

void GameModeActionCondition::Set(std::int32_t step, bool value) {
    if (bool* flag = Flag(step))
        *flag = value;
}

}  // namespace Korvel::Hushling::GameMode
