/*
 * Keeps the state of the loading screen and raises an event on each accepted change, after
 * updating the fields, so listeners read the new state.
 */
#include "game/core/app/LoadingController.h"

#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::MainGame {

void LoadingController::Enable(LoadingType type) {
    if (isActive) {
        Utilities::DebugLogHelper::Log("[LoadingController] Enable : Unable to active multiple loading screen");
        return;
    }
    isActive = true;
    currentProgressType = type;
    LoadingScreenEnabled.Invoke(type);
}

void LoadingController::Disable() {
    if (!isActive)
        return;
    isActive = false;
    // Only a progress screen resets the sum, before listeners are told.
    if (currentProgressType == LoadingType::Progress)
        currentProgressValue = minProgressValue;
    LoadingScreenDisabled.Invoke(currentProgressType);
}

void LoadingController::SetProgress(float increment) {
    if (!isActive || currentProgressType != LoadingType::Progress)
        return;
    // The sum isn't clamped: 0.9 plus 0.2 gives about 1.1 and reports completion.
    currentProgressValue += increment;
    LoadingProgressUpdated.Invoke(increment, currentProgressValue >= maxProgressValue);
}

}  // namespace Korvel::Hushling::MainGame
