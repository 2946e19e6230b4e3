#pragma once

#include <functional>
#include <string>

#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Authentication {
class UserSignInManager;
}
namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::ErrorMessage {

class ErrorMessageController;

// Routes the sign-in manager's failures into the error popups: every failure is shown (never closing by itself),
// restarting the game after the popup when the failure asks for it. Made by the sign-in manager when it starts and
// disposed when it is destroyed.
class SignInErrorHandler {
public:
    explicit SignInErrorHandler(Authentication::UserSignInManager& userSignInManager);
    ~SignInErrorHandler();
    SignInErrorHandler(const SignInErrorHandler&) = delete;
    SignInErrorHandler& operator=(const SignInErrorHandler&) = delete;

    void Dispose();
    void OnAuthenticationFailure(const std::string& errorCode, bool isNeededToRestart,
                                 std::function<void()> afterPopupConfirmation);

private:
    Engine::Ref<Authentication::UserSignInManager> userSignInManager;
    MainGame::GameController* gameController = nullptr;
    ErrorMessageController* errorMessageController = nullptr;
};

}  // namespace Korvel::Hushling::ErrorMessage
