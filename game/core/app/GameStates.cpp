// The application states: what each does when entered, and the edges it registers.
#include <optional>

#include "game/backend/fetchconfig/FetchConfigController.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameSceneHelper.h"
#include "game/core/app/GameSceneId.h"
#include "game/core/app/GameStateController.h"
#include "game/core/app/GameTitleController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/sound/SoundController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TaskUtility.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/GameModeController.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/tutorial/StarterTutorialController.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::MainGame {

using Engine::LoadSceneMode;
using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;
using Utilities::TaskUtility;

namespace {
constexpr int Id(GameStateType type) {
    return static_cast<int>(type);
}

// Gives nullptr when the load fails. The states below don't look at the result, so their entry
// routines go on after a failed load too.
Engine::Task<Engine::Scene*> LoadSingle(const GameSceneId& id, bool multiplayer = false) {
    return GameSceneHelper::LoadSceneAsync(std::string(id.SceneName()), LoadSceneMode::Single, multiplayer);
}

// Start state. It loads no scene and moves straight on to the config fetch.
class LoadingState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::Loading); }
    void Initialize() override {
        // The two conditions are opposites, so exactly one of the edges is open at a time.
        gameStateController->AddStateTransition(Type(), Id(GameStateType::FetchConfig), [this] { return isValidData; });
        gameStateController->AddStateTransition(Type(), Id(GameStateType::Error), [this] { return !isValidData; });
    }
    void OnEnterState() override {
        // Must be set before ChangeState, since the edge to FetchConfig is open only while the
        // flag is true.
        isValidData = true;
        gameStateController->ChangeState(Id(GameStateType::FetchConfig));
    }

private:
    bool isValidData = false;
};

// Fetches the configuration, lets the title play out, starts the menu music and then picks the
// next state from the sign-in result. isValidData decides which edges are open: the three onward
// ones after a successful fetch, the one to Error otherwise.
class FetchConfigState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::FetchConfig); }
    void Initialize() override {
        for (GameStateType to : {GameStateType::Login, GameStateType::StarterTutorial, GameStateType::MainMenu})
            gameStateController->AddStateTransition(Type(), Id(to), [this] { return isValidData; });
        gameStateController->AddStateTransition(Type(), Id(GameStateType::Error), [this] { return !isValidData; });
    }
    void OnEnterState() override { entry = Run(); }

private:
    Engine::Task<> Run() {
        co_await LoadSingle(GameSceneId::FetchConfig);
        auto* fetch = gameController->GetFetchConfigController();
        // Only a cancelled fetch is tried again. For example, cancelled then successful takes two
        // rounds and leaves isValidData true, while a failure without cancellation ends the loop
        // after one round with the flag false.
        do {
            isValidData = co_await fetch->FetchConfig();
        } while (!isValidData && fetch->WasCancelled());
        // The flag is still false here, which is what keeps the edge to Error open for this
        // request.
        if (!isValidData) {
            gameController->GoToError();
            co_return;
        }
        auto* title = SharedContext::Get<GameTitle::GameTitleController>();
        if (title == nullptr) {
            DebugLogHelper::LogError("[FetchConfigState] OnEnterState : the FetchConfig scene has no title");
        } else {
            // The title is looked up anew at each check because it belongs to the scene and may be
            // destroyed during the wait. A title that has gone counts as finished, so it can't
            // hold up the start.
            co_await TaskUtility::WaitUntil([] {
                auto* t = SharedContext::Get<GameTitle::GameTitleController>();
                return t == nullptr || t->IsFinishedPlayingTitle();
            });
        }
        // The handle is kept on the controller rather than in this state, so that MainMenuState
        // can see that the music already plays and leave it running.
        gameStateController->MainMenuBgmId = Sound::SoundPlayerHelper::Play(&Sound::SoundID::BGM_MainGame_MainMenu);
        auto* signIn = SharedContext::Get<Authentication::UserSignInManager>();
        if (signIn == nullptr) {
            DebugLogHelper::LogError("[FetchConfigState] OnEnterState : no sign-in manager");
            gameController->GoToLogin();
            co_return;
        }
        // The answer arrives through a callback and nothing here waits for it. The callback uses
        // this state's members, so the state object has to live until it has run. Without a user
        // the player goes to the login screen, otherwise the tutorial rule decides.
        signIn->StartAuthenticate([this](bool hasUser) {
            if (!hasUser)
                gameController->GoToLogin();
            else
                GoOnByTutorialRule();
        });
    }
    bool isValidData = false;
};

// Shows the login scene until the player is logged in, then applies the same tutorial rule as a
// start with a known user. Its edges carry no condition.
class LoginState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::Login); }
    void Initialize() override {
        for (GameStateType to : {GameStateType::FetchConfig, GameStateType::StarterTutorial, GameStateType::MainMenu})
            gameStateController->AddStateTransition(Type(), Id(to));
    }
    void OnEnterState() override { entry = Run(); }

private:
    Engine::Task<> Run() {
        co_await LoadSingle(GameSceneId::Login);
        // Unlike the title wait in FetchConfigState, a missing controller means "not yet" here, so
        // the wait also covers the time until the login controller is registered.
        co_await TaskUtility::WaitUntil([] {
            auto* login = SharedContext::Get<UI::LoginController>();
            return login != nullptr && login->IsLoggedIn();
        });
        GoOnByTutorialRule();
    }
};

// Makes sure the menu music plays, loads the menu scene and takes down the loading screen.
class MainMenuState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::MainMenu); }
    void Initialize() override {
        for (GameStateType to : {GameStateType::GamePlaying, GameStateType::Shop, GameStateType::FetchConfig})
            gameStateController->AddStateTransition(Type(), Id(to));
    }
    void OnEnterState() override { entry = Run(); }

private:
    Engine::Task<> Run() {
        // Coming from FetchConfigState, the stored handle normally still plays and is kept. If it
        // has stopped, new music starts and its handle replaces the old one.
        if (!Sound::SoundPlayerHelper::IsPlaying(gameStateController->MainMenuBgmId))
            gameStateController->MainMenuBgmId = Sound::SoundPlayerHelper::Play(&Sound::SoundID::BGM_MainGame_MainMenu);
        co_await LoadSingle(GameSceneId::MainMenu);
        // Done after the load so the loading screen covers it. Disable returns at once when no
        // loading screen is active, so this needs no check.
        gameController->GetLoadingController()->Disable();
    }
};

// Has no entry routine and loads no scene. Its only edge leads back to the main menu.
class ShopState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::Shop); }
    void Initialize() override { gameStateController->AddStateTransition(Type(), Id(GameStateType::MainMenu)); }
};

class GamePlayingState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::GamePlaying); }
    void Initialize() override { gameStateController->AddStateTransition(Type(), Id(GameStateType::MainMenu)); }
    void OnEnterState() override {
        // Read on entry, so the load uses the mode chosen at that moment even if it changes later.
        bool multiplayer = gameController->GetGameModeController()->IsMultiPlayerMode();
        // The mode is passed as a parameter, not captured. Parameters are copied into the
        // coroutine's frame, whereas captures live in the lambda object, a temporary that is gone
        // after this statement while the load may still run.
        entry = [](bool mp) -> Engine::Task<> { co_await LoadSingle(GameSceneId::Gameplay, mp); }(multiplayer);
    }
};

// Runs the tutorial scene until its controller reports the end, then goes to the main menu
// directly, without asking the tutorial rule again.
class StarterTutorialState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::StarterTutorial); }
    void Initialize() override {
        for (GameStateType to : {GameStateType::MainMenu, GameStateType::FetchConfig})
            gameStateController->AddStateTransition(Type(), Id(to));
    }
    void OnEnterState() override { entry = Run(); }

private:
    Engine::Task<> Run() {
        co_await LoadSingle(GameSceneId::StarterTutorial);
        // A controller that isn't registered yet counts as unfinished, so the wait goes on until
        // it exists and reports the end.
        co_await TaskUtility::WaitUntil([] {
            auto* tutorial = SharedContext::Get<Tutorial::StarterTutorialController>();
            return tutorial != nullptr && tutorial->IsFinishedStarterTutorial();
        });
        gameStateController->ChangeState(Id(GameStateType::MainMenu));
    }
};

// Logs a notice that explains the error, where there is one, and loads the error scene. Its only
// edge leads back to Loading, from where the whole start-up runs again.
class ErrorState final : public BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return Id(GameStateType::Error); }
    void Initialize() override { gameStateController->AddStateTransition(Type(), Id(GameStateType::Loading)); }
    void OnEnterState() override {
        WriteNotice();
        // The lambda captures nothing, so the coroutine doesn't depend on the temporary lambda
        // object after this statement.
        entry = []() -> Engine::Task<> { co_await LoadSingle(GameSceneId::Error); }();
    }

private:
    // What the error screen tells the player: the maintenance notice's message, or that this version is no
    // longer supported.
    static void WriteNotice() {
        // Maintenance and version answers are used only when the last remote config fetch
        // succeeded. Otherwise no notice is written.
        auto* remote = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>();
        if (remote == nullptr || remote->LastConfigStatus() != FireBaseRemoteConfig::RemoteConfigController::ConfigStatus::Success)
            return;
        const auto* notice = remote->GameEnvironmentMaintenance();
        // Maintenance comes before the version check: when both apply, only the maintenance
        // message is logged. The fixed text stands in when the notice has no English message.
        if (notice != nullptr && remote->IsMaintenance()) {
            Engine::Log::Info("Error screen: " + notice->Messages.EN.value_or("The game is under maintenance."));
            return;
        }
        if (!remote->IsGameVersionSupported())
            Engine::Log::Info("Error screen: This version of the game is no longer supported. Please update it.");
    }
};

}  // namespace

namespace {
// Wraps an entry routine so that its exception ends here and becomes a log line. The routine is
// taken by value, so the wrapper's frame owns it while it runs. A routine that ends normally logs
// nothing.
Engine::Task<> ReportFailure(Engine::Task<> routine, int stateType) {
    std::optional<std::string> failure;
    try {
        co_await routine;
    } catch (const std::exception& e) {
        // The text is copied because the exception object is gone once the handler ends, and the
        // logging happens after it.
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (failure)
        DebugLogHelper::LogError(std::string("[GameStateController] OnEnterState : the entry of ") +
                                 GameStateName(stateType) + " failed: " + *failure);
}
}  // namespace

// Type() is asked here and not in the constructor: the entry is built while its owner's base part
// is still under construction, when a virtual call wouldn't reach the derived state. Storing the
// new wrapper replaces that of the previous visit.
GameStateEntry& GameStateEntry::operator=(Engine::Task<> routine) {
    watched = ReportFailure(std::move(routine), owner->Type());
    return *this;
}

// Missing user data, or a missing manager for it, counts as an unfinished tutorial, so in doubt
// the player is sent to the tutorial.
void BaseGameState::GoOnByTutorialRule() {
    auto* gameData = SharedContext::Get<GameData::GameDataManager>();
    auto* userData = SharedContext::Get<UserData::UserDataManager>();
    const std::string lastTutorial = gameData != nullptr ? gameData->GetGameConfig().LastStarterTutorialId : "";
    bool finished = userData != nullptr && userData->UserData() != nullptr &&
                    userData->UserData()->HasFinishedTutorial(lastTutorial);
    if (finished)
        gameController->GoToMainMenu();
    else
        gameController->GoToStarterTutorial();
}

const char* GameStateName(int id) {
    // There is no default case, so compilers can warn when a new GameStateType lacks a name. An id
    // outside the enum, such as 7, leaves the switch and gives "Unknown".
    switch (static_cast<GameStateType>(id)) {
        case GameStateType::Error:
            return "Error";
        case GameStateType::Loading:
            return "Loading";
        case GameStateType::FetchConfig:
            return "FetchConfig";
        case GameStateType::Login:
            return "Login";
        case GameStateType::MainMenu:
            return "MainMenu";
        case GameStateType::Shop:
            return "Shop";
        case GameStateType::GamePlaying:
            return "GamePlaying";
        case GameStateType::StarterTutorial:
            return "StarterTutorial";
    }
    return "Unknown";
}

GameStateController::GameStateController(GameController* root) {
    // Subscribed before InitializeStates, so that a state start raised there is logged as well.
    OnStarting.Subscribe(this, [](State::BaseState* state) {
        DebugLogHelper::Log(std::string("[GameStateController] ChangeState : ") + GameStateName(state->Type()));
    });
    // The controller goes in twice: once as the states' event handler and once as the typed
    // pointer they register edges on.
    GameStateParam param{this, root, this};
    AddState<LoadingState>(param);
    AddState<FetchConfigState>(param);
    AddState<LoginState>(param);
    AddState<MainMenuState>(param);
    AddState<ShopState>(param);
    AddState<GamePlayingState>(param);
    AddState<ErrorState>(param);
    AddState<StarterTutorialState>(param);
    // Comes after all AddState calls because edges name their targets by id, and some targets are
    // added later: Loading's edge leads to FetchConfig, which follows it.
    InitializeStates(Id(GameStateType::Loading));
}

}  // namespace Korvel::Hushling::MainGame
