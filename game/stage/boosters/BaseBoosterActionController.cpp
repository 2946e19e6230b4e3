/*
 * Runs one used booster from activation to its end. ActivateBooster loads the duration,
 * UpdateLogic counts it down while the master client does the booster's work, and Deactivate
 * closes it once, whether time ran out or a caller ended it. Analytics for the local player go out
 * at both ends. InstantiateNetworkObject makes the booster's agent in the stage, through the room
 * in multiplayer and directly from the template otherwise. The player is held by reference and
 * checked on use, since it can vanish while the booster runs.
 */
#include "game/stage/boosters/BaseBoosterActionController.h"

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/navigation/NavMeshTypes.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomNetwork.h"

namespace Korvel::Hushling::Booster {

using ::Korvel::Utilities::SharedContext;

namespace {
// Prefers the mode controller of the given gameplay and falls back to the one of the shared game
// controller. The result can still be null, which callers must handle.
GameMode::GameModeController* Modes(Gameplay::GameplayController* gameplay) {
    if (gameplay != nullptr && gameplay->GetGameModeController() != nullptr)
        return gameplay->GetGameModeController();
    auto* game = SharedContext::Get<MainGame::GameController>();
    return game != nullptr ? game->GetGameModeController() : nullptr;
}
}  // namespace

// The user id is copied here, so it remains known after the player object is gone. The drop point
// is also looked up only once and stays unset when the player has no model.
BaseBoosterActionController::BaseBoosterActionController(const Utilities::Guid& actionId,
                                                         Gameplay::GameplayController* gameplayController,
                                                         Players::PlayerController* player,
                                                         std::shared_ptr<const GameData::BoosterData> boosterData)
    : gameplayController(gameplayController),
      playerController(player),
      boosterData(std::move(boosterData)),
      boosterActionId(actionId),
      userId(player != nullptr ? player->PlayerID() : std::string()) {
    if (player != nullptr && player->ModelController() != nullptr)
        dropPoint.Reset(player->ModelController()->DropPoint());
}

BaseBoosterActionController::~BaseBoosterActionController() = default;

// Without a mode controller this client counts as the master, so the booster's work still runs
// when there is no mode to ask.
bool BaseBoosterActionController::IsMasterClient() const {
    auto* modes = Modes(gameplayController);
    return modes == nullptr || modes->IsMasterClient();
}

bool BaseBoosterActionController::IsLocalUser() const {
    auto* player = playerController.Get();
    return player != nullptr && player->IsLocalPlayer();
}

// Falls back to the origin once the player is gone, so a result of zero does not prove that the
// player stands there.
Engine::Vector3 BaseBoosterActionController::UserPosition() const {
    auto* player = playerController.Get();
    return player != nullptr ? player->Position() : Engine::Vector3(0, 0, 0);
}

Engine::Quaternion BaseBoosterActionController::UserRotation() const {
    auto* player = playerController.Get();
    return player != nullptr ? Engine::Quaternion::Euler(player->Rotation().EulerAngles())
                             : Engine::Quaternion::identity;
}

// Starts the countdown; until then UpdateLogic has no time left and does nothing. Without booster
// data the duration is 0, so the countdown never starts and only a direct Deactivate call ends the
// booster.
void BaseBoosterActionController::ActivateBooster() {
    remainingBoosterTime = boosterData != nullptr ? boosterData->Duration : 0.0f;
    SendBoosterUseAnalyticsEvent();
}

void BaseBoosterActionController::UpdateLogic() {
    if (isPause || remainingBoosterTime <= 0 || isDeactivated)
        return;
    // Time runs down on every client, but only the master performs the work. The work comes before
    // the expiry check, so it also runs in the last frame: with 0.01 s left and a 0.016 s frame,
    // the time becomes -0.006, the work runs once more, and then the booster is deactivated.
    remainingBoosterTime -= Engine::Time::DeltaTime();
    if (IsMasterClient())
        BoosterActivating();
    // If the work above has already deactivated the booster, the time is 0 and this call returns
    // at once inside Deactivate.
    if (remainingBoosterTime <= 0)
        Deactivate(true);
}

void BaseBoosterActionController::InstantiateNetworkObject(const Network::InstantiateBoosterData& data,
                                                           const Engine::Vector3& position,
                                                           const Engine::Quaternion& rotation) {
    auto* modes = Modes(gameplayController);
    // In multiplayer the room creates the agent and the record travels with it as text. An empty
    // record counts as failure, and nothing is created then.
    if (modes != nullptr && modes->IsMultiPlayerMode()) {
        auto* network = Platform::Rooms::RoomNetwork::Current();
        auto* client = network != nullptr ? network->Client() : nullptr;
        const std::string json = data.Serialize();
        if (client == nullptr || json.empty()) {
            Engine::Log::Error("BaseBoosterActionController: no room or no spawn record; no booster agent for " +
                               boosterActionId.ToString());
            return;
        }
        // The template is allowed before the room is asked to create an object from it. A non-null
        // client implies a non-null network, so no further check is needed here.
        network->AllowTemplate(BoosterAgentController::AgentTemplateName);
        client->InstantiateRoomObject(BoosterAgentController::AgentTemplateName, {position.x, position.y, position.z},
                                      {rotation.x, rotation.y, rotation.z, rotation.w}, 0, json);
        return;
    }
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        return;
    std::string error;
    auto agentTemplate = runtime->Templates().Get(BoosterAgentController::AgentTemplateName, &error);
    if (!agentTemplate) {
        Engine::Log::Error("BaseBoosterActionController: no booster agent template: " + error);
        return;
    }
    // Outside multiplayer no room carries the record, so it is handed to the new agent directly.
    if (auto* made = Engine::Instantiate(*agentTemplate, position, rotation))
        if (auto* agent = made->GetComponent<BoosterAgentController>())
            agent->SetBoosterReference(data);
}

void BaseBoosterActionController::SendRpcToDeactivateBooster() {
    if (auto* rpc = rpcController.Get())
        rpc->DeactivateActionBooster(boosterActionId);
}

// Looks for a walkable place near the drop point, or near the user when there is no drop point,
// within tryDropRadius. If none is found, the user's own position is returned as it is, without
// being moved onto the navigation mesh.
Engine::Vector3 BaseBoosterActionController::CheckBoosterDropPoint() const {
    const Engine::Vector3 user = UserPosition();
    auto* point = dropPoint.Get();
    const Engine::Vector3 wanted = point != nullptr ? point->transform().position() : user;
    Platform::Navigation::NavMeshHit hit;
    // The runtime is tested first, so the navigation mesh is not queried when no runtime exists.
    if (Engine::Runtime::Current() != nullptr &&
        Platform::Navigation::NavMesh::SamplePosition(wanted, hit, tryDropRadius, Platform::Navigation::AllAreas))
        return hit.position;
    return user;
}

void BaseBoosterActionController::Deactivate(bool isAutoDeactivate) {
    if (isDeactivated)
        return;
    // Set before DeactivateBooster is called, so a nested or later Deactivate returns early and
    // the success count and end event are not repeated.
    isDeactivated = true;
    remainingBoosterTime = 0;
    DeactivateBooster(isAutoDeactivate);
}

void BaseBoosterActionController::DeactivateBooster(bool /*isAutoDeactivate*/) {
    // The success flag is read here and again in the end event, so it must have its final value
    // before Deactivate is called.
    if (isSuccess)
        if (auto* player = playerController.Get())
            player->StatsTracker().TrackBoosterSuccessCount();
    SendBoosterEndAnalyticsEvent();
}

void BaseBoosterActionController::SendBoosterUseAnalyticsEvent() {
    auto* player = playerController.Get();
    // Limited to the local player, so one use is not reported again by the other clients that run
    // the same booster.
    if (player == nullptr || !player->IsLocalPlayer() || boosterData == nullptr)
        return;
    auto* game = gameplayController != nullptr ? gameplayController->GetGameController() : nullptr;
    auto* equipment = game != nullptr ? game->GetEquipmentManager() : nullptr;
    int amount = 0;
    // The amount left is part of the event, so when it cannot be read an error is logged and no
    // use event is sent.
    if (equipment == nullptr || !equipment->TryGetEquipmentAmount(boosterData->ID, amount)) {
        Engine::Log::Error("Cannot get remaining amount of booster id : " + boosterData->ID);
        return;
    }
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendRegularMatchBoosterUse(
            {gameplayController->GetMatchId(),
             Character::PlayerTeamHelper::GetPlayerRole(player->CurrentPlayerTeam(), player->IsGhost()),
             boosterData->ID, amount});
}

void BaseBoosterActionController::SendBoosterEndAnalyticsEvent() {
    auto* player = playerController.Get();
    if (player == nullptr || !player->IsLocalPlayer() || boosterData == nullptr)
        return;
    // Unlike the use event, this one needs no equipment and is sent even without a gameplay
    // controller, with an empty match id.
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendRegularMatchBoosterEnd(
            {gameplayController != nullptr ? gameplayController->GetMatchId() : std::string(),
             Character::PlayerTeamHelper::GetPlayerRole(player->CurrentPlayerTeam(), player->IsGhost()),
             boosterData->ID, isSuccess});
}

}  // namespace Korvel::Hushling::Booster
