/*
 * Keeps match counters per role. The tracking calls do nothing unless the player is local, and
 * those for catches and boosters pick the record to raise from the role at that moment, so a
 * player who changes role leaves earlier counts where they were. Idle periods go straight to the
 * hider record without these checks.
 */
#include "game/players/stats/CharacterStatsTracker.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/players/agents/PlayerController.h"

namespace Korvel::Hushling::Players {

void HiderStats::SetIdleTime(std::int32_t seconds) {
    ++IdleCount;
    // Without this case the initial 0 would stay the lowest. Periods of 5, 3 and 8 seconds give a
    // highest of 8 and a lowest of 3.
    if (IdleCount == 1) {
        HighestIdleTime = LowestIdleTime = seconds;
        return;
    }
    if (seconds > HighestIdleTime)
        HighestIdleTime = seconds;
    if (seconds < LowestIdleTime)
        LowestIdleTime = seconds;
}

void CharacterStatsTracker::TrackHiderTransformCount() {
    if (playerController.IsLocalPlayer())
        hiderStats.IncreaseTransformCount();
}

void CharacterStatsTracker::TrackHiderObjectSelect(const std::string& hidingObjectId) {
    if (!playerController.IsLocalPlayer() || gameplayController == nullptr)
        return;
    auto state = gameplayController->CurrentStateType();
    // A later choice in the same phase replaces the earlier one.
    if (state == State::GameplayState::PreDay1)
        hiderStats.SetObjectSelectStart(hidingObjectId);
    else if (state == State::GameplayState::PreNight1)
        hiderStats.SetObjectSelectNight(hidingObjectId);
}

void CharacterStatsTracker::TrackSeekerCatchCount() {
    if (!playerController.IsLocalPlayer())
        return;
    // Anyone who is not a ghost counts as a seeker here.
    if (playerController.IsGhost())
        ghostStats.IncreaseAttackCount();
    else
        seekerStats.IncreaseAttackCount();
}

void CharacterStatsTracker::TrackSeekerCatchSuccessCount() {
    if (!playerController.IsLocalPlayer())
        return;
    if (playerController.IsGhost())
        ghostStats.IncreaseAttackSuccessCount();
    else
        seekerStats.IncreaseAttackSuccessCount();
}

void CharacterStatsTracker::TrackBoosterCount() {
    if (!playerController.IsLocalPlayer())
        return;
    // A player in none of the three roles counts nothing.
    if (playerController.IsHider())
        hiderStats.IncreaseBoosterCount();
    else if (playerController.IsSeeker())
        seekerStats.IncreaseBoosterCount();
    else if (playerController.IsGhost())
        ghostStats.IncreaseBoosterCount();
}

void CharacterStatsTracker::TrackBoosterSuccessCount() {
    if (!playerController.IsLocalPlayer())
        return;
    if (playerController.IsHider())
        hiderStats.IncreaseBoosterSuccessCount();
    else if (playerController.IsSeeker())
        seekerStats.IncreaseBoosterSuccessCount();
    else if (playerController.IsGhost())
        ghostStats.IncreaseBoosterSuccessCount();
}

// Applies to remote players too; zeroing IdleCount makes the next idle period the first again.
void CharacterStatsTracker::Reset() {
    seekerStats.Reset();
    ghostStats.Reset();
    hiderStats.Reset();
}

}  // namespace Korvel::Hushling::Players
