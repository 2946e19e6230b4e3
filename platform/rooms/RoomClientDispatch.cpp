// The dispatch half of RoomClient: how each server message changes the client's state and which callbacks it
// raises, on the main thread, from Pump.
#include <algorithm>

#include "platform/rooms/RoomClient.h"

namespace Korvel::Platform::Rooms {

// Runs one callback on every registered target, in registration order. A target added while the
// callbacks run is not in the snapshot, so it first hears the next notification.
template <class F>
void RoomClient::Notify(F&& call) {
    // Over a snapshot: a target removed by an earlier target in this dispatch is skipped.
    const std::vector<RoomCallbacks*> snapshot = targets;
    for (RoomCallbacks* target : snapshot) {
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) {
            continue;
        }
        // Caught per target, so one that throws does not keep the remaining targets, or the rest
        // of the dispatch, from running.
        try {
            call(*target);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, std::string("room callback threw: ") + e.what());
        }
    }
}

// Entry point for one queued item: checks that it belongs to the current connection, then applies
// it either as a server message or as the end of the connection.
void RoomClient::Dispatch(Incoming& item) {
    {
        // The generation is shared I/O state, so it is read under ioMutex. The lock ends with this
        // block, before any callback runs: the mutex is not recursive, and a callback that needed
        // it would deadlock. Example: an item stamped 3 is dropped once a new connect has raised
        // the generation to 4.
        std::lock_guard lock(ioMutex);
        if (item.generation != generation) {
            return;  // from a connection that has been replaced
        }
    }
    if (item.message) {
        DispatchMessage(*item.message);
    } else {
        OnConnectionLost(item.lost);
    }
}

void RoomClient::DispatchMessage(Message& message) {
    // Once the connection has ended, messages still queued behind that point are dropped, so no
    // room callback follows OnDisconnected.
    if (state == ClientState::Disconnected) {
        return;
    }
    // Picks the branch at compile time from the variant's alternative. The message is taken by
    // non-const reference because handlers move strings and properties out of it, so it must not
    // be read again after dispatch.
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Msg::Welcome>) {
                OnWelcome();
            } else if constexpr (std::is_same_v<T, Msg::Closing>) {
                Log(LogLevel::Warning,
                    std::string("the room server closed the connection (") + ToString(m.cause) + "): " + m.message);
                {
                    // The keep-alive thread shares these fields, so the peer is dropped and the
                    // flags are cleared in one locked step. The inner scope releases the lock
                    // before OnConnectionLost starts calling back.
                    std::lock_guard lock(ioMutex);
                    if (serverPeer != 0) {
                        transport->Disconnect(serverPeer);
                    }
                    serverPeer = 0;
                    transportUp = false;
                    welcomed = false;
                }
                OnConnectionLost(m.cause);
            } else if constexpr (std::is_same_v<T, Msg::LobbyJoined>) {
                // Set before the callback, so a target that asks InLobby() from OnJoinedLobby gets
                // true.
                inLobby = true;
                Notify([](RoomCallbacks& t) { t.OnJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, Msg::RoomJoined>) {
                OnRoomJoined(m);
            } else if constexpr (std::is_same_v<T, Msg::OperationFailed>) {
                OnOperationFailed(m);
            } else if constexpr (std::is_same_v<T, Msg::RoomLeft>) {
                if (InRoomOrLeaving()) {
                    // The objects go and the room is emptied before the state changes. Targets
                    // then hear OnLeftRoom followed by OnConnectedToMaster, because the client is
                    // back where it can create or join a room.
                    ClearRoom();
                    state = ClientState::ConnectedToMaster;
                    Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
                    Notify([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
                }
            } else if constexpr (std::is_same_v<T, Msg::PlayerEntered>) {
                if (InRoomOrLeaving()) {
                    // Creates the entry or overwrites an existing one. A player who was listed as
                    // inactive therefore becomes active again under the same actor number, with
                    // the properties carried by this message.
                    RoomPlayer& p = room.players[m.player.actor];
                    p = {m.player.actor, false, m.player.actor == room.localActor, std::move(m.player.properties)};
                    // Targets get a copy, so what they hold does not depend on the map entry,
                    // which a later change may erase.
                    const RoomPlayer copy = p;
                    Notify([&](RoomCallbacks& t) { t.OnPlayerEnteredRoom(copy); });
                }
            } else if constexpr (std::is_same_v<T, Msg::PlayerLeft>) {
                OnPlayerLeft(m);
            } else if constexpr (std::is_same_v<T, Msg::MasterSwitched>) {
                // A switch to an actor that is not in the player list is ignored, which keeps
                // masterActor from naming an unknown player here.
                if (InRoomOrLeaving() && Player(m.actor)) {
                    room.masterActor = m.actor;
                    const RoomPlayer copy = *Player(m.actor);
                    Notify([&](RoomCallbacks& t) { t.OnMasterClientSwitched(copy); });
                }
            } else if constexpr (std::is_same_v<T, Msg::PropertiesChanged>) {
                OnPropertiesChanged(m);
            } else if constexpr (std::is_same_v<T, Msg::EventRaised>) {
                if (InRoomOrLeaving()) {
                    const RoomEvent event{m.code, m.sender, std::move(m.content)};
                    Notify([&](RoomCallbacks& t) { t.OnEvent(event); });
                }
            } else if constexpr (std::is_same_v<T, Msg::MethodCalled>) {
                OnMethodCalled(m);
            } else if constexpr (std::is_same_v<T, Msg::Instantiated>) {
                OnInstantiated(m);
            } else if constexpr (std::is_same_v<T, Msg::Destroyed>) {
                OnDestroyed(m.viewId);
            } else if constexpr (std::is_same_v<T, Msg::StreamUpdate>) {
                OnStreamUpdate(m);
            } else {
                Log(LogLevel::Warning, std::string("unexpected ") + ToString(T::kType) + " from the room server");
            }
        },
        message);
}

void RoomClient::OnWelcome() {
    // Only a pending connect is completed by a welcome; in any other state it changes nothing and
    // raises no callback.
    if (state != ClientState::Connecting) {
        return;
    }
    state = ClientState::ConnectedToMaster;
    Notify([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
}

// Builds the whole room from the server's snapshot first and raises callbacks last, so a target
// can read players, properties and master at once.
void RoomClient::OnRoomJoined(Msg::RoomJoined& joined) {
    if (state != ClientState::Joining) {
        return;  // the client gave up on it (disconnecting)
    }
    // Starts from an empty room, so no player, property or view counter of an earlier room
    // survives.
    room = {};
    room.name = joined.name;
    room.options = joined.options;
    room.properties = std::move(joined.properties);
    for (auto& entry : joined.players) {
        room.players[entry.actor] = {entry.actor, entry.inactive, entry.actor == joined.localActor,
                                     std::move(entry.properties)};
    }
    room.masterActor = joined.masterActor;
    room.localActor = joined.localActor;
    room.roomViewHighWater = joined.roomViewHighWater;
    room.localViewHighWater = joined.localViewHighWater;
    views.clear();
    state = ClientState::InRoom;
    inLobby = false;
    // Makes the first stream tick due immediately instead of at a time left over from an earlier
    // room.
    nextStreamTick = now();
    // The creator hears OnCreatedRoom and then OnJoinedRoom; everyone else hears only the latter.
    if (joined.created) {
        Notify([](RoomCallbacks& t) { t.OnCreatedRoom(); });
    }
    Notify([](RoomCallbacks& t) { t.OnJoinedRoom(); });
}

void RoomClient::OnOperationFailed(const Msg::OperationFailed& failed) {
    const MessageType op = failed.operation;
    Log(LogLevel::Warning,
        std::string("the room server refused ") + ToString(op) + " (" + ToString(failed.code) + "): " + failed.message);
    const bool roomOp =
        op == MessageType::CreateRoom || op == MessageType::JoinRoom || op == MessageType::JoinOrCreateRoom;
    // A refused create or join puts the client back on the master server, ready for another
    // attempt. JoinRoom and JoinOrCreateRoom both report through OnJoinRoomFailed. Any other
    // refusal, or one that arrives when the client is no longer joining, leaves the state alone
    // and goes to OnOperationRefused.
    if (roomOp && state == ClientState::Joining) {
        state = ClientState::ConnectedToMaster;
        if (op == MessageType::CreateRoom) {
            Notify([&](RoomCallbacks& t) { t.OnCreateRoomFailed(failed.code, failed.message); });
        } else {
            Notify([&](RoomCallbacks& t) { t.OnJoinRoomFailed(failed.code, failed.message); });
        }
        return;
    }
    Notify([&](RoomCallbacks& t) { t.OnOperationRefused(op, failed.code, failed.message); });
}

void RoomClient::OnPlayerLeft(const Msg::PlayerLeft& left) {
    if (!InRoomOrLeaving()) {
        return;
    }
    auto it = room.players.find(left.actor);
    if (it == room.players.end()) {
        return;
    }
    // Copied before the erase below, which would invalidate the iterator; the callback still needs
    // the departed player's data.
    RoomPlayer copy = it->second;
    copy.isInactive = left.inactive;
    // An inactive player stays in the list, marked as such; a player who left for good is removed.
    if (left.inactive) {
        it->second.isInactive = true;
    } else {
        room.players.erase(it);
    }
    // The successor is in place before player-left, so a departure handler that asks "am I master" sees it.
    const bool switched = left.newMaster != 0 && Player(left.newMaster);
    // A newMaster of 0 means the master did not change. Example: master 1 leaves for good with
    // newMaster 2; entry 1 is erased, masterActor becomes 2, then targets hear OnPlayerLeftRoom
    // for 1 and OnMasterClientSwitched for 2.
    if (switched) {
        room.masterActor = left.newMaster;
    }
    Notify([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(copy); });
    // Looked up again because the callbacks just run may have changed the room.
    if (switched && Player(left.newMaster)) {
        const RoomPlayer master = *Player(left.newMaster);
        Notify([&](RoomCallbacks& t) { t.OnMasterClientSwitched(master); });
    }
}

void RoomClient::OnPropertiesChanged(Msg::PropertiesChanged& changed) {
    if (!InRoomOrLeaving()) {
        return;
    }
    Properties* target = &room.properties;
    // Actor 0 addresses the room's own properties, any other number that player's. Changes for an
    // unknown player are dropped.
    if (changed.actor != 0) {
        auto it = room.players.find(changed.actor);
        if (it == room.players.end()) {
            return;
        }
        target = &it->second.properties;
    }
    // Merges the changes: a null value deletes its key and unnamed keys stay. Example: {a:1, b:2}
    // with {a:null, c:3} becomes {b:2, c:3}. Targets receive the change set itself, nulls
    // included, so they can tell which keys were removed.
    for (const auto& [key, value] : changed.properties) {
        if (IsNull(value)) {
            target->erase(key);
        } else {
            (*target)[key] = value;
        }
    }
    if (changed.actor == 0) {
        Notify([&](RoomCallbacks& t) { t.OnRoomPropertiesUpdate(changed.properties); });
    } else {
        const RoomPlayer copy = *Player(changed.actor);
        Notify([&](RoomCallbacks& t) { t.OnPlayerPropertiesUpdate(copy, changed.properties); });
    }
}

void RoomClient::OnMethodCalled(Msg::MethodCalled& called) {
    if (!InRoomOrLeaving() || !objectHandler) {
        return;
    }
    auto it = views.find(called.viewId);
    if (it == views.end()) {
        Log(LogLevel::Debug, "dropped call " + called.method + " for unknown view " + std::to_string(called.viewId));
        return;
    }
    const NetworkView& view = it->second.view;
    // Both flags are judged by the master known when the call is dispatched. A room object has no
    // owning player, so the master counts as its owner. Example: with master 1, a call from 1 on a
    // view owned by actor 2 gives senderIsMaster true and senderOwns false; on a room object both
    // are true.
    const bool senderIsMaster = called.sender == room.masterActor;
    const bool senderOwns = view.IsRoomObject() ? senderIsMaster : view.ownerActor == called.sender;
    const struct RemoteCall call {
        called.viewId, std::move(called.method), std::move(called.argument), called.sender, senderIsMaster, senderOwns,
            false
    };
    try {
        objectHandler->OnRemoteCall(call);
    } catch (const std::exception& e) {
        Log(LogLevel::Error, "remote call handler threw: " + std::string(e.what()));
    }
}

void RoomClient::OnInstantiated(Msg::Instantiated& made) {
    // A view id already held is ignored, so a repeated message neither overwrites the view nor
    // builds a second object.
    if (!InRoomOrLeaving() || views.count(made.viewId)) {
        return;
    }
    if (made.owner == 0) {
        // Owner 0 marks a room object. The mark only rises: from 5, view 8 lifts it to 8, and a
        // later view 6 leaves it at 8.
        room.roomViewHighWater = std::max(room.roomViewHighWater, made.viewId);
    }
    // Registered before the handler runs, so the handler can already look the view up. The entry
    // stays even if there is no handler or it throws.
    ViewEntry& entry = views[made.viewId];
    entry.view = {made.viewId,   made.owner, std::move(made.templateName), made.position,
                  made.rotation, made.group, std::move(made.data),         false};
    if (objectHandler) {
        try {
            objectHandler->OnInstantiate(Described(entry.view));
        } catch (const std::exception& e) {
            Log(LogLevel::Error, "instantiate handler threw: " + std::string(e.what()));
        }
    }
}

void RoomClient::OnDestroyed(std::int32_t viewId) {
    auto it = views.find(viewId);
    if (it == views.end()) {
        return;
    }
    // Described while the entry still exists, then erased before the callback, so View() no longer
    // finds it during OnDestroy.
    const NetworkView gone = Described(it->second.view);
    views.erase(it);
    if (objectHandler) {
        try {
            objectHandler->OnDestroy(gone);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, "destroy handler threw: " + std::string(e.what()));
        }
    }
}

void RoomClient::OnStreamUpdate(const Msg::StreamUpdate& update) {
    auto it = views.find(update.viewId);
    if (it == views.end() || !objectHandler) {
        return;
    }
    ViewEntry& entry = it->second;
    if (Controls(entry.view)) {
        return;  // the owner ignores what comes back
    }
    // Latest wins: an older tick of the same sender is dropped. A new sender (a hand-over) starts afresh.
    if (entry.lastStreamSender == update.sender && update.sequence <= entry.lastStreamSequence) {
        return;
    }
    entry.lastStreamSender = update.sender;
    entry.lastStreamSequence = update.sequence;
    try {
        objectHandler->OnReadStream(Described(entry.view), update.state, update.sender);
    } catch (const std::exception& e) {
        Log(LogLevel::Error, "stream reader threw: " + std::string(e.what()));
    }
}

void RoomClient::OnConnectionLost(DisconnectCause cause) {
    // Ending an already ended connection does nothing, so OnDisconnected is raised once per
    // connection.
    if (state == ClientState::Disconnected) {
        return;
    }
    // Remembered first, because ClearRoom resets localActor, which InRoomOrLeaving reads. The
    // resulting order is OnDestroy for each view, OnLeftRoom, then OnDisconnected.
    const bool wasInRoom = InRoomOrLeaving();
    if (wasInRoom) {
        ClearRoom();
    }
    state = ClientState::Disconnected;
    inLobby = false;
    if (cause != DisconnectCause::None && cause != DisconnectCause::DisconnectByClient) {
        Log(LogLevel::Warning, std::string("disconnected from the room server: ") + ToString(cause));
    }
    if (wasInRoom) {
        Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
    }
    Notify([&](RoomCallbacks& t) { t.OnDisconnected(cause); });
}

void RoomClient::ClearRoom() {
    // Collected up front so the views can be cleared before the first OnDestroy; a handler that
    // touches the views cannot disturb the loop.
    std::vector<NetworkView> gone;
    for (const auto& [viewId, entry] : views) {
        gone.push_back(Described(entry.view));
    }
    views.clear();
    if (objectHandler) {
        for (const auto& view : gone) {
            try {
                objectHandler->OnDestroy(view);
            } catch (const std::exception& e) {
                Log(LogLevel::Error, "destroy handler threw: " + std::string(e.what()));
            }
        }
    }
    // Reset last, so handlers can still read the room while its objects go. From here
    // InRoomOrLeaving() is false.
    room = {};
}

}  // namespace Korvel::Platform::Rooms
