#pragma once

#include <map>
#include <string>

#include "game/match/mode/BasePlayerModeController.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomTypes.h"

namespace Korvel::Platform::Rooms {
class RoomClient;
}
namespace Korvel::Hushling::Network {
class PhotonGameNetworkManager;
}

namespace Korvel::Hushling::GameMode {

// The mode handler of a room match, over the room relay PhotonGameNetworkManager: records are published as room
// or player properties (JSON text) and events, and every client, the publisher included, applies them when the
// room service delivers the change or the event. Room properties leave only the master client. The match clock
// is the room's shared network time. Subscribes to the relay's six notifications when made (if the relay
// exists) and leaves them in Dispose.
class MultiPlayerModeController final : public BasePlayerModeController {
public:
    MultiPlayerModeController(Network::PhotonGameNetworkManager* manager, GameModeActionEvents& events,
                              const GameModeEnvironment& environment);
    ~MultiPlayerModeController() override;

    float GameTime() const override;
    bool BroadcastEvent(std::uint8_t code, const BaseGameModeActionData* content) override;
    void SetPlayerProperties(const ActionProperties& properties) override;
    void SetRoomProperties(const ActionProperties& properties) override;
    std::optional<PropertyValue> GetPlayerProperty(const std::string& key) const override;
    std::optional<PropertyValue> GetRoomProperty(const std::string& key) const override;
    bool LeaveRoom() override;
    void Disconnect() override;
    void Dispose() override;

protected:
    std::vector<PlayerRecord> ReadPlayerRecords(const std::string& key) const override;

private:
    Platform::Rooms::RoomClient* Client() const;
    void OnPlayerPropertiesUpdated(const Platform::Rooms::RoomPlayer& player,
                                   const Platform::Rooms::Properties& changed);
    void OnRoomPropertiesUpdated(const Platform::Rooms::Properties& changed);
    void OnEventUpdated(const Platform::Rooms::RoomEvent& event);
    void OnLocalPlayerLeftRoom();
    void OnDisconnected();
    void OnMasterClientSwitched();
    void Subscribe();
    void Unsubscribe();

    // When this client first saw each player's current barrier record (its text), on the match clock.
    struct Arrival {
        std::string text;
        float at = 0;
    };

    Engine::Ref<Network::PhotonGameNetworkManager> manager;
    bool isSubscribed = false;
    mutable std::map<std::int32_t, Arrival> arrivals;
};

}  // namespace Korvel::Hushling::GameMode
