#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Players {
class PlayerController;
}
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}

namespace Korvel::Hushling::Character {

// The character's own effects: its light, on at night unless it hides as a prop or is a ghost. Main thread only.
class CharacterVfxController : public Engine::Component {
public:
    void Init(Players::PlayerController* player);
    void Dispose();
    // The loadout of the player who last hit this one: its hit and catching effects play here.
    void SetKillerEquipment(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
        killerEquipment = std::move(preset);
    }
    const std::shared_ptr<const Equipment::EquipmentPreset>& KillerEquipment() const { return killerEquipment; }

    // Whether the light may be on in this phase (night).
    bool isCharacterLightActive = false;
    void SetActiveCharacterLight(bool isOn) { isLightOn = isOn && isCharacterLightActive; }
    bool IsCharacterLightOn() const { return isLightOn; }

private:
    Engine::Ref<Players::PlayerController> player;
    bool isLightOn = false;
    std::shared_ptr<const Equipment::EquipmentPreset> killerEquipment;
};

}  // namespace Korvel::Hushling::Character
