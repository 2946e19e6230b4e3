#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/core/utilities/Guid.h"
#include "game/multiplayer/network/HeldRemoteCalls.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "platform/rooms/RoomTypes.h"

namespace Korvel::Hushling::Booster {
class BoosterType;
}
namespace Korvel::Hushling::GameInput {
class ActionInputData;
}

namespace Korvel::Hushling::Players {

class PlayerController;

// The remote calls of one player agent. Each operation runs the call of the same name on every client of the room
// (the sender at once, before it returns; the others on arrival) with one JSON string; in single player it is
// applied here at once without the JSON. On receipt the text must be the call's own record and the stamped sender
// must hold the call's role: "RpcTriggerScannerArea" and "RpcActiveBoosterEffect" the room's master;
// "RpcChangeCharacterEquipment" the agent's owner or the master; "RpcPlayerSendInputData" the master for Hit,
// Dead, Respawn and Revive and the owner or the master for the other actions, whose player id must be the agent's.
// Anything else is dropped and logged with the call and the sender. Calls that arrive before the agent's player
// is set up are held and applied in arrival order once Setup wires it. Main thread only.
class PlayerRpcController final : public Engine::Component, public Platform::Rooms::INetworkInstantiateReceiver {
public:
    static constexpr const char* RpcPlayerSendInputData = "RpcPlayerSendInputData";
    static constexpr const char* RpcTriggerScannerArea = "RpcTriggerScannerArea";
    static constexpr const char* RpcChangeCharacterEquipment = "RpcChangeCharacterEquipment";
    static constexpr const char* RpcActiveBoosterEffect = "RpcActiveBoosterEffect";

    // The booster effects of this player as this client applies them: on or off, the kind, the booster use, and
    // whether the player is this client's own. The booster rules subscribe.
    Engine::Event<bool, const Booster::BoosterType*, Utilities::Guid, bool> BoosterEffectActivated;

    // Wires the endpoint to its player; held calls are applied now, in order. `view` is null in single player.
    void Setup(PlayerController* player, Platform::Rooms::NetworkViewComponent* view, bool isSinglePlayerMode);
    bool IsReady() const { return playerController.Get() != nullptr; }

    void PlayerSendInputData(const GameInput::ActionInputData& record);
    void TriggerScannerArea(bool isActive, float timeout);
    void ChangeCharacterEquipment(const Generic::NetworkBackend::PlayerEquipmentData& data);
    void ActiveBoosterEffect(bool isActive, const Booster::BoosterType* type, Utilities::Guid boosterActionId);

    // Calls held: arrived before the player was wired.
    size_t PendingCallCount() const { return held.Size(); }
    // Calls dropped on receipt (unreadable or refused by the authority rule).
    int RefusedCallCount() const { return held.RefusedCount(); }

    // The room service built the agent and set its view: the calls are received from now on.
    void OnNetworkInstantiate(const Platform::Rooms::NetworkView& view) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Register();
    void Receive(const Platform::Rooms::RemoteCall& call);
    void Apply(const Platform::Rooms::RemoteCall& call);
    void Refuse(const Platform::Rooms::RemoteCall& call, const std::string& why);
    void Send(const char* method, const std::string& argument);
    void BoosterEffectActivate(bool isActive, const Booster::BoosterType* type, Utilities::Guid boosterActionId,
                               bool isLocalPlayer);

    Engine::Ref<PlayerController> playerController;
    Engine::Ref<Platform::Rooms::NetworkViewComponent> networkView;
    bool isSinglePlayerMode = false;
    bool isRegistered = false;
    Network::HeldRemoteCalls held{"PlayerRpcController", 256};
};

}  // namespace Korvel::Hushling::Players
