#pragma once

#include <optional>
#include <string>

#include "game/stage/boosters/BoosterNetworkData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Booster {

class BoosterAgentController;

// The visible part of one booster use: the component on the root of a booster object template (addressed by the
// booster's prefab name), built under the use's booster agent on every client. Its pose is the agent's. Before its
// first frame it plays its creation effect where it stands, and when it is destroyed its destruction effect where it
// stood. Kinds that override Start or OnDestroy call this class's own.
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

    // Plays the pooled effect `name` at the world `position` on `layer`: a copy rented from the match's booster
    // effect loader. The shared routine helper waits for the load, so the effect outlives the object that asked for
    // it. An empty name, no running match (or one that ends during the load) or a failed load plays nothing.
    // `nextFrame` rents the copy a frame later at the earliest (an object that is being destroyed may be going with
    // its whole scene).
    static void InstantiateParticle(const std::string& name, const Engine::Vector3& position, int layer,
                                    bool nextFrame = false);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Ref<BoosterAgentController> boosterAgent;
    std::optional<Network::InstantiateBoosterData> boosterObjectData;
};

}  // namespace Korvel::Hushling::Booster
