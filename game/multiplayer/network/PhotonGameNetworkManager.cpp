/*
 * Passes room-service callbacks on to assignable functions and guards each client call against a
 * missing client. Calls fetch the client anew instead of keeping it, and subscribedTo is later
 * only compared with the current one, since a replaced client may no longer exist. Update moves
 * the subscription to a new client and OnDisable ends it. Without a client, calls return false or
 * an empty optional, or do nothing.
 */
#include "game/multiplayer/network/PhotonGameNetworkManager.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Network::PhotonGameNetworkManager,
                            "Korvel.Hushling.Network.PhotonGameNetworkManager")

namespace Korvel::Hushling::Network {

using Platform::Rooms::RoomClient;

RoomClient* PhotonGameNetworkManager::Client() {
    auto* network = Platform::Rooms::RoomNetwork::Current();
    return network != nullptr ? network->Client() : nullptr;
}

RoomClient* PhotonGameNetworkManager::OwnClient() const {
    return GetRuntime() != nullptr ? Platform::Rooms::RoomNetwork::Of(*GetRuntime()).Client() : nullptr;
}

void PhotonGameNetworkManager::SetMessageQueue(bool value) {
    RoomClient* client = Client();
    // On a client that is not the master the call does nothing, and the caller is not told.
    if (client != nullptr && client->IsMasterClient())
        client->SetMessageQueueRunning(value);
}

void PhotonGameNetworkManager::SetAutomaticallySyncScene(bool value) {
    if (RoomClient* client = Client())
        client->SetAutomaticallySyncScene(value);
}

void PhotonGameNetworkManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
}

void PhotonGameNetworkManager::OnEnable() {
    // This may be null, as the client can be made later; Update then subscribes on a following
    // frame.
    subscribedTo = OwnClient();
    if (subscribedTo != nullptr)
        subscribedTo->AddCallbackTarget(this);
}

void PhotonGameNetworkManager::Update() {
    RoomClient* current = OwnClient();
    if (current != nullptr)
        current->AddCallbackTarget(this);  // adds once: a client already followed keeps one entry
    // Overwritten without detaching from the former client, because that pointer may already be
    // dangling and must not be followed. Keeping it current is what lets OnDisable recognise the
    // client to detach from.
    subscribedTo = current;
}

void PhotonGameNetworkManager::OnDisable() {
    // The client may have been replaced since; only detach from the one subscribed to, if it still exists.
    RoomClient* current = OwnClient();
    if (subscribedTo != nullptr && subscribedTo == current)
        current->RemoveCallbackTarget(this);
    subscribedTo = nullptr;
}

bool PhotonGameNetworkManager::BroadcastEvent(std::uint8_t code, std::optional<std::string> content) {
    RoomClient* client = OwnClient();
    // The null check comes first, so with no client nothing is moved or sent, and the result is
    // false just as for a refusal.
    return client != nullptr && client->RaiseEvent(code, std::move(content), Platform::Rooms::ReceiverGroup::All);
}

bool PhotonGameNetworkManager::SetPlayerCustomProperties(const Properties& table) {
    RoomClient* client = OwnClient();
    return client != nullptr && client->SetLocalPlayerProperties(table);
}

bool PhotonGameNetworkManager::SetRoomCustomProperties(const Properties& table) {
    RoomClient* client = OwnClient();
    return client != nullptr && client->SetRoomProperties(table);
}

std::optional<PhotonGameNetworkManager::PropertyValue> PhotonGameNetworkManager::GetPlayerCustomProperty(
    const std::string& key) const {
    RoomClient* client = OwnClient();
    // An empty optional may just mean that there is no client yet.
    return client != nullptr ? client->LocalPlayerProperty(key) : std::nullopt;
}

std::optional<PhotonGameNetworkManager::PropertyValue> PhotonGameNetworkManager::GetRoomCustomProperty(
    const std::string& key) const {
    RoomClient* client = OwnClient();
    return client != nullptr ? client->RoomProperty(key) : std::nullopt;
}

bool PhotonGameNetworkManager::LeaveRoom() {
    RoomClient* client = OwnClient();
    // The result is only the client's reply to the request; the leave itself is announced through
    // OnLeftRoom.
    return client != nullptr && client->LeaveRoom();
}

void PhotonGameNetworkManager::Disconnect() {
    if (RoomClient* client = OwnClient())
        client->Disconnect();
}

void PhotonGameNetworkManager::OnLeftRoom() {
    // Calling an empty std::function throws std::bad_function_call, so this relay and those below
    // test the field first. A notification with no subscriber is dropped, not kept for later.
    if (LocalPlayerLeftRoom)
        LocalPlayerLeftRoom();
}

void PhotonGameNetworkManager::OnDisconnected(Platform::Rooms::DisconnectCause cause) {
    if (Disconnected)
        Disconnected(cause);
}

void PhotonGameNetworkManager::OnRoomPropertiesUpdate(const Properties& changed) {
    if (OnRoomPropertiesUpdated)
        OnRoomPropertiesUpdated(changed);
}

void PhotonGameNetworkManager::OnPlayerPropertiesUpdate(const Platform::Rooms::RoomPlayer& player,
                                                        const Properties& changed) {
    if (OnPlayerPropertiesUpdated)
        OnPlayerPropertiesUpdated(player, changed);
}

void PhotonGameNetworkManager::OnEvent(const Platform::Rooms::RoomEvent& event) {
    if (OnEventUpdated)
        OnEventUpdated(event);
}

void PhotonGameNetworkManager::OnMasterClientSwitched(const Platform::Rooms::RoomPlayer& newMaster) {
    if (MasterClientSwitched)
        MasterClientSwitched(newMaster);
}

}  // namespace Korvel::Hushling::Network
