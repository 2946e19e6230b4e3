#pragma once

#include "game/stage/buildings/BaseExploreStage.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
class CameraController;
}  // namespace Korvel::Hushling::Gameplay

namespace Korvel::Hushling::Stage {

// The match's explore view, in the "Gameplay" scene: before the first day the local seeker's client opens it
// (the explore camera follows the navigator, placed on the seeker first) and closes it again (back to the seeker
// camera). Other clients leave it alone.
class ExploreStageController final : public BaseExploreStage {
public:
    void Init(Gameplay::GameplayController* gameplayController);
    void StartExplore() { SetExploring(true); }
    void EndExplore() { SetExploring(false); }
    void SetExploring(bool value);
    bool IsExploring() const { return isExploring; }

private:
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    Engine::Ref<Gameplay::CameraController> cameraController;
    bool isExploring = false;
};

}  // namespace Korvel::Hushling::Stage
