#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::Authentication {
class UserSignInManager;
}
namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}
namespace Korvel::Hushling::Lobby {
class LobbyController;
}
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Hushling::FetchConfig {
class FetchConfigController;
}
namespace Korvel::Hushling::ErrorMessage {
class ErrorMessageController;
}
namespace Korvel::Hushling::Settings {
class OptionSettingController;
}
namespace Korvel::Hushling::LootBox {
class LootBoxController;
}
namespace Korvel::Hushling::Character {
class PlayerBuilder;
}
namespace Korvel::Hushling::MainGame {

class GameStateController;
class LoadingController;

// The application root: owns the long-lived plain controllers and the application state machine, ties the lobby,
// room and sign-in events to the flow, and offers the restart and the state changes that screens and the match
// use. Registered in the service registry for its whole life. Main thread only.
//
// The sign-in manager registers itself when its component is created (in the boot scene, before any component
// starts), and the boot object builds the root before its first frame, so the root always finds it and the
// sign-in subscriptions never depend on which component happened to start first.
class GameController {
public:
    GameController();
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    Engine::Event<> OnRestartErrorOccured;
    Engine::Event<> OnPreRestart;

    GameMode::GameModeController* GetGameModeController() const { return gameModeController.get(); }
    UserData::UserDataManager* GetUserDataManager() const { return userDataManager; }
    GameData::GameDataManager* GetGameDataManager() const { return gameDataManager; }
    Authentication::UserSignInManager* GetUserSignInManager() const;
    Equipment::EquipmentManager* GetEquipmentManager() const { return equipmentManager.get(); }
    Lobby::LobbyController* GetLobbyController() const { return lobbyController.get(); }
    Team::TeamController* GetTeamController() const { return teamController.get(); }
    LoadingController* GetLoadingController() const { return loadingController.get(); }
    FetchConfig::FetchConfigController* GetFetchConfigController() const { return fetchConfigController.get(); }
    ErrorMessage::ErrorMessageController* GetErrorMessageController() const { return errorMessageController.get(); }
    Settings::OptionSettingController* GetOptionSettingController() const { return optionSettingController.get(); }
    LootBox::LootBoxController* GetLootBoxController() const { return lootBoxController.get(); }
    Character::PlayerBuilder* GetPlayerBuilder() const { return playerBuilder.get(); }
    GameStateController* GetStateController() const { return stateController.get(); }

    // The application state id; none before the machine started.
    std::optional<int> CurrentStateType() const;
    void GoToMainMenu();
    void GoToFetchConfig();
    void GoToLogin();
    void GoToError();
    void GoToStarterTutorial();
    void GoToShop() {}
    void ChangeToGameplayState();
    // Only on the room's master client: broadcasts the start of the match on `stageId` (every client moves to the
    // match when that event arrives). An id that names no stage is refused with an error line.
    void GoToGameplay(const std::string& stageId);
    void RestartGame(bool clearFetchConfig);
    void InvokeOnRestartErrorOccured();

    void Subscribe();
    void Unsubscribe();
    void Dispose();

    // Event handlers.
    void OnConnected() {}
    void OnDisconnected();
    void OnMatchStarted(const std::string& stageId) { GoToGameplay(stageId); }
    void OnUserSignedIn(const UserData::PlayerModel& answer);
    void OnAuthenticationSuccess(bool isAutoLogin);
    void OnUserRegisterSuccess();

private:
    UserData::UserDataManager* userDataManager = nullptr;
    GameData::GameDataManager* gameDataManager = nullptr;
    Authentication::UserSignInManager* userSignInManager = nullptr;  // owned by its scene object
    std::unique_ptr<Settings::OptionSettingController> optionSettingController;
    std::unique_ptr<GameMode::GameModeController> gameModeController;
    std::unique_ptr<Equipment::EquipmentManager> equipmentManager;
    std::unique_ptr<Team::TeamController> teamController;
    std::unique_ptr<Character::PlayerBuilder> playerBuilder;
    std::unique_ptr<Lobby::LobbyController> lobbyController;
    std::unique_ptr<LoadingController> loadingController;
    std::unique_ptr<FetchConfig::FetchConfigController> fetchConfigController;
    std::unique_ptr<ErrorMessage::ErrorMessageController> errorMessageController;
    std::unique_ptr<LootBox::LootBoxController> lootBoxController;
    std::unique_ptr<GameStateController> stateController;
    bool isSubscribed = false;
    bool isDisposed = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::MainGame
