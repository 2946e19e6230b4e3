/*
 * Translates gameplay states into day or night and passes the result on. Init binds a match and
 * subscribes OnStateStarted, which looks up this client's player and role and calls UpdateCycle;
 * that switches the lights first and then raises the events through TriggerEvent. The last state
 * is kept, so the shorter UpdateCycle can repeat it for a changed role.
 */
#include "game/stage/environment/DayCycleController.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/stage/environment/LightVolumnController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Stage {

using State::GameplayState;

HUSHLING_REGISTER_COMPONENT(DayCycleController, "Korvel.Hushling.Stage.DayCycleController")

void DayCycleController::Fields(Engine::FieldVisitor& visitor) {
    visitor("lightVolumnController", lightVolumnController);
    visitor("cycleAnimator", cycleAnimator);
}

void DayCycleController::Init(Gameplay::GameplayController* controller) {
    // Has to run before the reference is replaced, because it unsubscribes from the controller
    // still held.
    Unsubscribe();
    gameplayController.Reset(controller);
    isInitialized = true;
    if (auto* lights = lightVolumnController.Get())
        lights->Init(controller);
    if (controller != nullptr) {
        controller->StateStarted.Subscribe(this, &DayCycleController::OnStateStarted);
        isSubscribed = true;
    }
}

void DayCycleController::OnStateStarted(int state) {
    // Stored before the early return, so a state that starts while this client has no player can
    // still be replayed later.
    currentState = state;
    auto* gameplay = gameplayController.Get();
    auto* group = gameplay != nullptr ? gameplay->GetPlayerGroupController() : nullptr;
    const Players::PlayerController* me = group != nullptr ? group->MyPlayer() : nullptr;
    if (me == nullptr)
        return;
    UpdateCycle(state, me->IsLocalPlayer(),
                Character::PlayerTeamHelper::GetPlayerRole(me->CurrentPlayerTeam(), me->IsGhost()));
}

void DayCycleController::UpdateCycle(int state, bool isLocalPlayer, Team::PlayerRole role) {
    bool isDay = false;
    switch (state) {
        case GameplayState::PreDay1:
        case GameplayState::PlayDay1:
        case GameplayState::PlayDay2:
            isDay = true;
            break;
        case GameplayState::PreNight1:
        case GameplayState::PlayNight1:
            isDay = false;
            break;
        default:
            return;
    }
    if (auto* lights = lightVolumnController.Get())
        lights->SetLightVolumnAndVfx(isDay);
    TriggerEvent(state, isDay, isLocalPlayer, role);
}

void DayCycleController::UpdateCycle(bool isLocalPlayer, Team::PlayerRole role) {
    // Replaying has no effect while the last state is neither day nor night, such as Result.
    UpdateCycle(currentState, isLocalPlayer, role);
}

void DayCycleController::TriggerEvent(int state, bool isDayTime, bool isLocalPlayer, Team::PlayerRole role) {
    // Another player's update skips this event, but CycleUpdated still goes out.
    if (isLocalPlayer && !LocalCycleUpdated.Empty())
        LocalCycleUpdated.Invoke(isDayTime, role);
    if (!CycleUpdated.Empty())
        CycleUpdated.Invoke(state, isDayTime);
}

void DayCycleController::Dispose() {
    Unsubscribe();
}

void DayCycleController::Unsubscribe() {
    if (!isSubscribed)
        return;
    // Cleared first, so Dispose followed by destruction unsubscribes once. The controller may
    // already be gone, in which case only the flag changes.
    isSubscribed = false;
    if (auto* gameplay = gameplayController.Get())
        gameplay->StateStarted.Unsubscribe(this, &DayCycleController::OnStateStarted);
}

void DayCycleController::OnDestroy() {
    Dispose();
}

}  // namespace Korvel::Hushling::Stage
