#pragma once

#include <string>

#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::Team {
class TeamController;
}

namespace Korvel::Hushling::Players {

// A match player as the match root sees it: its id, whether it is this client's own, and its team as the team
// rules give it. This form is the stand-in the match flow needs until the player agents exist: it has no
// character, no input and no movement. Owned by the PlayerGroupController. Main thread only.
class PlayerController {
public:
    // `teams` may be null (every team query answers None) and must outlive the player.
    PlayerController(std::string playerId, bool isLocal, const Team::TeamController* teams)
        : playerId(std::move(playerId)), isLocal(isLocal), teamController(teams) {}

    const std::string& PlayerId() const { return playerId; }
    bool IsLocalPlayer() const { return isLocal; }
    Team::PlayerTeam CurrentPlayerTeam() const;
    // A seeker of the start: on the seeker team and still on its first team (a caught hider is a ghost).
    bool IsSeeker() const;
    bool IsGhost() const;

    // Work of the match frame and physics step; counted so the match's dispatch can be observed.
    void UpdateLogic() { ++updateCount; }
    void FixedUpdateLogic() { ++fixedUpdateCount; }
    int UpdateCount() const { return updateCount; }
    int FixedUpdateCount() const { return fixedUpdateCount; }

    // Where the player stands in the stage (world space); the spawn points set it.
    const Engine::Vector3& Position() const { return position; }
    const Engine::Quaternion& Rotation() const { return rotation; }
    void SetPosition(const Engine::Vector3& value) { position = value; }
    void SetPositionAndRotation(const Engine::Vector3& world, const Engine::Quaternion& worldRotation) {
        position = world;
        rotation = worldRotation;
    }

private:
    std::string playerId;
    bool isLocal = false;
    const Team::TeamController* teamController = nullptr;
    int updateCount = 0;
    int fixedUpdateCount = 0;
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::identity;
};

}  // namespace Korvel::Hushling::Players
