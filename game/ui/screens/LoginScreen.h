#pragma once

#include <string>

#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"

namespace Korvel::Hushling::UI {

class LoginController;

// The Login scene's screen: shows its sign-in panel by trigger, signs in through the scene's LoginController on
// its buttons (guest, Google, Facebook, Apple; a social button the scene leaves out is none), and once a sign-in
// succeeded hides the panel and marks the login done, which moves the application on.
class UILoginScreen final : public Engine::Component {
public:
    Engine::Ref<Platform::Ui::Button> guestButton;
    Engine::Ref<Platform::Ui::Button> googleButton;
    Engine::Ref<Platform::Ui::Button> facebookButton;
    Engine::Ref<Platform::Ui::Button> appleButton;
    Engine::Ref<Platform::Animation::Animator> panelAnimator;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnGuest();
    // A button's sign-in through the login controller.
    void Press(void (LoginController::*signIn)());
    void OnSignedIn();
    bool awaitingSignIn = false;
};

}  // namespace Korvel::Hushling::UI
