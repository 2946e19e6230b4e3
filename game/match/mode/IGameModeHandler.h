#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/core/utilities/OrderedMap.h"
#include "platform/rooms/wire/WireTypes.h"

namespace Korvel::Hushling::GameMode {

class BaseGameModeActionData;
class IGameModeConditionViewer;

// Key -> record to publish as properties; a null record clears the key. The records are read during the call.
using ActionProperties = Utilities::OrderedMap<std::string, const BaseGameModeActionData*>;
using PropertyValue = Platform::Rooms::PropertyValue;

// A mode handler: how the match's records are published and received, over the room service (multiplayer) or on
// the spot (single player). Main thread only.
class IGameModeHandler {
public:
    virtual ~IGameModeHandler() = default;

    // Raised when the room service reports that this client left the room / lost its connection. `key` names the
    // subscription for the matching unsubscribe.
    virtual void SubscribeLocalPlayerLeftRoom(const void* key, std::function<void()> handler) = 0;
    virtual void UnsubscribeLocalPlayerLeftRoom(const void* key) = 0;
    virtual void SubscribeDisconnected(const void* key, std::function<void()> handler) = 0;
    virtual void UnsubscribeDisconnected(const void* key) = 0;
    // The match clock, seconds: the room's shared network time in multiplayer, the engine's time in single player.
    virtual float GameTime() const = 0;
    virtual const IGameModeConditionViewer& GetCondition() const = 0;
    // To every client, this one included; the content may be none. False when the room service refused it.
    virtual bool BroadcastEvent(std::uint8_t code, const BaseGameModeActionData* content) = 0;
    // The local player's properties.
    virtual void SetPlayerProperties(const ActionProperties& properties) = 0;
    // The room's properties; only the master client's set leaves the client, on others nothing happens.
    virtual void SetRoomProperties(const ActionProperties& properties) = 0;
    // The local player's / the room's property, none when absent (and always none in single player).
    virtual std::optional<PropertyValue> GetPlayerProperty(const std::string& key) const = 0;
    virtual std::optional<PropertyValue> GetRoomProperty(const std::string& key) const = 0;
    virtual bool LeaveRoom() = 0;
    virtual void Disconnect() = 0;
    // Unsubscribes from the room service and ends the barrier; the handler receives nothing afterwards.
    virtual void Dispose() = 0;
};

}  // namespace Korvel::Hushling::GameMode
