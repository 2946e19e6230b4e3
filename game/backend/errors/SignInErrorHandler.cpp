/*
 * Shows sign-in failures as popups by passing them from the sign-in manager's event to
 * ErrorMessageController::ShowError. The subscription lasts from construction to Dispose, and the
 * popup controller is looked up through the game root at the first failure, then kept. A
 * restarting failure gets a callback that restarts the game and then runs the caller's follow-up.
 */
#include "game/backend/errors/SignInErrorHandler.h"

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Hushling::ErrorMessage {

using ::Korvel::Utilities::SharedContext;

SignInErrorHandler::SignInErrorHandler(Authentication::UserSignInManager& manager) : userSignInManager(&manager) {
    manager.OnAuthenticationFailure.Subscribe(this, [this](const std::string& code, bool restart,
                                                           std::function<void()> after) {
        OnAuthenticationFailure(code, restart, std::move(after));
    });
}

SignInErrorHandler::~SignInErrorHandler() { Dispose(); }

void SignInErrorHandler::Dispose() {
    // The manager may already be gone (its destruction is what disposes this): its events went with it.
    if (Authentication::UserSignInManager* manager = userSignInManager.Get())
        manager->OnAuthenticationFailure.Unsubscribe(this);
    // Emptying the reference makes a second Dispose harmless, which matters because the destructor
    // calls it again.
    userSignInManager = {};
}

void SignInErrorHandler::OnAuthenticationFailure(const std::string& errorCode, bool isNeededToRestart,
                                                 std::function<void()> afterPopupConfirmation) {
    if (errorMessageController == nullptr) {
        gameController = SharedContext::Get<MainGame::GameController>();
        if (gameController != nullptr)
            errorMessageController = gameController->GetErrorMessageController();
    }
    // Without a popup controller the failure is only logged, and afterPopupConfirmation is not
    // run. The lookup is tried again at the next failure.
    if (errorMessageController == nullptr) {
        Utilities::DebugLogHelper::LogError("[SignInErrorHandler] OnAuthenticationFailure : no error messages for " +
                                            errorCode);
        return;
    }
    if (!isNeededToRestart) {
        errorMessageController->ShowError(errorCode, false, false, std::move(afterPopupConfirmation));
        return;
    }
    // Copied to a local so that the callback does not capture this; the handler may be disposed
    // while the popup is open.
    MainGame::GameController* root = gameController;
    errorMessageController->ShowError(errorCode, true, false, [root, after = std::move(afterPopupConfirmation)] {
        // The root may have gone between the failure and the player's confirmation.
        if (root != nullptr && SharedContext::Get<MainGame::GameController>() == root)
            root->RestartGame(true);
        // Runs after the restart request, and also when the root has changed and no restart was
        // made.
        if (after)
            after();
    });
}

}  // namespace Korvel::Hushling::ErrorMessage
