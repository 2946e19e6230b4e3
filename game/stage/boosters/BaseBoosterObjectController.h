#pragma once

#include <optional>
#include <string>

#include "game/stage/boosters/BoosterNetworkData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Booster {

class BoosterAgentController;

// The visible part of one booster use: the component on the root of a booster object template (addressed by the
// booster's prefab name), built under the use's booster agent on every client. Its pose is the agent's.
class BaseBoosterObjectController : public Engine::Component {
public:
    // The agent calls it right after building the object.
    void Init(BoosterAgentController* agent, const Network::InstantiateBoosterData& data);

    BoosterAgentController* BoosterAgent() const { return boosterAgent.Get(); }
    // The spawn record; empty before Init.
    const Network::InstantiateBoosterData* BoosterObjectData() const {
        return boosterObjectData ? &*boosterObjectData : nullptr;
    }
    // The agent's transform (the object's own without an agent).
    Engine::Transform& AgentTransform() const;
    // Single player, or this client controls the agent's network view (the master for a room object).
    bool IsLocalBooster() const;

    // The pooled effects played where the object appears and where it goes.
    virtual std::string createVfxReferenceName() const { return ""; }
    virtual std::string destroyVfxReferenceName() const { return ""; }
    // Ends the object: its agent is destroyed on every client by the client that controls it.
    virtual void Deactivate();

private:
    Engine::Ref<BoosterAgentController> boosterAgent;
    std::optional<Network::InstantiateBoosterData> boosterObjectData;
};

}  // namespace Korvel::Hushling::Booster
