#include "game/stage/boosters/BaseBoosterObjectController.h"

#include "game/stage/boosters/BoosterAgentController.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Booster {

void BaseBoosterObjectController::Init(BoosterAgentController* agent, const Network::InstantiateBoosterData& data) {
    boosterAgent.Reset(agent);
    boosterObjectData = data;
}

Engine::Transform& BaseBoosterObjectController::AgentTransform() const {
    auto* agent = boosterAgent.Get();
    return agent != nullptr ? agent->transform() : transform();
}

bool BaseBoosterObjectController::IsLocalBooster() const {
    auto* agent = boosterAgent.Get();
    return agent != nullptr && agent->IsLocalBooster();
}

void BaseBoosterObjectController::Deactivate() {
    if (auto* agent = boosterAgent.Get())
        agent->DestroyBoosterAgent();
}

}  // namespace Korvel::Hushling::Booster
