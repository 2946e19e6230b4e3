/*
 * Builds the application's controllers in dependency order, starts the state machine and routes
 * lobby, room and sign-in events into it. A sign-in passes the player to the user data manager and
 * then to the equipment manager. A started match goes through GoToGameplay, which broadcasts on
 * the master client instead of changing state directly. RestartGame clears pending work and leads
 * back to FetchConfig. Dispose undoes the subscriptions and the registration, and the destructor
 * calls it too.
 */
#include "game/core/app/GameController.h"

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/fetchconfig/FetchConfigController.h"
#include "game/backend/lootbox/LootBoxController.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameStateController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/OptionSettingController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/rules/TeamController.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/players/builder/PlayerBuilder.h"
#include "game/players/equipment/EquipmentManager.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::MainGame {

using ::Korvel::Utilities::SharedContext;

GameController::GameController() {
    // Registered before any controller is made, so one that looks up the root in its constructor
    // finds it, though members created later are still null at that point.
    registration = SharedContext::Register<GameController>(this);
    gameDataManager = SharedContext::Get<GameData::GameDataManager>();
    userDataManager = SharedContext::Get<UserData::UserDataManager>();
    userSignInManager = SharedContext::Get<Authentication::UserSignInManager>();

    // Order matters: several constructors take raw pointers to controllers made above them. The
    // mode controller must exist before the team and lobby controllers, and the equipment manager
    // before the player builder. The header declares the members in this same order, so
    // destruction runs in reverse and a dependent goes before what it points to.
    optionSettingController = std::make_unique<Settings::OptionSettingController>(gameDataManager);
    gameModeController = std::make_unique<GameMode::GameModeController>();
    equipmentManager = std::make_unique<Equipment::EquipmentManager>(gameDataManager, userDataManager);
    teamController = std::make_unique<Team::TeamController>(gameModeController.get(), gameDataManager);
    playerBuilder = std::make_unique<Character::PlayerBuilder>(equipmentManager.get());
    lobbyController = std::make_unique<Lobby::LobbyController>(this, gameModeController.get(), teamController.get());
    loadingController = std::make_unique<LoadingController>();
    fetchConfigController = std::make_unique<FetchConfig::FetchConfigController>(this);
    errorMessageController = std::make_unique<ErrorMessage::ErrorMessageController>(this);
    lootBoxController = std::make_unique<LootBox::LootBoxController>(gameDataManager, userDataManager);
    // Enters Loading and, from inside it, FetchConfig: the FetchConfig scene starts loading before this returns.
    stateController = std::make_unique<GameStateController>(this);
    // Needs the lobby controller to exist. A room controller that is null at this moment gets no
    // MatchStarted handler.
    Subscribe();
}

GameController::~GameController() {
    Dispose();
}

Authentication::UserSignInManager* GameController::GetUserSignInManager() const {
    // The registry holds components by id: a destroyed sign-in manager reads as absent.
    return SharedContext::Get<Authentication::UserSignInManager>() == userSignInManager ? userSignInManager : nullptr;
}

std::optional<int> GameController::CurrentStateType() const {
    // stateController is assigned only after the GameStateController constructor returns, so code
    // running inside that constructor gets no state here.
    return stateController ? stateController->CurrentStateType() : std::nullopt;
}

void GameController::GoToMainMenu() {
    // Requires stateController to be set, as do the other GoTo methods that change state directly.
    // Code running inside the state machine's constructor must not call them on the root.
    stateController->ChangeState(static_cast<int>(GameStateType::MainMenu));
}
void GameController::GoToFetchConfig() {
    stateController->ChangeState(static_cast<int>(GameStateType::FetchConfig));
}
void GameController::GoToLogin() {
    stateController->ChangeState(static_cast<int>(GameStateType::Login));
}
void GameController::GoToError() {
    stateController->ChangeState(static_cast<int>(GameStateType::Error));
}
void GameController::GoToStarterTutorial() {
    stateController->ChangeState(static_cast<int>(GameStateType::StarterTutorial));
}
void GameController::ChangeToGameplayState() {
    if (stateController)
        stateController->ChangeState(static_cast<int>(GameStateType::GamePlaying));
}

void GameController::GoToGameplay(const std::string& stageId) {
    // Other clients leave without a log line; they change state when the master's event arrives.
    if (!gameModeController->IsMasterClient())
        return;
    auto* handler = gameModeController->GameModeHandler();
    if (handler == nullptr)
        return;
    // Every client would load the stage the event names: an id that names none starts no match.
    const GameMode::StageId* stage = GameMode::StageId::FromString(stageId);
    if (stage == nullptr) {
        Engine::Log::Error("GameController: GoToGameplay refused: '" + stageId + "' names no stage");
        return;
    }
    // Every client, this one included, moves to the gameplay state when the event arrives (the match protocol's
    // lobby action).
    GameMode::StartGameplayActionData start(GameMode::NewRecord{}, stage);
    // `start` lives on this stack frame, so the pointer is valid only during the call.
    handler->BroadcastEvent(GameMode::GameModeConfig::StartGameplayCode, &start);
}

void GameController::RestartGame(bool clearFetchConfig) {
    // Raised first, while the old configuration, requests and state are still in place for
    // listeners to read.
    OnPreRestart.Invoke();
    if (clearFetchConfig)
        if (auto* remoteConfig = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>())
            remoteConfig->ClearFetchConfig();
    // Old requests are cleared before the state change, so requests that FetchConfig starts on
    // entry are not swept away with them.
    if (auto* backend = SharedContext::Get<Generic::NetworkBackend::NetworkBackendManager>())
        backend->ClearAllRequests();
    // An absent state compares unequal to FetchConfig and takes the first branch.
    if (CurrentStateType() != static_cast<int>(GameStateType::FetchConfig))
        GoToFetchConfig();
    else if (fetchConfigController)
        // The running fetch waits on the configuration just cleared: it ends, and the state starts a fresh one.
        fetchConfigController->CancelRunning();
}

void GameController::InvokeOnRestartErrorOccured() {
    if (!OnRestartErrorOccured.Empty())
        OnRestartErrorOccured.Invoke();
}

void GameController::Subscribe() {
    // Lets Unsubscribe run once for each Subscribe. Every handler added below needs its matching
    // removal there, with the same object and method.
    isSubscribed = true;
    if (lobbyController) {
        lobbyController->Connected.Subscribe(this, &GameController::OnConnected);
        lobbyController->Disconnected.Subscribe(this, &GameController::OnDisconnected);
        if (auto* room = lobbyController->GetRoomController())
            room->MatchStarted.Subscribe(this, &GameController::OnMatchStarted);
    }
    if (auto* signIn = GetUserSignInManager()) {
        signIn->OnUserSignedIn.Subscribe(this, &GameController::OnUserSignedIn);
        signIn->OnUserRegisterSuccess.Subscribe(this, &GameController::OnUserRegisterSuccess);
        signIn->OnAuthenticationSuccess.Subscribe(this, &GameController::OnAuthenticationSuccess);
    }
}

void GameController::Unsubscribe() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    // Unsubscribing also disposes the equipment manager, and a later Subscribe does not bring it
    // back.
    if (equipmentManager)
        equipmentManager->Dispose();
    if (lobbyController) {
        lobbyController->Connected.Unsubscribe(this, &GameController::OnConnected);
        lobbyController->Disconnected.Unsubscribe(this, &GameController::OnDisconnected);
        if (auto* room = lobbyController->GetRoomController())
            room->MatchStarted.Unsubscribe(this, &GameController::OnMatchStarted);
    }
    // The sign-in manager belongs to a scene object and may be destroyed before the root; the
    // lookup then gives null and its events are skipped.
    if (auto* signIn = GetUserSignInManager()) {
        signIn->OnUserSignedIn.Unsubscribe(this, &GameController::OnUserSignedIn);
        signIn->OnUserRegisterSuccess.Unsubscribe(this, &GameController::OnUserRegisterSuccess);
        signIn->OnAuthenticationSuccess.Unsubscribe(this, &GameController::OnAuthenticationSuccess);
    }
}

void GameController::Dispose() {
    if (isDisposed)
        return;
    isDisposed = true;
    // The lobby is disposed while the handlers are still attached, so a Disconnected event raised
    // during its disposal still clears the mode. The registration goes last, which keeps the root
    // findable until then.
    if (lobbyController)
        lobbyController->Dispose();
    if (errorMessageController)
        errorMessageController->Unsucscribe();
    Unsubscribe();
    registration.Release();
}

void GameController::OnDisconnected() {
    gameModeController->ClearMode();
}

void GameController::OnUserSignedIn(const UserData::PlayerModel& answer) {
    if (userDataManager == nullptr)
        return;
    Generic::NetworkBackend::EventResponseModel<UserData::PlayerModel> response;
    response.IsSuccess = true;
    response.Data = answer;
    userDataManager->OnUserSignedIn(response);
    // Comes after OnUserSignedIn because that call replaces the model; a pointer fetched earlier
    // would refer to the previous one.
    equipmentManager->Setup(userDataManager->UserData());
}

void GameController::OnAuthenticationSuccess(bool isAutoLogin) {
    auto* signIn = GetUserSignInManager();
    if (signIn == nullptr)
        return;
    bool existing = signIn->IsExistingFirebaseUserOnBackend();
    std::string provider = signIn->GetUserCurrentProviderId();
    bool isGuest = provider == "guest";
    // A login is reported for a known account with a non-guest provider, automatic or not, and for
    // a guest only on automatic login. So a guest with isAutoLogin false sends nothing, and
    // neither does a non-guest account new to the backend.
    if ((!existing && !isGuest) || (isGuest && !isAutoLogin))
        return;
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendAccountLogin(provider, isAutoLogin);
}

void GameController::OnUserRegisterSuccess() {
    auto* signIn = GetUserSignInManager();
    if (signIn == nullptr)
        return;
    bool existing = signIn->IsExistingFirebaseUserOnBackend();
    std::string provider = signIn->GetUserCurrentProviderId();
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()) {
        // Set before the send, so the flag already holds when the registration event goes out.
        analytics->Manager().IsNewUser = true;
        analytics->SendRegisterCompleteLogin(!existing, provider);
    }
}

}  // namespace Korvel::Hushling::MainGame
