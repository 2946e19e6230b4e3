#include "game/multiplayer/lobby/LobbyController.h"

#include "game/core/app/GameController.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Lobby {

LobbyController::LobbyController(MainGame::GameController* root, GameMode::GameModeController* gameMode,
                                 Team::TeamController* team)
    : gameController(root), gameModeController(gameMode), teamController(team) {
    roomController = std::make_unique<RoomController>();
    gameController->OnPreRestart.Subscribe(this, &LobbyController::OnRestart);
    gameController->OnRestartErrorOccured.Subscribe(this, &LobbyController::OnRestart);
    isSubscribed = true;
}

LobbyController::~LobbyController() {
    Dispose();
}

bool LobbyController::InRoom() const {
    auto* network = Platform::Rooms::RoomNetwork::Current();
    auto* client = network != nullptr ? network->Client() : nullptr;
    return client != nullptr && client->InRoom();
}

void LobbyController::Dispose() {
    if (!isSubscribed)
        return;
    isSubscribed = false;
    gameController->OnPreRestart.Unsubscribe(this, &LobbyController::OnRestart);
    gameController->OnRestartErrorOccured.Unsubscribe(this, &LobbyController::OnRestart);
    if (roomController)
        roomController->Dispose();
}

}  // namespace Korvel::Hushling::Lobby
