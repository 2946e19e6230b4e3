#pragma once

#include <cstddef>
#include <string>

#include "game/core/utilities/Guid.h"
#include "game/multiplayer/network/HeldRemoteCalls.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "platform/rooms/RoomTypes.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Booster {

class BaseBoosterObjectController;

// The remote calls of one booster agent: the early end of its use ("RpcDeactivateActionBooster") and the decoy's
// scanner warning sign ("RpcTriggerScannerArea"). Each runs on every client of the room (the sender at once) with
// one JSON record; in single player it is applied here at once. On receipt the text must be the call's own record
// and its sender the room's master or the view's owner; anything else is dropped and logged. Calls that arrive
// before the endpoint is wired are held and applied in arrival order by Init. Main thread only.
class BoosterRpcController final : public Engine::Component, public Platform::Rooms::INetworkInstantiateReceiver {
public:
    static constexpr const char* RpcDeactivateActionBooster = "RpcDeactivateActionBooster";
    static constexpr const char* RpcTriggerScannerArea = "RpcTriggerScannerArea";

    // Wires the endpoint (`view` null in single player); held calls are applied now, in order.
    void Init(BaseBoosterObjectController* boosterController, Gameplay::GameplayController* gameplayController,
              Platform::Rooms::NetworkViewComponent* view, bool isSinglePlayerMode);
    bool IsSetRpcCompleted() const { return isSetRpcCompleted; }

    void SendRpc(const char* rpcName, const std::string& argument);
    void DeactivateActionBooster(const Utilities::Guid& actionId);
    void TriggerScannerArea(bool isActive, float timeout);

    std::size_t PendingCallCount() const { return held.Size(); }
    int RefusedCallCount() const { return held.RefusedCount(); }

    void OnNetworkInstantiate(const Platform::Rooms::NetworkView& view) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Register();
    void Receive(const Platform::Rooms::RemoteCall& call);
    void Apply(const Platform::Rooms::RemoteCall& call);
    void Refuse(const Platform::Rooms::RemoteCall& call, const std::string& why);
    void ApplyDeactivate(const Utilities::Guid& actionId);
    Engine::Routine DecoyRpcTriggerScannerArea(bool isActive, float timeout);

    Engine::Ref<BaseBoosterObjectController> boosterController;
    Engine::Ref<Engine::Component> gameplayLiveness;
    Gameplay::GameplayController* gameplayController = nullptr;
    Engine::Ref<Platform::Rooms::NetworkViewComponent> networkView;
    bool isSinglePlayerMode = false;
    bool isSetRpcCompleted = false;
    bool isRegistered = false;
    Network::HeldRemoteCalls held{"BoosterRpcController", 64};
};

}  // namespace Korvel::Hushling::Booster
