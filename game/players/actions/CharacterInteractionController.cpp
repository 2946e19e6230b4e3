#include "game/players/actions/CharacterInteractionController.h"

#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/animation/CharacterAnimationController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Players {

bool CharacterInteractionController::CanTrans() const {
    return playerController.IsHider() && !isDying;
}
bool CharacterInteractionController::CanSelect() const {
    return playerController.IsHider() && !isDying;
}
bool CharacterInteractionController::CanCatch() const {
    return (playerController.IsSeeker() || playerController.IsGhost()) && !isDying;
}
bool CharacterInteractionController::CanHit() const {
    return playerController.IsHider() && !isDying;
}
bool CharacterInteractionController::CanBoost() const {
    return playerController.CurrentPlayerTeam() != Team::PlayerTeam::None && !isDying;
}
bool CharacterInteractionController::CanRevive() const {
    return playerController.IsGhost() && !isDying;
}

void CharacterInteractionController::Begin() {
    isInteracting = true;
    completeNextFrame = true;
    beginFrame = Engine::Time::FrameCount();
}

void CharacterInteractionController::Trans(bool /*isHidingObject*/, bool /*isStartDelay*/) {
    playerController.StatsTracker().TrackHiderTransformCount();
    Begin();
}
void CharacterInteractionController::SelectHidingObject(const std::string& hidingObjectId, bool /*isAutoSelect*/) {
    playerController.StatsTracker().TrackHiderObjectSelect(hidingObjectId);
    Begin();
}
// Every client swings, so every copy of the scene holds the catcher's hit box or bullets; only the room's
// master reads them to decide who was hit.
void CharacterInteractionController::Catch() {
    if (auto* collision = playerController.CollisionController())
        collision->ActivateHitbox();
    if (auto* animation = playerController.AnimationController())
        animation->PlayCatch();
    playerController.StatsTracker().TrackSeekerCatchCount();
    Begin();
}
// Taking a hit leaves the player free to answer it (a second wind's boost).
void CharacterInteractionController::Hit(const std::string& /*killerId*/) {
    completeNextFrame = true;
    beginFrame = Engine::Time::FrameCount();
}
void CharacterInteractionController::Dead(const std::string& /*killerId*/) {
    isDying = true;
    isInteracting = false;
    completeNextFrame = false;
}
void CharacterInteractionController::Respawn() {
    isDying = false;
    Begin();
}
void CharacterInteractionController::Boost(const std::string& /*boosterId*/, const Utilities::Guid& /*actionId*/) {
    playerController.StatsTracker().TrackBoosterCount();
    Begin();
}
void CharacterInteractionController::Revive() {
    Begin();
}

void CharacterInteractionController::ActionComplete() {
    isInteracting = false;
    completeNextFrame = false;
    if (auto* actions = playerController.ActionStateController())
        actions->ChangeState(static_cast<int>(GameInput::ActionInputType::Ready));
}

void CharacterInteractionController::UpdateLogic() {
    if (completeNextFrame && Engine::Time::FrameCount() > beginFrame)
        ActionComplete();
}

}  // namespace Korvel::Hushling::Players
