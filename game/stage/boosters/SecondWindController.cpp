/*
 * Two halves work together here: the action controller reads the injured speed rate, instantiates
 * the networked object on the master client and, once that object is handed back through
 * SetController, gives it the user and starts the teleport. The object controller draws a point,
 * snaps it to the navigation mesh and runs a coroutine that moves the player, waits for arrival
 * and then changes the player's status. The user has to be set before the teleport starts, because
 * without a local player nothing happens. Destroying the object resets the status.
 */
#include "game/stage/boosters/SecondWindController.h"

#include <random>

#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/NavigationWorld.h"

namespace Korvel::Hushling::Booster {

HUSHLING_REGISTER_COMPONENT(SecondWindController, "Korvel.Hushling.Booster.SecondWindController")

void SecondWindController::Fields(Engine::FieldVisitor& visitor) {
    visitor("tryTeleportBufferRadius", tryTeleportBufferRadius);
    visitor("TopCornerPos", TopCornerPos);
    visitor("BottomCornerPos", BottomCornerPos);
}

void SecondWindController::SetUser(Players::PlayerController* player, float rate) {
    playerController.Reset(player);
    injuredSpeedRate = rate;
}

void SecondWindController::Activate(Players::PlayerController* player, float rate) {
    SetUser(player, rate);
    RandomTeleportDestinaton();
}

// The corners are opposite ends, not a sorted minimum and maximum: with the defaults x is drawn
// between 10 and -50 and z between -10 and 30. The height is 0, so the mesh has to lie within the
// sampling radius of that plane.
Engine::Vector3 SecondWindController::RandomCornerPoint() const {
    const float x = Engine::Random::Range(TopCornerPos.x, BottomCornerPos.x);
    const float z = Engine::Random::Range(TopCornerPos.z, BottomCornerPos.z);
    return {x, 0, z};
}

void SecondWindController::RandomTeleportDestinaton() {
    auto* player = playerController.Get();
    if (player == nullptr || !player->IsLocalPlayer())
        return;
    // One draw and no second try: if no mesh lies within the radius (10 by default) the coroutine
    // is not started, so neither the move nor the status change takes place.
    Platform::Navigation::NavMeshHit hit;
    if (!Platform::Navigation::NavMesh::SamplePosition(RandomCornerPoint(), hit, tryTeleportBufferRadius,
                                                        Platform::Navigation::AllAreas))
        return;
    StartCoroutine(Teleport(hit.position));
}

Engine::Routine SecondWindController::Teleport(Engine::Vector3 destination) {
    if (auto* player = playerController.Get())
        player->TeleportPlayer(destination);
    // The user may be held back from the exact point (a collider, the mesh): the speed factor applies after a
    // bounded wait all the same.
    Engine::NextFrame moved;
    co_await moved;
    const float deadline = Engine::Time::time() + teleportWaitLimit;
    // The player is fetched anew at each check, so one that disappears during the wait ends it. A
    // wait that begins at time 12.0 ends by the first check at or after 13.0.
    Engine::WaitUntil arrived{[this, destination, deadline] {
        auto* player = playerController.Get();
        return player == nullptr || player->Position() == destination || Engine::Time::time() >= deadline;
    }};
    co_await arrived;
    // Also set when the wait ran out or the player is gone: it tells that the routine got through,
    // not that the destination was reached.
    hasTeleported = true;
    if (auto* player = playerController.Get())
        if (auto* status = player->GetStatusController()) {
            status->SetImmortal(false);
            status->SetInjuredSpeedMultiplier(injuredSpeedRate);
        }
}

void SecondWindController::OnDestroy() {
    if (auto* player = playerController.Get())
        if (auto* status = player->GetStatusController())
            status->ResetStatusCondition();
    BaseBoosterObjectController::OnDestroy();
}

const BoosterType& SecondWindActionController::Type() const {
    return BoosterType::SecondWind;
}

void SecondWindActionController::LoadActionConfig() {
    if (auto* data = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>())
        injuredSpeedRate = data->GetActionConfigData().InjuredSpeedRate;
}

void SecondWindActionController::Init() {
    // Loaded before the object can arrive, since SetController passes the rate on; without a data
    // manager the rate stays at its default of 1.
    LoadActionConfig();
    if (IsMasterClient())
        InstantiateSecondWind();
}

void SecondWindActionController::InstantiateSecondWind() {
    Network::InstantiateBoosterData data(boosterActionId, UserId(), boosterData->BoosterPrefabName(), "");
    InstantiateNetworkObject(data, UserPosition(), Engine::Quaternion::identity);
}

void SecondWindActionController::SetController(BaseBoosterObjectController* controller) {
    auto* secondWind = dynamic_cast<SecondWindController*>(controller);
    if (secondWind == nullptr)
        return;
    secondWindController.Reset(secondWind);
    secondWind->SetUser(Player(), injuredSpeedRate);
    secondWind->RandomTeleportDestinaton();
    ActivateBooster();
    SetBoosterSuccess();
}

void SecondWindActionController::DeactivateBooster(bool isAutoDeactivate) {
    BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    if (auto* secondWind = secondWindController.Get())
        secondWind->Deactivate();
}

}  // namespace Korvel::Hushling::Booster
