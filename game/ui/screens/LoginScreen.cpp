/*
 * Drives the sign-in panel from opening to closing. Start shows it and ties the buttons to the
 * LoginController found in the shared context; a press sets awaitingSignIn and forwards the
 * request. When the controller reports success, OnSignedIn checks that flag, hides the panel and
 * marks the login done. The controller is looked up afresh on each use, so no pointer to it is
 * kept.
 */
#include "game/ui/screens/LoginScreen.h"

#include "game/core/utilities/SharedContext.h"
#include "game/ui/screens/LoginController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::UILoginScreen, "Korvel.Hushling.UI.UILoginScreen")

namespace Korvel::Hushling::UI {

void UILoginScreen::Fields(Engine::FieldVisitor& v) {
    v("guestButton", guestButton);
    v("googleButton", googleButton);
    v("facebookButton", facebookButton);
    v("appleButton", appleButton);
    v("panelAnimator", panelAnimator);
}

void UILoginScreen::Start() {
    if (auto* animator = panelAnimator.Get()) {
        // A hide left over from an earlier visit must not close the panel this one opens.
        animator->ResetAllTriggers();
        animator->SetTrigger("panel-show");
    }
    // LoginController registers itself in Awake. If none is registered by now, this screen never
    // hears of a success, because the subscription is not tried again.
    if (auto* login = ::Korvel::Utilities::SharedContext::Get<LoginController>())
        login->OnAuthenticationProcessSuccess.Subscribe(this, [this] { OnSignedIn(); });
    if (auto* button = guestButton.Get())
        button->onClick.AddListener(this, [this] { OnGuest(); });
    else
        Engine::Log::Error("login screen \"" + gameObject()->name() + "\" has no guest button; nobody can sign in");
    if (auto* button = googleButton.Get())
        button->onClick.AddListener(this, [this] { Press(&LoginController::SignInGoogle); });
    if (auto* button = facebookButton.Get())
        button->onClick.AddListener(this, [this] { Press(&LoginController::SignInFacebook); });
    if (auto* button = appleButton.Get())
        button->onClick.AddListener(this, [this] { Press(&LoginController::SignInApple); });
}

// Takes the sign-in as a member pointer, so the three social buttons share one lookup, one error
// message and one place that raises the flag.
void UILoginScreen::Press(void (LoginController::*signIn)()) {
    auto* login = ::Korvel::Utilities::SharedContext::Get<LoginController>();
    if (login == nullptr) {
        Engine::Log::Error("login screen: a sign-in button was pressed with no login controller in the scene");
        return;
    }
    // Raised before the call, so that a success reported from within the call is already accepted.
    awaitingSignIn = true;
    (login->*signIn)();
}

void UILoginScreen::OnGuest() {
    auto* login = ::Korvel::Utilities::SharedContext::Get<LoginController>();
    if (login == nullptr) {
        Engine::Log::Error("login screen: the guest button was pressed with no login controller in the scene");
        return;
    }
    awaitingSignIn = true;
    login->SignInGuest();
}

void UILoginScreen::OnSignedIn() {
    auto* login = ::Korvel::Utilities::SharedContext::Get<LoginController>();
    // Only the sign-in this screen asked for moves it on.
    if (login == nullptr || !awaitingSignIn)
        return;
    // Lowered at once, so a further success without a new press neither replays the hide nor calls
    // SetLogin again.
    awaitingSignIn = false;
    if (auto* animator = panelAnimator.Get()) {
        // A show trigger still pending would otherwise compete with the hide.
        animator->ResetAllTriggers();
        animator->SetTrigger("panel-hide");
    }
    login->SetLogin();
}

void UILoginScreen::OnDestroy() {
    // The controller may be destroyed before this screen. It releases its registration then, the
    // lookup finds nothing and no unsubscribing is needed.
    if (auto* login = ::Korvel::Utilities::SharedContext::Get<LoginController>())
        login->OnAuthenticationProcessSuccess.Unsubscribe(this);
}

}  // namespace Korvel::Hushling::UI
