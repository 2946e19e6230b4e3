#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Players {

class PlayerController;

struct SeekerStats {
    std::int32_t AttackCount = 0;
    std::int32_t AttackSuccessCount = 0;
    std::int32_t BoosterCount = 0;
    std::int32_t BoosterSuccessCount = 0;

    void IncreaseAttackCount() { ++AttackCount; }
    void IncreaseAttackSuccessCount() { ++AttackSuccessCount; }
    void IncreaseBoosterCount() { ++BoosterCount; }
    void IncreaseBoosterSuccessCount() { ++BoosterSuccessCount; }
    void Reset() { *this = SeekerStats(); }
};

struct GhostStats : SeekerStats {
    void Reset() { *this = GhostStats(); }
};

struct HiderStats {
    std::int32_t PlayerRoleChangeCount = 0;
    std::string ObjectSelectStart;
    std::string ObjectSelectNight;
    std::int32_t TransformCount = 0;
    std::int32_t IdleCount = 0;
    std::int32_t HighestIdleTime = 0;  // whole seconds
    // Whole seconds; 0 while no idle period was recorded, else the shortest one.
    std::int32_t LowestIdleTime = 0;
    std::int32_t BoosterCount = 0;
    std::int32_t BoosterSuccessCount = 0;

    void IncreasePlayerRoleChangeCount() { ++PlayerRoleChangeCount; }
    void IncreaseTransformCount() { ++TransformCount; }
    void IncreaseBoosterCount() { ++BoosterCount; }
    void IncreaseBoosterSuccessCount() { ++BoosterSuccessCount; }
    void SetObjectSelectStart(const std::string& id) { ObjectSelectStart = id; }
    void SetObjectSelectNight(const std::string& id) { ObjectSelectNight = id; }
    // The first period sets both the highest and the lowest; later ones widen them.
    void SetIdleTime(std::int32_t seconds);
    void SetDefaultValue() {
        ObjectSelectStart.clear();
        ObjectSelectNight.clear();
    }
    void Reset() { *this = HiderStats(); }
};

// What one player did in the match, per role, for the match-end events. The counting operations count only for
// this client's own player; role changes and idle periods are recorded for every player. Owned by its player.
class CharacterStatsTracker {
public:
    // `player` owns the tracker; `gameplayController` may be null (no selection is then in a counted state).
    CharacterStatsTracker(const PlayerController& player, const Gameplay::GameplayController* gameplayController)
        : playerController(player), gameplayController(gameplayController) {}

    SeekerStats GetSeekerStats() const { return seekerStats; }
    GhostStats GetGhostStats() const { return ghostStats; }
    HiderStats GetHiderStats() const { return hiderStats; }
    HiderStats& Hider() { return hiderStats; }

    void TrackHiderTransformCount();
    // Kept as the start prop in PreDay1 and as the night prop in PreNight1; ignored in other states.
    void TrackHiderObjectSelect(const std::string& hidingObjectId);
    void TrackSeekerCatchCount();
    void TrackSeekerCatchSuccessCount();
    void TrackBoosterCount();
    void TrackBoosterSuccessCount();
    void Reset();

private:
    const PlayerController& playerController;
    const Gameplay::GameplayController* gameplayController;
    SeekerStats seekerStats;
    GhostStats ghostStats;
    HiderStats hiderStats;
};

}  // namespace Korvel::Hushling::Players
