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

// The one way errors reach the player. This first form raises OnShowErrorMessage with the code and the restart
// notice (at most once between two restarts); the errors issue adds the code tables and their texts.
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
