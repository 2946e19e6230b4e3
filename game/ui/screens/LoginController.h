#pragma once

#include <functional>
#include <string>

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Authentication {
class UserSignInManager;
}

namespace Korvel::Hushling::UI {

// The Login scene's relay between its screens and the sign-in manager (registered while it exists): the four
// sign-ins go to the manager, whose success and failure come back as this scene's events. IsLoggedIn turns true
// once a screen calls SetLogin after a success, which moves the application on.
class LoginController final : public Engine::Component {
public:
    bool IsLoggedIn() const { return isLoggedIn; }
    void SetLogin() { isLoggedIn = true; }

    Engine::Event<> OnAuthenticationProcessSuccess;
    Engine::Event<const std::string&, bool, std::function<void()>> OnAuthenticationProcessFailure;

    void SignInFacebook();
    void SignInGoogle();
    void SignInApple();
    void SignInGuest();
    bool IsExistingUser() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SignIn(std::string_view providerId);
    bool isLoggedIn = false;
    Engine::Ref<Authentication::UserSignInManager> userSignInManager;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::UI
