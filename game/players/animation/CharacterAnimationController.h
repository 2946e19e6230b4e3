#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}
namespace Korvel::Platform::Animation {
class Animator;
}

namespace Korvel::Hushling::Character {

// The character's animator as the player drives it: one trigger per action and the locomotion speed. Main
// thread only.
class CharacterAnimationController : public Engine::Component {
public:
    void Init(Players::PlayerController* player);
    void UpdateLogic();
    void ResetLocomotionAnimation();
    void ResetAnimation();
    void PlayIdle();
    void PlayCatch();
    void PlayTransToObj();
    void PlayTransToCharacter();
    void PlayBoost();
    void PlayRespawn();
    void PlayRevive();
    void PlayDead(std::shared_ptr<const Equipment::EquipmentPreset> killerPreset);
    void PrepareAnimations(std::shared_ptr<const Equipment::EquipmentPreset> preset, bool isUseDefault);
    void Dispose();

    // The last action trigger set, empty after a reset.
    const std::string& LastTrigger() const { return lastTrigger; }

private:
    void Trigger(const char* name) { lastTrigger = name; }

    Engine::Ref<Players::PlayerController> player;
    std::string lastTrigger;
};

}  // namespace Korvel::Hushling::Character
