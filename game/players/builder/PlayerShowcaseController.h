#pragma once

#include <cstdint>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Animation {
class Animator;
}
namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::Character {

class ShowcaseCharacterAnimationController;

// The showcase figure of the menus and the room stage: the loadout it shows and the animator states it is asked
// to play.
class PlayerShowcaseController final : public Engine::Component {
public:
    // Editor fields: animator (an object path; none: the animator on this object or below it) and
    // animationController (none: the driver on this object).
    void Fields(Engine::FieldVisitor& visitor) override;

    // Takes the application root from the service registry and initialises the animation driver with its game
    // data and equipment managers.
    void Init();
    void Setup(const Generic::NetworkBackend::PlayerEquipmentData& data) { equipmentPreset = data.Clone(); }
    // Restarts the driver's idle loop for the stored loadout; nothing without a driver.
    void PlayIdle();
    // Plays that animator state directly; nothing without an animator.
    void Play(int32_t stateNameHash, int layer, float normalizedTime);

    ShowcaseCharacterAnimationController* AnimationController() const;

    const Generic::NetworkBackend::PlayerEquipmentData& EquipmentPreset() const { return equipmentPreset; }
    MainGame::GameController* Root() const { return gameController; }

private:
    Platform::Animation::Animator* FindAnimator() const;

    Engine::Ref<Platform::Animation::Animator> animator;
    Engine::Ref<ShowcaseCharacterAnimationController> animationController;
    Generic::NetworkBackend::PlayerEquipmentData equipmentPreset;
    MainGame::GameController* gameController = nullptr;
};

}  // namespace Korvel::Hushling::Character
