#pragma once

#include <string>

#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"

namespace Korvel::Hushling::UI {

// The Login scene's screen: shows its sign-in panel by trigger, signs the guest in through the scene's
// LoginController on the guest button, and once a sign-in succeeded hides the panel and marks the login done,
// which moves the application on.
class UILoginScreen final : public Engine::Component {
public:
    Engine::Ref<Platform::Ui::Button> guestButton;
    Engine::Ref<Platform::Animation::Animator> panelAnimator;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnGuest();
    void OnSignedIn();
    bool awaitingSignIn = false;
};

}  // namespace Korvel::Hushling::UI
