#pragma once

#include <string>

#include "platform/rooms/RoomTypes.h"

namespace Korvel::Platform::Rooms {

// What the room client tells its owners. A target derives from this class, overrides what it needs (every
// method defaults to nothing) and registers with RoomClient::AddCallbackTarget. Every call is made from
// RoomClient::Pump on the thread that pumps, in arrival order; the client's state already reflects the message
// when its callback runs. Targets may be added or removed inside a callback: a target removed during a dispatch
// is not called again, one added is called from the next message on.
class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;

    // Welcomed by the server (and again after leaving a room: the client is back on the master server).
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    // The connection ended; raised after OnLeftRoom when it ends inside a room.
    virtual void OnDisconnected(DisconnectCause cause) {}

    // Created is raised just before Joined when this client made the room.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(ErrorCode code, const std::string& message) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(ErrorCode code, const std::string& message) {}
    virtual void OnLeftRoom() {}

    virtual void OnPlayerEnteredRoom(const RoomPlayer& player) {}
    // player.isInactive tells which of the two notices this is: true when the player dropped (it stays listed),
    // false when it left for good (already unlisted). When the master left, MasterClient() already names its
    // successor and OnMasterClientSwitched follows at once.
    virtual void OnPlayerLeftRoom(const RoomPlayer& player) {}
    virtual void OnMasterClientSwitched(const RoomPlayer& newMaster) {}

    // The entries of one atomic set, the setter's own included (its view changes only when this echo arrives).
    virtual void OnRoomPropertiesUpdate(const Properties& changed) {}
    virtual void OnPlayerPropertiesUpdate(const RoomPlayer& player, const Properties& changed) {}

    virtual void OnEvent(const RoomEvent& event) {}

    // The server refused a request of this client other than a create or join (not master, not owner, ...).
    // The client has logged it already.
    virtual void OnOperationRefused(MessageType operation, ErrorCode code, const std::string& message) {}
};

// The game's side of networked objects: the client knows no assets, so it asks the handler to make, remove,
// call and stream them. One handler per client (RoomClient::SetObjectHandler); calls come from Pump, except the
// creator's own OnInstantiate/OnDestroy/OnRemoteCall, which run inside the call that makes them.
class NetworkObjectHandler {
public:
    virtual ~NetworkObjectHandler() = default;

    // Make the object from view.templateName (the game checks the name against its catalogue).
    virtual void OnInstantiate(const NetworkView& view) = 0;
    // Every copy is removed: destroyed by its owner or the master, its owner left for good, or this client left
    // the room.
    virtual void OnDestroy(const NetworkView& view) = 0;
    virtual void OnRemoteCall(const RemoteCall& call) = 0;
    // At each stream tick, for each view this client controls: fill state and answer true to send it.
    virtual bool OnWriteStream(const NetworkView& view, StreamState& state) { return false; }
    // The latest state of a view another client controls (older and own states are never passed on).
    virtual void OnReadStream(const NetworkView& view, const StreamState& state, std::int32_t senderActor) {}
};

}  // namespace Korvel::Platform::Rooms
