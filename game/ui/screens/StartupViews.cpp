/*
 * Connects the views of the startup scenes to the longer-lived models behind them. The login relay
 * passes requests to the sign-in manager and its answers back, the loading view mirrors the
 * loading model, the title view times the title, and the error view closes the loading screen.
 * Partners are found through the shared context, and event handlers are tied to the component so
 * that OnDestroy can remove them before their captured pointer dangles.
 */
#include "game/ui/screens/StartupViews.h"

#include "game/backend/signin/UserSignInManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameTitleController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/tutorial/StarterTutorialController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::LoginController, "Korvel.Hushling.UI.LoginController")
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Tutorial::StarterTutorialController,
                            "Korvel.Hushling.Tutorial.StarterTutorialController")
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::UILoadingController, "Korvel.Hushling.UI.UILoadingController")
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::UIGameTitleController, "Korvel.Hushling.UI.UIGameTitleController")
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::UIErrorPanel, "Korvel.Hushling.UI.UIErrorPanel")

namespace Korvel::Hushling::UI {

using ::Korvel::Utilities::SharedContext;

// Registering comes first and makes the relay available to screens that look it up. The manager is
// looked up only here, so one that appears later is not picked up and sign-ins just log an error.
void LoginController::Awake() {
    registration = SharedContext::Register<LoginController>(this);
    userSignInManager.Reset(SharedContext::Get<Authentication::UserSignInManager>());
    if (auto* manager = userSignInManager.Get()) {
        // The manager's bool is dropped, since the scene's event carries no argument; a failure
        // below passes on all three of its values.
        manager->OnAuthenticationSuccess.Subscribe(this, [this](bool) { OnAuthenticationProcessSuccess.Invoke(); });
        manager->OnAuthenticationFailure.Subscribe(
            this, [this](const std::string& code, bool restart, std::function<void()> after) {
                OnAuthenticationProcessFailure.Invoke(code, restart, after);
            });
    }
}
void LoginController::OnDestroy() {
    // The Ref is empty if the manager went first. Otherwise its handlers must go now, as they
    // capture this object.
    if (auto* manager = userSignInManager.Get()) {
        manager->OnAuthenticationSuccess.Unsubscribe(this);
        manager->OnAuthenticationFailure.Unsubscribe(this);
    }
    registration.Release();
}
void LoginController::SignIn(std::string_view providerId) {
    if (auto* manager = userSignInManager.Get())
        manager->SignIn(providerId);
    else
        Engine::Log::Error("LoginController: no sign-in manager; nobody can sign in");
}
void LoginController::SignInFacebook() {
    SignIn(Authentication::UserSignInManager::FacebookProviderId);
}
void LoginController::SignInGoogle() {
    SignIn(Authentication::UserSignInManager::GoogleProviderId);
}
void LoginController::SignInApple() {
    SignIn(Authentication::UserSignInManager::AppleProviderId);
}
void LoginController::SignInGuest() {
    SignIn(Authentication::UserSignInManager::GuestProviderId);
}
bool LoginController::IsExistingUser() const {
    auto* manager = userSignInManager.Get();
    // Without a manager the answer is false, the same as for a user the backend does not know.
    return manager != nullptr && manager->IsExistingFirebaseUserOnBackend();
}

// --- loading screen ---

void UILoadingController::Fields(Engine::FieldVisitor& v) {
    v("screen", screen);
    v("progressBar", progressBar);
}

void UILoadingController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    // Applies the hidden state at once, so the screen does not appear with whatever alpha the
    // scene stored.
    Present();
}

// Copies the state into the widgets and changes nothing else, so it can be called from any handler
// as often as needed. Either widget may be absent.
void UILoadingController::Present() {
    if (auto* group = screen.Get()) {
        group->alpha = isShowing ? 1.0f : 0.0f;
        group->blocksRaycasts = isShowing;
        group->interactable = isShowing;
    }
    if (auto* bar = progressBar.Get())
        bar->SetFillAmount(progress);
}

void UILoadingController::Update() {
    // Waits frame by frame until the registry holds the root, then follows its loading model.
    if (root == nullptr)
        if (auto* found = SharedContext::Get<MainGame::GameController>())
            Attach(found);
    // Progress reaches the bar here: the handler for increments only adds them up and does not
    // redraw.
    Present();
}

void UILoadingController::Attach(MainGame::GameController* found) {
    root = found;
    MainGame::LoadingController* loading = root->GetLoadingController();
    // The screen may have been enabled before this view attached, and that event will not come
    // again, so the current state is read once.
    isShowing = loading->IsActive();
    // The view follows the model at once, whichever phase of the frame changed it.
    loading->LoadingScreenEnabled.Subscribe(this, [this](MainGame::LoadingType) {
        isShowing = true;
        // The sum starts over with each loading; left at 1, the first increment of the next one
        // would close the screen.
        progress = 0;
        Present();
    });
    loading->LoadingScreenDisabled.Subscribe(this, [this](MainGame::LoadingType) {
        isShowing = false;
        Present();
    });
    loading->LoadingProgressUpdated.Subscribe(this, [this](float increment, bool) {
        // Values are increments, not totals: 0.25, 0.25 and 0.5 bring the sum to 1 and close the
        // screen. Closing goes through the model, and this view hides when the model announces it.
        progress += increment;
        if (progress >= 1.0f && root != nullptr)
            root->GetLoadingController()->Disable();
    });
}

void UILoadingController::OnDestroy() {
    // The pointer is only compared until the registry confirms it. A root that is no longer
    // registered may already be destroyed, so it must not be dereferenced.
    if (root == nullptr || SharedContext::Get<MainGame::GameController>() != root)
        return;
    MainGame::LoadingController* loading = root->GetLoadingController();
    loading->LoadingScreenEnabled.Unsubscribe(this);
    loading->LoadingScreenDisabled.Unsubscribe(this);
    loading->LoadingProgressUpdated.Unsubscribe(this);
}

// --- title ---

void UIGameTitleController::Fields(Engine::FieldVisitor& v) {
    v("titleDuration", titleDuration);
}

void UIGameTitleController::Start() {
    title = SharedContext::Get<GameTitle::GameTitleController>();
    if (title != nullptr)
        title->OnStartPlayingTitle.Subscribe(this, &UIGameTitleController::OnStartPlayingTitle);
}

void UIGameTitleController::OnStartPlayingTitle() {
    isPlaying = true;
    // Each title is timed from zero, even if an earlier one has played.
    playedFor = 0;
}

void UIGameTitleController::Update() {
    if (!isPlaying)
        return;
    playedFor += Engine::Time::DeltaTime();
    // The end falls on the first frame that reaches the duration: at 0.2 seconds a frame, 0.5
    // seconds end on the third, at 0.6.
    if (playedFor >= titleDuration) {
        // Cleared before the report, so that a title started from within that call keeps playing.
        isPlaying = false;
        if (title != nullptr)
            title->SetGameTitleFinishedPlaying();
    }
}

void UIGameTitleController::OnDestroy() {
    // The same check as for the loading root: the stored pointer is used only while the registry
    // still returns it.
    if (title != nullptr && SharedContext::Get<GameTitle::GameTitleController>() == title)
        title->OnStartPlayingTitle.Unsubscribe(this, &UIGameTitleController::OnStartPlayingTitle);
}

// --- error ---

void UIErrorPanel::Start() {
    // The loading screen survives scene changes and would still cover this scene. Disabling the
    // model makes UILoadingController hide it through its event.
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Disable();
}

}  // namespace Korvel::Hushling::UI

namespace Korvel::Hushling::Tutorial {
void StarterTutorialController::Awake() {
    // The registration is kept as a member so that OnDestroy can withdraw it; otherwise the shared
    // context could hand out a destroyed object.
    registration = ::Korvel::Utilities::SharedContext::Register<StarterTutorialController>(this);
}
void StarterTutorialController::OnDestroy() {
    registration.Release();
}
}  // namespace Korvel::Hushling::Tutorial
