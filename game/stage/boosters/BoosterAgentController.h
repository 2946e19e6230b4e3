#pragma once

#include <optional>
#include <string>

#include "game/stage/boosters/BoosterNetworkData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Platform::Navigation {
class NavMeshAgent;
}
namespace Korvel::Platform::Rooms {
class NetworkViewComponent;
}

namespace Korvel::Hushling::Booster {

class BaseBoosterObjectController;
class BoosterRpcController;

// One booster use's networked agent, on every client: made from the template "Photon/Prefabs/Booster/BoosterAgent"
// by the master (a room object in a room match, a local copy in single player). When it starts it builds the
// kind's booster object under `boosterContianer` from its spawn record, hands it to the match's booster table and
// wires its remote calls. A record that cannot be read, or that names an address that is no booster object (or a
// sub-item that is no hiding-object prop), leaves the agent without an object (logged). Main thread only.
class BoosterAgentController final : public Engine::Component {
public:
    static constexpr const char* AgentTemplateName = "Photon/Prefabs/Booster/BoosterAgent";

    // Editor fields: boosterContianer, navMeshAgent, rpcController (object paths).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> boosterContianer;
    Engine::Ref<Platform::Navigation::NavMeshAgent> navMeshAgent;
    Engine::Ref<BoosterRpcController> rpcController;

    // Single player: the spawn record, given right after the copy is made.
    void SetBoosterReference(const Network::InstantiateBoosterData& data) { boosterObjectData = data; }

    Platform::Rooms::NetworkViewComponent* PhotonView() const;
    Platform::Navigation::NavMeshAgent* NavMeshAgent() const { return navMeshAgent.Get(); }
    BoosterRpcController* GetBoosterRpcController() const { return rpcController.Get(); }
    // The built booster object, null until set up.
    BaseBoosterObjectController* BoosterObject() const { return boosterController.Get(); }
    // Single player, or this client controls the network view (the current master for a room object).
    bool IsLocalBooster() const;
    bool IsSinglePlayerMode() const { return isSinglePlayerMode; }
    bool IsSetupFinished() const { return isSetupFinished; }
    bool IsSetupFailed() const { return isSetupFailed; }

    // Where IsLocalBooster: every copy goes (the local copy alone outside a room), from the next frame on.
    // Elsewhere nothing.
    void DestroyBoosterAgent();

    // Whether `address` names a booster object and `subItem` (when not empty) a hiding-object prop.
    static bool IsKnownBoosterAddress(const std::string& address);
    static bool IsKnownSubItemAddress(const std::string& subItem);

protected:
    void Start() override;

private:
    Engine::Task<> Init();
    Engine::Task<> SetupBooster();
    void SetupRPC();
    void Fail(const std::string& why);
    void DestroyNow();

    Engine::Ref<BaseBoosterObjectController> boosterController;
    std::optional<Network::InstantiateBoosterData> boosterObjectData;
    bool isSinglePlayerMode = false;
    bool isSetupFinished = false;
    bool isSetupFailed = false;
    bool isDestroyQueued = false;
};

}  // namespace Korvel::Hushling::Booster
