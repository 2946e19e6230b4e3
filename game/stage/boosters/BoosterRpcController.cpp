/*
 * Passes a booster agent's calls to its object and to the match's booster table. In single player
 * a call acts here directly; otherwise it is written as a JSON record, sent through the room
 * client and comes back in through Receive. Receive holds calls until Init has supplied the object
 * and the match, then Apply checks the sender, reads the record and acts. Awake,
 * OnNetworkInstantiate and Init all try to register the handlers, and the first that finds a
 * network view does it.
 */
#include "game/stage/boosters/BoosterRpcController.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/DecoyController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Booster {

using Platform::Rooms::RemoteCall;

HUSHLING_REGISTER_COMPONENT(BoosterRpcController, "Korvel.Hushling.Booster.BoosterRpcController")

namespace {
// A peer cannot make this client keep more than this many calls for an agent that is not wired yet.
}  // namespace

void BoosterRpcController::Awake() {
    Register();
}

void BoosterRpcController::OnNetworkInstantiate(const Platform::Rooms::NetworkView& /*view*/) {
    Register();
}

void BoosterRpcController::OnDestroy() {
    // Held calls go first, so none can be applied to a component that is being destroyed; the
    // handlers capture this and are taken off the view as well.
    held.Clear();
    if (auto* view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>())
        for (const char* method : {RpcDeactivateActionBooster, RpcTriggerScannerArea})
            view->UnregisterRemoteCall(method);
}

void BoosterRpcController::Register() {
    if (isRegistered)
        return;
    // Returning here before isRegistered is set keeps the attempt open for a later caller, in case
    // the view is not there yet in Awake.
    auto* view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>();
    if (view == nullptr)
        return;
    isRegistered = true;
    // The handlers live in the view, on this object: they end with it.
    for (const char* method : {RpcDeactivateActionBooster, RpcTriggerScannerArea})
        view->RegisterRemoteCall(method, [this](const RemoteCall& call) { Receive(call); });
}

void BoosterRpcController::Init(BaseBoosterObjectController* object, Gameplay::GameplayController* gameplay,
                                Platform::Rooms::NetworkViewComponent* view, bool singlePlayer) {
    boosterController.Reset(object);
    gameplayController = gameplay;
    gameplayLiveness.Reset(gameplay);
    networkView.Reset(view);
    isSinglePlayerMode = singlePlayer;
    // Set after the references and before the release: Receive and the waiting coroutine take it
    // as proof that Apply has everything it reads.
    isSetRpcCompleted = true;
    Register();
    held.Release([this](const RemoteCall& call) { Apply(call); }, [this] { return !IsDestroyed(); });
}

void BoosterRpcController::SendRpc(const char* rpcName, const std::string& argument) {
    // Falls back to the view on this object, which covers a send before Init.
    auto* view = networkView.Get();
    if (view == nullptr)
        view = gameObject()->GetComponent<Platform::Rooms::NetworkViewComponent>();
    auto* network = GetRuntime() != nullptr ? &Platform::Rooms::RoomNetwork::Of(*GetRuntime()) : nullptr;
    auto* client = network != nullptr ? network->Client() : nullptr;
    if (view == nullptr || client == nullptr || argument.empty()) {
        Engine::Log::Warning(std::string("BoosterRpcController: ") + rpcName + " not sent (no room or no record)");
        return;
    }
    client->RemoteCall(view->ViewId(), rpcName, argument);
}

void BoosterRpcController::ApplyDeactivate(const Utilities::Guid& actionId) {
    // gameplayController is a raw pointer that stays set after the match object dies, so the
    // liveness reference is tested before it is followed.
    if (gameplayController == nullptr || !gameplayLiveness)
        return;
    if (auto* boosters = gameplayController->GetBoosterController())
        boosters->DeactivateBooster(actionId);
}

void BoosterRpcController::DeactivateActionBooster(const Utilities::Guid& actionId) {
    if (isSinglePlayerMode) {
        ApplyDeactivate(actionId);
        return;
    }
    SendRpc(RpcDeactivateActionBooster, Network::DeactivateBoosterActionData(actionId).Serialize());
}

void BoosterRpcController::TriggerScannerArea(bool isActive, float timeout) {
    if (isSinglePlayerMode) {
        StartCoroutine(DecoyRpcTriggerScannerArea(isActive, timeout));
        return;
    }
    SendRpc(RpcTriggerScannerArea, Network::ActiveWarningSignActionData(isActive, timeout).Serialize());
}

Engine::Routine BoosterRpcController::DecoyRpcTriggerScannerArea(bool isActive, float timeout) {
    // boosterController is empty until Init, and a decoy cast before that would find nothing.
    Engine::WaitUntil arrived{[this] { return isSetRpcCompleted; }};
    co_await arrived;
    if (auto* decoy = dynamic_cast<DecoyController*>(boosterController.Get()))
        decoy->TriggerScannerArea(isActive, timeout);
}

void BoosterRpcController::Receive(const RemoteCall& call) {
    if (isSetRpcCompleted) {
        Apply(call);
        return;
    }
    held.Hold(call, "too many calls before the agent is set up");
}

void BoosterRpcController::Refuse(const RemoteCall& call, const std::string& why) {
    held.Refuse(call, why);
}

void BoosterRpcController::Apply(const RemoteCall& call) {
    // The sender is checked before the text is parsed. Being the owner or the master is enough; a
    // call is refused when both flags are false, even if its record is well formed.
    if (!call.senderOwnsView && !call.senderIsMaster)
        return Refuse(call, "only the master client or the owner sends it");
    if (call.method == RpcDeactivateActionBooster) {
        auto record = Network::DeactivateBoosterActionData::Read(call.argument);
        if (!record)
            return Refuse(call, "not a DeactivateBoosterActionData");
        ApplyDeactivate(record->BoosterActionId);
    } else if (call.method == RpcTriggerScannerArea) {
        auto record = Network::ActiveWarningSignActionData::Read(call.argument);
        if (!record)
            return Refuse(call, "not an ActiveWarningSignActionData");
        // For an object that is no decoy, or one already gone, the cast gives null and the call
        // passes without effect.
        if (auto* decoy = dynamic_cast<DecoyController*>(boosterController.Get()))
            decoy->TriggerScannerArea(record->IsActive, record->Timeout);
    } else {
        Refuse(call, "unknown call");
    }
}

}  // namespace Korvel::Hushling::Booster
