#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeEnvironment.h"
#include "game/match/mode/GameModes.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Network {
class PhotonGameNetworkManager;
}

namespace Korvel::Hushling::GameMode {

class BasePlayerModeController;

// The match protocol's entry: which game mode runs and its mode handler (single player: records applied on the
// spot; multiplayer: over the room relay). Made once by the application root (a developer test scene may make its
// own); creates the engine object "PhotonGameNetworkManager" with the room relay on it, which stays across scene
// loads. Owns the GameModeActionEvents through which the accepted records reach the controllers that apply them.
// Main thread only.
class GameModeController {
public:
    GameModeController();
    ~GameModeController();
    GameModeController(const GameModeController&) = delete;
    GameModeController& operator=(const GameModeController&) = delete;

    // ClearMode, then the handler of `mode`: single player when IsSinglePlayerMode, else over the room relay.
    void SelectMode(GameModes mode);
    // Disposes the handler and drops it (the mode stays). A handler dropped from inside one of its own
    // callbacks is freed on the next frame, so the call that is running completes.
    void ClearMode();
    GameModes CurrentMode() const { return currentMode; }
    // Every bit of the mode lies within SingleMode (so also no mode).
    bool IsSinglePlayerMode() const;
    // The mode is exactly RavoDuzaz.
    bool IsMultiPlayerMode() const;
    // True in single-player mode, else whether this client is the room's master client.
    bool IsMasterClient() const;
    // With a handler: its match clock, true; else 0 and false.
    bool TryGetGameplayTime(float& time) const;
    // The handler's match clock; without one the room's network time when connected, else the engine's time.
    // Always true.
    bool TryGetGameTime(float& time) const;

    // The current mode handler, or nullptr.
    BasePlayerModeController* GameModeHandler() const { return handler.get(); }
    Network::PhotonGameNetworkManager* NetworkManager() const { return networkManager.Get(); }
    GameModeActionEvents& ActionEvents() { return actionEvents; }

    // The time-out in seconds of every wait of a match for all clients (the loading barrier, the team and player
    // waits, the wait for PreGame): the source's value when above 0, else kDefaultVerifyPhotonPropertyTimeout.
    float VerifyPropertyTimeout() const;

    // What the loading barrier reads: the application's gameplay state (default: the application root is in
    // GamePlaying) and the configured time-out (default: the registered game data's). Hosts without the
    // application root set their own; applies to handlers made afterwards and to the current one.
    void SetGameplayStateQuery(std::function<bool()> isGameplayRunning);
    void SetVerifyPropertyTimeoutSource(std::function<float()> timeout);

private:
    using Retired = std::vector<std::unique_ptr<BasePlayerModeController>>;

    GameModes currentMode = GameModes::None;
    Engine::Ref<Network::PhotonGameNetworkManager> networkManager;
    GameModeActionEvents actionEvents;
    GameModeEnvironment environment;
    std::unique_ptr<BasePlayerModeController> handler;
    std::shared_ptr<Retired> retired;  // handlers dropped during a frame, freed on the next
};

}  // namespace Korvel::Hushling::GameMode
