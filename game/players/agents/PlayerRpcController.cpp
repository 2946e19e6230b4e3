/*
 * Carries a player's actions, scanner warnings, equipment changes and booster effects between
 * clients. In single player each outgoing method acts on the local player at once; in a room it
 * only serializes a record and sends it, and the effect happens where the call is received.
 * Receive holds calls that arrive before Setup has supplied the player, and Setup releases them
 * afterwards. Apply is the single place where a received call is checked against its sender and
 * its player before it takes effect.
 */
#include "game/players/agents/PlayerRpcController.h"

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/input/InputData.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Players {

using Platform::Rooms::RemoteCall;

HUSHLING_REGISTER_COMPONENT(PlayerRpcController, "Korvel.Hushling.Players.PlayerRpcController")

namespace {
// A peer cannot make this client keep more than this many calls for an agent that is not set up yet.

bool IsMasterOnlyAction(GameInput::ActionInputType type) {
    using GameInput::ActionInputType;
    // These four are accepted from the master client alone, so even the owner of the agent is
    // refused when it sends them. The other action types may come from the owner or the master.
    return type == ActionInputType::Hit || type == ActionInputType::Dead || type == ActionInputType::Respawn ||
           type == ActionInputType::Revive;
}
}  // namespace

void PlayerRpcController::Awake() {
    Register();
}

void PlayerRpcController::OnNetworkInstantiate(const Platform::Rooms::NetworkView& /*view*/) {
    Register();
}

void PlayerRpcController::OnDestroy() {
    held.Clear();
    // The handlers capture this component, so they are taken off in case the view stays behind.
    // The names must match the list in Register.
    if (auto* view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>())
        for (const char* method :
             {RpcPlayerSendInputData, RpcTriggerScannerArea, RpcChangeCharacterEquipment, RpcActiveBoosterEffect})
            view->UnregisterRemoteCall(method);
}

void PlayerRpcController::Register() {
    // Awake, OnNetworkInstantiate and Setup all try to register, since the view may not be there
    // at the first attempt. The flag goes up only once a view is found, so a failed attempt is
    // repeated and a successful one is not.
    if (isRegistered)
        return;
    auto* view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>();
    if (view == nullptr)
        return;
    isRegistered = true;
    // The handlers live in the view, on this object: they end with it.
    for (const char* method :
         {RpcPlayerSendInputData, RpcTriggerScannerArea, RpcChangeCharacterEquipment, RpcActiveBoosterEffect})
        view->RegisterRemoteCall(method, [this](const RemoteCall& call) { Receive(call); });
}

void PlayerRpcController::Setup(PlayerController* player, Platform::Rooms::NetworkViewComponent* view,
                                bool singlePlayer) {
    // The player, view and mode must be in place before the held calls are released, because Apply
    // drops a call when it has no player.
    playerController.Reset(player);
    networkView.Reset(view);
    isSinglePlayerMode = singlePlayer;
    Register();
    // The second callback gives the replay its condition: the component is still ready and not
    // destroyed, in case an applied call changes that.
    held.Release([this](const RemoteCall& call) { Apply(call); }, [this] { return IsReady() && !IsDestroyed(); });
}

void PlayerRpcController::Send(const char* method, const std::string& argument) {
    auto* view = networkView.Get();
    auto* network = GetRuntime() != nullptr ? &Platform::Rooms::RoomNetwork::Of(*GetRuntime()) : nullptr;
    auto* client = network != nullptr ? network->Client() : nullptr;
    // An empty argument means there is no serialized record. It is dropped with a warning, as is a
    // call without a view or a room client.
    if (view == nullptr || client == nullptr || argument.empty()) {
        Engine::Log::Warning(std::string("PlayerRpcController: ") + method + " not sent (no room or no record)");
        return;
    }
    // The view id addresses the agent, so the call reaches the handlers registered on that agent's
    // view.
    client->RemoteCall(view->ViewId(), method, argument);
}

void PlayerRpcController::PlayerSendInputData(const GameInput::ActionInputData& record) {
    auto* player = playerController.Get();
    // The local path goes straight to the action controller and skips the sender and id checks,
    // which concern received calls only.
    if (isSinglePlayerMode) {
        if (player != nullptr)
            player->ActionStateController()->HandleInput(&record);
        return;
    }
    Send(RpcPlayerSendInputData, record.Serialize());
}

void PlayerRpcController::TriggerScannerArea(bool isActive, float timeout) {
    if (isSinglePlayerMode) {
        if (auto* player = playerController.Get())
            player->TriggerScannerArea(isActive, timeout);
        return;
    }
    Send(RpcTriggerScannerArea, Network::ActiveWarningSignActionData(isActive, timeout).Serialize());
}

void PlayerRpcController::ChangeCharacterEquipment(const Generic::NetworkBackend::PlayerEquipmentData& data) {
    auto* player = playerController.Get();
    if (isSinglePlayerMode) {
        if (player != nullptr)
            player->ChangeCharacterEquipment(data);
        return;
    }
    // The record needs the player's id, because receivers refuse a record that names somebody
    // else.
    if (player == nullptr)
        return;
    Network::InstantiatePlayerData record(player->PlayerID(), player->PlayerName(), data);
    auto* game = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    auto* equipment = game != nullptr ? game->GetEquipmentManager() : nullptr;
    // The amounts are worked out again for the new loadout, as its boosters may differ from those
    // announced at spawn. The temporary preset lives until the end of this statement. Without an
    // equipment manager the list stays empty and receivers set no amounts.
    if (equipment != nullptr)
        record.BoosterAmounts = PlayerGroupController::MyBoosterAmounts(equipment, equipment->CreatePreset(data).get());
    Send(RpcChangeCharacterEquipment, record.Serialize());
}

void PlayerRpcController::ActiveBoosterEffect(bool isActive, const Booster::BoosterType* type,
                                              Utilities::Guid boosterActionId) {
    if (isSinglePlayerMode) {
        auto* player = playerController.Get();
        // With no player set the effect still runs, but counts as not local.
        BoosterEffectActivate(isActive, type, boosterActionId, player != nullptr && player->IsLocalPlayer());
        return;
    }
    Send(RpcActiveBoosterEffect, Network::BoosterEffectActionData(isActive, type, boosterActionId).Serialize());
}

void PlayerRpcController::BoosterEffectActivate(bool isActive, const Booster::BoosterType* type,
                                                Utilities::Guid boosterActionId, bool isLocalPlayer) {
    // Both the single-player path and a received call end here. Listeners hear of the effect
    // before the booster controller acts, and they hear of it even when there is no gameplay or
    // booster controller.
    if (!BoosterEffectActivated.Empty())
        BoosterEffectActivated.Invoke(isActive, type, boosterActionId, isLocalPlayer);
    if (auto* gameplay = ::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>())
        if (auto* boosters = gameplay->GetBoosterController())
            boosters->ActiveBoosterEffect(isActive, type, boosterActionId, isLocalPlayer);
}

void PlayerRpcController::Receive(const RemoteCall& call) {
    if (IsReady()) {
        Apply(call);
        return;
    }
    // A call can arrive before Setup has run. It is kept for the release there, and the text is
    // the reason given when too many are waiting.
    held.Hold(call, "too many calls before the player is set up");
}

void PlayerRpcController::Refuse(const RemoteCall& call, const std::string& why) {
    held.Refuse(call, why);
}

void PlayerRpcController::Apply(const RemoteCall& call) {
    PlayerController* player = playerController.Get();
    if (player == nullptr)
        return;
    const bool fromOwnerOrMaster = call.senderOwnsView || call.senderIsMaster;
    if (call.method == RpcPlayerSendInputData) {
        auto record = GameInput::InputData::Deserialize<GameInput::ActionInputData>(call.argument);
        if (record == nullptr)
            return Refuse(call, "not an action record");
        // Arriving through this agent's view is not enough: the record must also name this agent's
        // player.
        if (record->ID != player->PlayerID())
            return Refuse(call, "the record names player \"" + record->ID + "\"");
        // The action type picks the rule. A Hit from an owner that is not the master is refused, a
        // Hit from the master passes, and an action outside the four passes from either of them.
        if (IsMasterOnlyAction(record->Type) ? !call.senderIsMaster : !fromOwnerOrMaster)
            return Refuse(call, "the sender may not send this action");
        player->ActionStateController()->HandleInput(record.get());
    } else if (call.method == RpcTriggerScannerArea) {
        // The sender is checked before the text is parsed, so a call from the wrong client is
        // refused without reading its argument.
        if (!call.senderIsMaster)
            return Refuse(call, "only the master client sends it");
        auto record = Network::ActiveWarningSignActionData::Read(call.argument);
        if (!record)
            return Refuse(call, "not an ActiveWarningSignActionData");
        player->TriggerScannerArea(record->IsActive, record->Timeout);
    } else if (call.method == RpcChangeCharacterEquipment) {
        if (!fromOwnerOrMaster)
            return Refuse(call, "only the owner or the master client sends it");
        auto record = Network::InstantiatePlayerData::Read(call.argument);
        if (!record)
            return Refuse(call, "not an InstantiatePlayerData");
        if (record->PlayerId != player->PlayerID())
            return Refuse(call, "the record names player \"" + record->PlayerId + "\"");
        // The amounts are set before the loadout changes, so the counts for its boosters are in
        // place when the change runs. Boosters missing from the list are not touched.
        for (const auto& amount : record->BoosterAmounts)
            player->SetOwnedBoosterAmount(amount.BoosterId, amount.Amount);
        player->ChangeCharacterEquipment(record->EquipmentData());
    } else if (call.method == RpcActiveBoosterEffect) {
        if (!call.senderIsMaster)
            return Refuse(call, "only the master client sends it");
        auto record = Network::BoosterEffectActionData::Read(call.argument);
        if (!record)
            return Refuse(call, "not a BoosterEffectActionData");
        // Whether the player is local is asked of this client's own player and is not part of the
        // record, so the same call can give different answers on different clients.
        BoosterEffectActivate(record->IsActive, record->Type.ToEnum(), record->BoosterActionId,
                              player->IsLocalPlayer());
    } else {
        Refuse(call, "unknown call");
    }
}

}  // namespace Korvel::Hushling::Players
