#pragma once

#include <memory>
#include <string>

#include "platform/engine/Event.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameMode {
class GameModeController;
}
namespace Korvel::Hushling::Team {
class TeamController;
}

namespace Korvel::Hushling::Lobby {

// The room flow of one room; the lobby issue gives it its work. This form carries its events.
class RoomController {
public:
    Engine::Event<const std::string&> MatchStarted;  // the selected stage id
    Engine::Event<> LeftRoom;
    // The player id of another player who left the room (raised by the room flow of the lobby issue).
    Engine::Event<const std::string&> OtherPlayerLeft;
    void Dispose() {}
};

// Matchmaking and the connection to the room service; the lobby issue gives it its work. This form builds its
// room controller, carries its events and follows the root's restart events.
class LobbyController {
public:
    LobbyController(MainGame::GameController* root, GameMode::GameModeController* gameMode, Team::TeamController* team);
    ~LobbyController();

    Engine::Event<> Connected;
    Engine::Event<> Disconnected;

    RoomController* GetRoomController() const { return roomController.get(); }
    void Dispose();
    // Whether this client is in a room of the room service.
    bool InRoom() const;

private:
    void OnRestart() {}

    MainGame::GameController* gameController;
    GameMode::GameModeController* gameModeController;
    Team::TeamController* teamController;
    std::unique_ptr<RoomController> roomController;
    bool isSubscribed = false;
};

}  // namespace Korvel::Hushling::Lobby
