#pragma once

#include <functional>
#include <string>

#include "platform/engine/Event.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::ErrorMessage {

struct ErrorMessageDetails {
    std::string errorCode;
    bool isNeededToRestart = false;
    bool isAutoClose = false;
    std::function<void()> onClosedCallback;
};

// The one way errors reach the player: ShowError logs the code and raises OnShowErrorMessage with it; an error
// that needs a restart also raises the root's restart-error event, once between two restarts. The texts of the
// codes are the error panel's business, not this controller's.
class ErrorMessageController {
public:
    explicit ErrorMessageController(MainGame::GameController* root);
    ~ErrorMessageController();

    Engine::Event<const ErrorMessageDetails&> OnShowErrorMessage;

    void ShowError(const std::string& errorCode, bool isNeededToRestart, bool isAutoClose,
                   std::function<void()> onClosedCallback = {});
    void Unsucscribe();

private:
    void OnPreRestart() { isRestartErrorRaised = false; }

    MainGame::GameController* gameController;
    bool isSubscribed = false;
    bool isRestartErrorRaised = false;
};

}  // namespace Korvel::Hushling::ErrorMessage
