#include "game/backend/errors/ErrorMessageController.h"

#include "game/core/app/GameController.h"
#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::ErrorMessage {

using Utilities::DebugLogHelper;

ErrorMessageController::ErrorMessageController(MainGame::GameController* root) : gameController(root) {
    gameController->OnPreRestart.Subscribe(this, &ErrorMessageController::OnPreRestart);
    isSubscribed = true;
}

ErrorMessageController::~ErrorMessageController() {
    Unsucscribe();
}

void ErrorMessageController::Unsucscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    gameController->OnPreRestart.Unsubscribe(this, &ErrorMessageController::OnPreRestart);
}

void ErrorMessageController::ShowError(const std::string& errorCode, bool isNeededToRestart, bool isAutoClose,
                                       std::function<void()> onClosedCallback) {
    if (errorCode.empty()) {
        DebugLogHelper::LogError("errorCode cannot be null or empty.");
        return;
    }
    if (isNeededToRestart && !isRestartErrorRaised) {
        isRestartErrorRaised = true;
        gameController->InvokeOnRestartErrorOccured();
    }
    DebugLogHelper::LogError("[ErrorMessageController] ShowError : " + errorCode);
    OnShowErrorMessage.Invoke(
        ErrorMessageDetails{errorCode, isNeededToRestart, isAutoClose, std::move(onClosedCallback)});
}

}  // namespace Korvel::Hushling::ErrorMessage
