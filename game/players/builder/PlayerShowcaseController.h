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

// The showcase figure of the menus and the room stage: the loadout it shows and the animator states it is asked
// to play.
class PlayerShowcaseController final : public Engine::Component {
public:
    // Editor field: animator (an object path; none: the animator on this object or below it).
    void Fields(Engine::FieldVisitor& visitor) override;

    // Takes the application root from the service registry.
    void Init();
    void Setup(const Generic::NetworkBackend::PlayerEquipmentData& data) { equipmentPreset = data.Clone(); }
    // Plays that animator state directly; nothing without an animator.
    void Play(int32_t stateNameHash, int layer, float normalizedTime);

    const Generic::NetworkBackend::PlayerEquipmentData& EquipmentPreset() const { return equipmentPreset; }
    MainGame::GameController* Root() const { return gameController; }

private:
    Platform::Animation::Animator* FindAnimator() const;

    Engine::Ref<Platform::Animation::Animator> animator;
    Generic::NetworkBackend::PlayerEquipmentData equipmentPreset;
    MainGame::GameController* gameController = nullptr;
};

}  // namespace Korvel::Hushling::Character
