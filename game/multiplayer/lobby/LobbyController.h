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

// The events of the room flow, which the game's controllers follow. No room flow runs, so nothing in the game
// raises them.
class RoomController {
public:
    Engine::Event<const std::string&> MatchStarted;  // the selected stage id
    Engine::Event<> LeftRoom;
    // The player id of another player who left the room.
    Engine::Event<const std::string&> OtherPlayerLeft;
    void Dispose() {}
    // The room's backend match id and its selected map id; empty outside a started match.
    const std::string& GetMatchId() const { return matchId; }
    const std::string& GetMapId() const { return mapId; }

private:
    std::string matchId;
    std::string mapId;
};

// The owner of the room flow: it builds its room controller, carries the connection events that the root follows
// and listens to the root's restart events. It does no matchmaking and opens no connection, so it is never in a
// room and never raises its events.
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
