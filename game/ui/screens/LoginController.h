#pragma once

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::UI {

// The Login scene's controller (registered while it exists); IsLoggedIn turns true once the player has signed in
// through the login screen (the guest button of UILoginScreen); it knows no sign-in providers.
class LoginController final : public Engine::Component {
public:
    bool IsLoggedIn() const { return isLoggedIn; }
    void SetLoggedIn() { isLoggedIn = true; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool isLoggedIn = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::UI
