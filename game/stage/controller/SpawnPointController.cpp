/*
 * Hands out spawn points from one queue per team and remembers under each player id which point
 * was given. Init binds the gameplay controller and fills the queues from the editor lists;
 * SetPlayerToSpawnPoint then takes points from the front and books them, and RespawnPlayer reads
 * the booking back. A match result refills the queues and drops the bookings, so players must be
 * placed again before a respawn can move them.
 */
#include "game/stage/controller/SpawnPointController.h"

#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/players/agents/PlayerController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(SpawnPointController, "Korvel.Hushling.Stage.SpawnPointController")

void SpawnPointController::Fields(Engine::FieldVisitor& visitor) {
    visitor("seekerSpawnPoints", seekerSpawnPoints);
    visitor("hiderSpawnPoints", hiderSpawnPoints);
}

void SpawnPointController::Init() {
    // Dropping the earlier subscription first lets Init run again without one result being handled
    // twice.
    Unsubscribe();
    gameplayController.Reset(::Korvel::Utilities::SharedContext::Get<Gameplay::GameplayController>());
    if (gameplayController)
        gameplayController->OnResultState.Subscribe(this, &SpawnPointController::OnStateResult);
    SetupSpawnPoint();
    isInitialized = true;
}

void SpawnPointController::SetupSpawnPoint() {
    // The editor lists are only read here: they are the source of each refill and also the pool
    // for reused points.
    currentSpawnBooked.clear();
    currentSeekerSpawnPoints.clear();
    currentHiderSpawnPoints.clear();
    seekerReuse = 0;
    hiderReuse = 0;
    for (const auto& point : seekerSpawnPoints)
        currentSeekerSpawnPoints.push_back(point);
    for (const auto& point : hiderSpawnPoints)
        currentHiderSpawnPoints.push_back(point);
}

bool SpawnPointController::SetPlayerToSpawnPoint(Players::PlayerController* player, Team::PlayerTeam team) {
    if (player == nullptr)
        return false;
    std::deque<Engine::Ref<Engine::GameObject>>* queue = nullptr;
    const std::vector<Engine::Ref<Engine::GameObject>>* list = nullptr;
    int* reuse = nullptr;
    if (team == Team::PlayerTeam::Hider) {
        queue = &currentHiderSpawnPoints;
        list = &hiderSpawnPoints;
        reuse = &hiderReuse;
    } else if (team == Team::PlayerTeam::Seeker) {
        queue = &currentSeekerSpawnPoints;
        list = &seekerSpawnPoints;
        reuse = &seekerReuse;
    } else {
        return false;
    }
    const char* teamName = team == Team::PlayerTeam::Hider ? "hider" : "seeker";
    // A second placement is only warned about: it uses up another point and overwrites the
    // booking, and the earlier point does not go back into the queue.
    if (currentSpawnBooked.count(player->PlayerId()) != 0)
        Engine::Log::Warning("[SpawnPointController] " + player->PlayerId() + " is placed again before a refill");
    Engine::Ref<Engine::GameObject> point;
    if (!queue->empty()) {
        point = queue->front();
        queue->pop_front();
    } else if (!list->empty()) {
        // The counter wraps at the list size. With 3 points, placements four to seven find the
        // queue empty and take indexes 0, 1, 2 and 0.
        point = (*list)[static_cast<size_t>(*reuse) % list->size()];
        ++*reuse;
        Engine::Log::Warning(std::string("[SpawnPointController] ") + transform().GetPath() + " : no free " + teamName +
                             " point for " + player->PlayerId() + ", a taken one is reused");
    }
    // Reached with an empty list as well as with a reference whose object is gone; nothing is
    // booked in either case.
    if (!point) {
        Engine::Log::Error(std::string("[SpawnPointController] ") + transform().GetPath() + " has no " + teamName +
                           " point for " + player->PlayerId());
        return false;
    }
    currentSpawnBooked[player->PlayerId()] = point;
    player->SetPositionAndRotation(point->transform().position(), point->transform().rotation());
    return true;
}

void SpawnPointController::RespawnPlayer(Players::PlayerController* player) {
    if (player == nullptr)
        return;
    if (gameplayController && gameplayController->CurrentStateType() == State::GameplayState::Result)
        return;
    auto it = currentSpawnBooked.find(player->PlayerId());
    // Without a booking, or once the booked point is gone, the player stays where he is.
    if (it == currentSpawnBooked.end() || !it->second)
        return;
    player->SetPosition(it->second->transform().position());
}

void SpawnPointController::OnStateResult(const std::string& /*stageId*/,
                                         const Gameplay::GameplayResultObjective& /*result*/) {
    SetupSpawnPoint();
}

Engine::GameObject* SpawnPointController::BookedPoint(const std::string& playerId) const {
    auto it = currentSpawnBooked.find(playerId);
    return it == currentSpawnBooked.end() ? nullptr : it->second.Get();
}

void SpawnPointController::Unsubscribe() {
    if (gameplayController)
        gameplayController->OnResultState.Unsubscribe(this, &SpawnPointController::OnStateResult);
    gameplayController.Reset();
}

void SpawnPointController::OnDestroy() {
    Unsubscribe();
}

}  // namespace Korvel::Hushling::Stage
