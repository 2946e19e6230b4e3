#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayResultObjective;
}

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Stage {

// The spawn points of a stage, per team: each point is handed out once between refills (at Init and whenever
// the match result is announced), in list order. Every client places the same players in the same order, so
// all of them book the same points. Main thread only.
class SpawnPointController final : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> seekerSpawnPoints;
    std::vector<Engine::Ref<Engine::GameObject>> hiderSpawnPoints;

    void Fields(Engine::FieldVisitor& visitor) override;

    // Takes the gameplay controller from the shared context, refills at every result, fills the queues.
    void Init();
    void SetupSpawnPoint();
    // Hiders take the next hider point, seekers the next seeker point; other teams are refused (false). When the
    // team's points are all taken (more players than points, or a player placed twice), its points are reused in
    // list order, with a warning; false only when the team has no point at all.
    bool SetPlayerToSpawnPoint(Players::PlayerController* player, Team::PlayerTeam team);
    // Back to the booked point's position (not its rotation), except in the Result state.
    void RespawnPlayer(Players::PlayerController* player);
    void OnStateResult(const std::string& stageId, const Gameplay::GameplayResultObjective& result);

    bool IsInitialized() const { return isInitialized; }
    size_t FreeSeekerPoints() const { return currentSeekerSpawnPoints.size(); }
    size_t FreeHiderPoints() const { return currentHiderSpawnPoints.size(); }
    size_t BookedCount() const { return currentSpawnBooked.size(); }
    // The point booked for a player, nullptr when none.
    Engine::GameObject* BookedPoint(const std::string& playerId) const;

protected:
    void OnDestroy() override;

private:
    void Unsubscribe();

    std::deque<Engine::Ref<Engine::GameObject>> currentSeekerSpawnPoints;
    std::deque<Engine::Ref<Engine::GameObject>> currentHiderSpawnPoints;
    std::map<std::string, Engine::Ref<Engine::GameObject>> currentSpawnBooked;
    int seekerReuse = 0;
    int hiderReuse = 0;
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    bool isInitialized = false;
};

}  // namespace Korvel::Hushling::Stage
