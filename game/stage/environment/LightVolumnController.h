#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class Volume;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Stage {

class LightVfx;

// The stage's lighting between day and night: a day and a night post-processing volume cross-faded by `fadeSpeed`
// of weight a frame, and the stage's light effects (those active at Init) switched to the new set at the start of
// the fade, with every player's lights. The stage starts in day.
class LightVolumnController final : public Engine::Component {
public:
    // Editor fields: dayVolume, nightVolume (object paths), fadeSpeed.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Render::Volume> dayVolume;
    Engine::Ref<Platform::Render::Volume> nightVolume;
    float fadeSpeed = 0.01f;

    void Init(Gameplay::GameplayController* gameplayController);
    // Nothing when `isDay` is the current phase already; else the fade starts (a running one is stopped first, so
    // the weights always end on one whole day and one whole night weight) and the lights switch at once.
    void SetLightVolumnAndVfx(bool isDay);
    void SetActiveLightVfx(bool isDay);
    void SetActivePlayerLightVfx(bool isDay);

    bool IsDayTimeActive() const { return isDayTimeActive; }
    bool IsFading() const;
    const std::vector<Engine::Ref<LightVfx>>& LightVfxs() const { return lightVfxs; }

private:
    Engine::Routine Fade(bool isActive);

    Engine::Ref<Gameplay::GameplayController> gameplayController;
    std::vector<Engine::Ref<LightVfx>> lightVfxs;
    bool isDayTimeActive = true;
    Engine::RoutineHandle fadeRoutine;
};

}  // namespace Korvel::Hushling::Stage
