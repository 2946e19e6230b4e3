#pragma once

#include <string>

#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Network {
class PhotonGameNetworkManager;
}

namespace Korvel::Hushling::GameMode {

// The game-mode flags; a mode whose bits all lie in SingleMode (no mode included) is single-player.
enum class GameModes : int { None = 0, Story = 1, Challenge = 2, RavoDuzaz = 4, Sandbox = 8, SingleMode = 11 };

// The match protocol's entry: which mode runs and its handler. This first form keeps the selected mode and creates
// the object that carries the room relay; the match-protocol issue adds the single and multiplayer handlers.
class GameModeController {
public:
    GameModeController();
    ~GameModeController();

    void SelectMode(GameModes mode) { currentMode = mode; }
    void ClearMode() { currentMode = GameModes::None; }
    GameModes CurrentMode() const { return currentMode; }
    bool IsMultiPlayerMode() const;
    // Whether this client is the room's master (single-player modes: always).
    bool IsMasterClient() const;
    Network::PhotonGameNetworkManager* NetworkManager() const { return networkManager.Get(); }

private:
    GameModes currentMode = GameModes::None;
    Engine::Ref<Network::PhotonGameNetworkManager> networkManager;
};

}  // namespace Korvel::Hushling::GameMode
