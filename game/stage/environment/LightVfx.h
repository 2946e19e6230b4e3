#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::Stage {

// A switchable light effect of one set (day or night): its particle systems play and its mesh objects show while
// it is on. On the stage the day/night switch drives it; on a hiding-object prop it also lights itself, when it is
// enabled, with the set that fits the phase of the match it finds in the shared context.
class LightVfx final : public Engine::Component {
public:
    // Editor fields: isInHidingObject, isDayLight, particles, meshs (object paths).
    void Fields(Engine::FieldVisitor& visitor) override;

    bool isInHidingObject = false;
    bool isDayLight = true;
    std::vector<Engine::Ref<Platform::Render::ParticleSystem>> particles;
    std::vector<Engine::Ref<Engine::GameObject>> meshs;

    void SetActiveVfx(bool isDay);
    void PlayVfx();
    void StopVfx();
    void CheckDayNightForPlayVfx();
    // A day phase (PreDay1, PlayDay1, PlayDay2) for the day set, a night phase (PreNight1, PlayNight1) for the
    // night set; false without a match.
    bool IsLightUpState() const;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Engine::Ref<Gameplay::GameplayController> gameplayController;
};

}  // namespace Korvel::Hushling::Stage
