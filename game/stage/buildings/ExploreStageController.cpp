/*
 * Switches the local seeker between the seeker camera and an explore camera that follows the
 * navigator of the base class. Init has to come first, as it stores the gameplay controller that
 * SetExploring needs to find the local player.
 */
#include "game/stage/buildings/ExploreStageController.h"

#include "game/match/gameplay/GameplayController.h"
#include "game/match/view/CameraController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(ExploreStageController, "Korvel.Hushling.Stage.ExploreStageController")

void ExploreStageController::Init(Gameplay::GameplayController* controller) {
    gameplayController.Reset(controller);
    cameraController.Reset(controller != nullptr ? controller->GetCameraController() : nullptr);
    if (auto* cameras = cameraController.Get())
        cameras->SetupExploreCamera(Navigator());
}

void ExploreStageController::SetExploring(bool value) {
    auto* gameplay = gameplayController.Get();
    auto* group = gameplay != nullptr ? gameplay->GetPlayerGroupController() : nullptr;
    const Players::PlayerController* me = group != nullptr ? group->MyPlayer() : nullptr;
    // A missing controller, group or player ends here as well, before isExploring changes, so on
    // such a client the flag stays as it was.
    if (me == nullptr || me->CurrentPlayerTeam() != Team::PlayerTeam::Seeker)
        return;
    isExploring = value;
    auto* cameras = cameraController.Get();
    if (value) {
        // The navigator is placed before the switch, so the explore camera has its starting point
        // at the seeker when it takes over.
        if (auto* point = Navigator())
            point->SetPosition(me->Position());
        if (cameras != nullptr)
            cameras->SwitchToExploreCam();
        // Raised after the camera switch, so listeners run with the new camera already requested.
        OnExploreStarted();
    } else {
        if (cameras != nullptr)
            cameras->SwitchToSeekerCam();
        OnExploreEnded();
    }
}

}  // namespace Korvel::Hushling::Stage
