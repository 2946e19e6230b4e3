/*
 * Connects the mode handler to the room service through the relay. Outgoing records are serialized
 * to text and handed to the relay; incoming changes and events get an ActionOrigin and go to
 * ProcessProperty or ProcessEvent of the base class. Publishing applies nothing locally, so the
 * local client also acts only on what the service delivers back. The arrivals map links both sides
 * of the barrier: property updates write it, and ReadPlayerRecords reads it and fills its gaps.
 */
#include "game/match/mode/MultiPlayerModeController.h"

#include "game/match/mode/CallbackHub.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/match/protocol/BaseGameModeTimeoutActionData.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/multiplayer/network/PhotonGameNetworkManager.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::GameMode {

using Platform::Rooms::Properties;
using Platform::Rooms::RoomClient;
using Platform::Rooms::RoomEvent;
using Platform::Rooms::RoomPlayer;

MultiPlayerModeController::MultiPlayerModeController(Network::PhotonGameNetworkManager* manager,
                                                     GameModeActionEvents& events,
                                                     const GameModeEnvironment& environment)
    : BasePlayerModeController(events, environment), manager(manager) {
    Subscribe();
}

// The qualified name makes plain that this class's Dispose runs here, while its members still
// exist. The subscribed callbacks hold a bare this, so they must be gone before the object is.
MultiPlayerModeController::~MultiPlayerModeController() {
    MultiPlayerModeController::Dispose();
}

// Looked up again on each call, since the relay or its runtime can be missing. Callers must handle
// null: GameTime then gives 0, ReadPlayerRecords an empty list, and SetRoomProperties does
// nothing.
RoomClient* MultiPlayerModeController::Client() const {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    if (relay == nullptr || relay->GetRuntime() == nullptr)
        return nullptr;
    return Platform::Rooms::RoomNetwork::Of(*relay->GetRuntime()).Client();
}

// Each hub entry is keyed by this, and Unsubscribe removes it by the same key, so a notification
// added here needs its counterpart there. The flag prevents a second set of subscriptions.
void MultiPlayerModeController::Subscribe() {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    if (relay == nullptr || isSubscribed)
        return;
    isSubscribed = true;
    HubOf(relay->OnPlayerPropertiesUpdated)
        .Subscribe(this, [this](const RoomPlayer& player, const Properties& changed) {
            OnPlayerPropertiesUpdated(player, changed);
        });
    HubOf(relay->OnRoomPropertiesUpdated).Subscribe(this, [this](const Properties& changed) {
        OnRoomPropertiesUpdated(changed);
    });
    HubOf(relay->OnEventUpdated).Subscribe(this, [this](const RoomEvent& event) { OnEventUpdated(event); });
    HubOf(relay->LocalPlayerLeftRoom).Subscribe(this, [this] { OnLocalPlayerLeftRoom(); });
    HubOf(relay->Disconnected).Subscribe(this, [this](Platform::Rooms::DisconnectCause) { OnDisconnected(); });
    HubOf(relay->MasterClientSwitched).Subscribe(this, [this](const RoomPlayer&) { OnMasterClientSwitched(); });
}

void MultiPlayerModeController::Unsubscribe() {
    if (!isSubscribed)
        return;
    // Cleared before the relay is looked up, so the handler counts as unsubscribed even when the
    // relay no longer exists and there is nothing to leave.
    isSubscribed = false;
    Network::PhotonGameNetworkManager* relay = manager.Get();
    if (relay == nullptr)
        return;
    HubOf(relay->OnPlayerPropertiesUpdated).Unsubscribe(this);
    HubOf(relay->OnRoomPropertiesUpdated).Unsubscribe(this);
    HubOf(relay->OnEventUpdated).Unsubscribe(this);
    HubOf(relay->LocalPlayerLeftRoom).Unsubscribe(this);
    HubOf(relay->Disconnected).Unsubscribe(this);
    HubOf(relay->MasterClientSwitched).Unsubscribe(this);
}

void MultiPlayerModeController::Dispose() {
    // Leaves the relay first, so no new notification arrives while the base class shuts down. A
    // second call passes through Unsubscribe without effect.
    Unsubscribe();
    BasePlayerModeController::Dispose();
}

float MultiPlayerModeController::GameTime() const {
    RoomClient* client = Client();
    return client != nullptr ? static_cast<float>(client->ServerTime()) : 0.0f;
}

bool MultiPlayerModeController::BroadcastEvent(std::uint8_t code, const BaseGameModeActionData* content) {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    // Null content is a legal event without content, so a missing text cannot signal failure; the
    // separate flag does. When serialization fails, nothing is sent and the result is false.
    bool ok = true;
    std::optional<std::string> text = SerializeContent(content, ok);
    return ok && relay != nullptr && relay->BroadcastEvent(code, std::move(text));
}

void MultiPlayerModeController::SetPlayerProperties(const ActionProperties& properties) {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    Properties table = SerializeProperties(properties);
    // An empty table means there is nothing to publish, so no request is made.
    if (relay != nullptr && !table.empty())
        relay->SetPlayerCustomProperties(table);
}

void MultiPlayerModeController::SetRoomProperties(const ActionProperties& properties) {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    RoomClient* client = Client();
    // Tested before serializing, so clients other than the master do no work. Without a client the
    // master role cannot be confirmed, and nothing is sent either.
    if (relay == nullptr || client == nullptr || !client->IsMasterClient())
        return;
    Properties table = SerializeProperties(properties);
    if (!table.empty())
        relay->SetRoomCustomProperties(table);
}

std::optional<PropertyValue> MultiPlayerModeController::GetPlayerProperty(const std::string& key) const {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    return key.empty() || relay == nullptr ? std::nullopt : relay->GetPlayerCustomProperty(key);
}

std::optional<PropertyValue> MultiPlayerModeController::GetRoomProperty(const std::string& key) const {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    return key.empty() || relay == nullptr ? std::nullopt : relay->GetRoomCustomProperty(key);
}

bool MultiPlayerModeController::LeaveRoom() {
    Network::PhotonGameNetworkManager* relay = manager.Get();
    return relay != nullptr && relay->LeaveRoom();
}

void MultiPlayerModeController::Disconnect() {
    if (Network::PhotonGameNetworkManager* relay = manager.Get())
        relay->Disconnect();
}

// Returns one entry for each player in the room, also for those without a readable record, so the
// barrier can see who is still missing. The arrivals map holds one text per actor and not per key,
// so its times stay steady only while the same key is read.
std::vector<BasePlayerModeController::PlayerRecord> MultiPlayerModeController::ReadPlayerRecords(
    const std::string& key) const {
    std::vector<PlayerRecord> records;
    RoomClient* client = Client();
    if (client == nullptr || !client->InRoom())
        return records;
    const float now = GameTime();
    for (const RoomPlayer* player : client->PlayerList()) {
        PlayerRecord entry;
        entry.actor = player->actorNumber;
        std::optional<PropertyValue> value = player->Property(key);
        const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
        if (text != nullptr) {
            std::string error;  // a bad record was reported when it arrived; here it only counts as none
            entry.record = BaseGameModeTimeoutActionData::TryRead(*text, error);
            Arrival& arrival = arrivals[player->actorNumber];
            // A new map entry has an empty text, so a record not seen arriving is stamped with the
            // current time once. If it is first read at 42 and read again at 43 with the same
            // text, receivedAt stays 42; a changed text starts a new time.
            if (arrival.text != *text)
                arrival = Arrival{*text, now};  // there before this client joined, or not seen arriving
            entry.receivedAt = arrival.at;
        }
        // Added outside the text test, so a player who has published nothing still gets an entry,
        // with a null record.
        records.push_back(std::move(entry));
    }
    return records;
}

void MultiPlayerModeController::OnPlayerPropertiesUpdated(const RoomPlayer& player, const Properties& changed) {
    RoomClient* client = Client();
    ActionOrigin origin{ActionOrigin::Channel::PlayerProperty, player.actorNumber,
                        client != nullptr && client->MasterClientActorNumber() == player.actorNumber};
    auto barrier = changed.find(std::string(GameModeConfig::LoadGameplayAssetsCompletedKey));
    // The arrival is noted before the records are processed, because processing the barrier key
    // can lead to a pass that reads this map. A value that is not text, such as a cleared key,
    // leaves the earlier entry in place.
    if (barrier != changed.end())
        if (const auto* text = std::get_if<std::string>(&barrier->second))
            arrivals[player.actorNumber] = Arrival{*text, GameTime()};
    for (const auto& [key, value] : changed)
        ProcessProperty(key, value, origin);
}

void MultiPlayerModeController::OnRoomPropertiesUpdated(const Properties& changed) {
    // The room service does not tell who set room properties; its server takes them from the master alone.
    RoomClient* client = Client();
    // The master's actor number stands in for the unknown sender; without a client it is 0, while
    // the master mark stays true.
    ActionOrigin origin{ActionOrigin::Channel::RoomProperty, client != nullptr ? client->MasterClientActorNumber() : 0,
                        true};
    for (const auto& [key, value] : changed)
        ProcessProperty(key, value, origin);
}

void MultiPlayerModeController::OnEventUpdated(const RoomEvent& event) {
    RoomClient* client = Client();
    // Sender 0 stands for no player, so it is ruled out before the comparison and cannot match a
    // master number that is also 0.
    ActionOrigin origin{
        ActionOrigin::Channel::Event, event.senderActor,
        client != nullptr && event.senderActor != 0 && event.senderActor == client->MasterClientActorNumber()};
    ProcessEvent(event.code, event.content, origin);
}

void MultiPlayerModeController::OnLocalPlayerLeftRoom() {
    // The room client drops its copy of the room (our player properties included) when it leaves.
    arrivals.clear();
    localPlayerLeftRoom.Invoke();
}

void MultiPlayerModeController::OnMasterClientSwitched() {
    // Once the handler is disposed, a late notification no longer reaches the match's events.
    if (!isDisposed)
        Events().MasterClientSwitched.Invoke();
}

void MultiPlayerModeController::OnDisconnected() {
    disconnected.Invoke();
}

}  // namespace Korvel::Hushling::GameMode
