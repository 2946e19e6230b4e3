#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Character {

// The character's own effects: its light, on at night unless it hides as a prop or is a ghost. Main thread only.
class CharacterVfxController : public Engine::Component {
public:
    void Init(Players::PlayerController* player);
    void Dispose();

    // Whether the light may be on in this phase (night).
    bool isCharacterLightActive = false;
    void SetActiveCharacterLight(bool isOn) { isLightOn = isOn && isCharacterLightActive; }
    bool IsCharacterLightOn() const { return isLightOn; }

private:
    Engine::Ref<Players::PlayerController> player;
    bool isLightOn = false;
};

}  // namespace Korvel::Hushling::Character
