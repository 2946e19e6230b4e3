/*
 * Runs a trace in the clue system for as long as a booster object lives. The action has the master
 * spawn the object, and when the object arrives through SetController it starts the trace and the
 * countdown. Ending the action asks the object's agent to go, and the object's destruction takes
 * the markers down. Both ids come from the spawn record, so starting and stopping name the same
 * trace.
 */
#include "game/stage/boosters/BloodlustController.h"

#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/clues/ClueController.h"
#include "platform/engine/ComponentRegistry.h"

namespace Korvel::Hushling::Booster {

HUSHLING_REGISTER_COMPONENT(BloodlustController, "Korvel.Hushling.Booster.BloodlustController")

Stage::ClueController* BloodlustController::GetController() {
    auto* gameplay = ::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>();
    return gameplay != nullptr ? gameplay->GetClueController() : nullptr;
}

std::string BloodlustController::OwnerId() const {
    const auto* data = BoosterObjectData();
    return data != nullptr ? data->OwnerId : std::string();
}

std::string BloodlustController::SourceId() const {
    const auto* data = BoosterObjectData();
    return data != nullptr ? data->ID.ToString() : std::string();
}

void BloodlustController::Activate(bool isMasterClient) {
    auto* clues = GetController();
    // Set even where TraceClue is not called: StopClue tests it, and the other clients have
    // markers to take down too.
    isTracing = true;
    if (isMasterClient && clues != nullptr)
        clues->TraceClue(OwnerId(), SourceId());
}

void BloodlustController::StopClue() {
    if (!isTracing)
        return;
    // Cleared first, so that OnDestroy after an explicit stop does nothing.
    isTracing = false;
    if (auto* clues = GetController())
        clues->DestroyTraceMarker(OwnerId(), SourceId());
}

const BoosterType& BloodlustActionController::Type() const {
    return BoosterType::Bloodlust;
}

void BloodlustActionController::Init() {
    // Every client runs Init for the use; without this test each of them would spawn an agent.
    if (!IsMasterClient())
        return;
    Network::InstantiateBoosterData data(boosterActionId, UserId(), boosterData->BoosterPrefabName(), "");
    InstantiateNetworkObject(data, UserPosition(), Engine::Quaternion::identity);
}

void BloodlustActionController::SetController(BaseBoosterObjectController* controller) {
    auto* bloodlust = dynamic_cast<BloodlustController*>(controller);
    if (bloodlust == nullptr)
        return;
    bloodlustController.Reset(bloodlust);
    // Stored before ActivateBooster, so that an early end has its endpoint from the moment the
    // countdown runs.
    if (auto* agent = bloodlust->BoosterAgent())
        rpcController.Reset(agent->GetBoosterRpcController());
    bloodlust->Activate(IsMasterClient());
    ActivateBooster();
    // The arrival of the object is enough for success; no hit or find is needed.
    isSuccess = true;
}

void BloodlustActionController::DeactivateBooster(bool isAutoDeactivate) {
    BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    if (auto* bloodlust = bloodlustController.Get())
        bloodlust->Deactivate();
}

}  // namespace Korvel::Hushling::Booster
