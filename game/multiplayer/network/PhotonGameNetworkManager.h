#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomCallbacks.h"

namespace Korvel::Platform::Rooms {
class RoomClient;
}

namespace Korvel::Hushling::Network {

// The thin relay through which a running match talks to the room service: it forwards six room-service
// notifications as plain callback fields and wraps the client calls the match protocol needs. It adds no rules;
// the receivers judge senders themselves. Made by the game-mode controller on its own object, kept across scene
// loads; subscribed to the client while enabled.
class PhotonGameNetworkManager final : public Engine::Component, public Platform::Rooms::RoomCallbacks {
public:
    using Properties = Platform::Rooms::Properties;
    using PropertyValue = Platform::Rooms::PropertyValue;

    // Callback fields, assigned (and combined) by the subscriber.
    std::function<void(const Platform::Rooms::RoomPlayer&, const Properties&)> OnPlayerPropertiesUpdated;
    std::function<void(const Properties&)> OnRoomPropertiesUpdated;
    std::function<void(const Platform::Rooms::RoomEvent&)> OnEventUpdated;
    std::function<void()> LocalPlayerLeftRoom;
    std::function<void(Platform::Rooms::DisconnectCause)> Disconnected;
    // The room named another master client (the new one).
    std::function<void(const Platform::Rooms::RoomPlayer&)> MasterClientSwitched;

    // On the room's master client only: pauses (false) or resumes (true) the dispatch of incoming messages.
    static void SetMessageQueue(bool value);
    static void SetAutomaticallySyncScene(bool value);

    // To every client of the room, this one included; reliable. False when the client refused it.
    bool BroadcastEvent(std::uint8_t code, std::optional<std::string> content);
    bool SetPlayerCustomProperties(const Properties& table);
    bool SetRoomCustomProperties(const Properties& table);
    std::optional<PropertyValue> GetPlayerCustomProperty(const std::string& key) const;
    std::optional<PropertyValue> GetRoomCustomProperty(const std::string& key) const;
    // Leaves for good (not as an inactive player).
    bool LeaveRoom();
    void Disconnect();

    // RoomCallbacks
    void OnLeftRoom() override;
    void OnDisconnected(Platform::Rooms::DisconnectCause cause) override;
    void OnRoomPropertiesUpdate(const Properties& changed) override;
    void OnPlayerPropertiesUpdate(const Platform::Rooms::RoomPlayer& player, const Properties& changed) override;
    void OnEvent(const Platform::Rooms::RoomEvent& event) override;
    void OnMasterClientSwitched(const Platform::Rooms::RoomPlayer& newMaster) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Follows the runtime's current client: the game makes it only when it first connects to the room service,
    // after this relay was enabled, and may replace it.
    void Update() override;

private:
    // The static switches act on the current runtime's client; the instance on its own runtime's.
    static Platform::Rooms::RoomClient* Client();
    Platform::Rooms::RoomClient* OwnClient() const;
    Platform::Rooms::RoomClient* subscribedTo = nullptr;
};

}  // namespace Korvel::Hushling::Network
