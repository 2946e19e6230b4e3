#pragma once

#include <string>

#include "platform/animation/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"

namespace Korvel::Hushling::UI {

// The Login scene's screen: shows its sign-in panel by trigger and, on the guest button, tells the scene's
// LoginController that the player has signed in, which moves the application on.
class UILoginScreen final : public Engine::Component {
public:
    Engine::Ref<Platform::Ui::Button> guestButton;
    Engine::Ref<Platform::Animation::Animator> panelAnimator;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Start() override;

private:
    void OnGuest();
};

}  // namespace Korvel::Hushling::UI
